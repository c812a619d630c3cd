#include "Xellib/Source/DevTool/DebugScreenLog.h"

#include "Xellib/Source/Font/DrawContext.h"
#include "Xellib/Source/Font/FontSet.h"

#include <atomic>

namespace Xellib {

namespace {

constexpr float kLineHeight = 27.0f;

} // namespace

DebugScreenLog* DebugScreenLog::getInstance() {
    return Singleton<DebugScreenLog>::peek();
}

DebugScreenLog* DebugScreenLog::create() {
    return &Singleton<DebugScreenLog>::instance();
}

DebugScreenLog::DebugScreenLog(DebugLog::TickSource clock) : clock_(clock) {}

void DebugScreenLog::setFontSetName(const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    fontSetName_ = name;
}

std::string DebugScreenLog::fontSetName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fontSetName_.c_str();
}

bool DebugScreenLog::isEmpty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return empty_ != 0;
}

void DebugScreenLog::push(const tsd::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (empty_ == 0 && write_.current == read_.current) {
        read_.advance();
    }
    lines_[write_.current] = text.c_str();
    stamps_[write_.current] = clock_();
    write_.advance();
    empty_ = 0;
}

void DebugScreenLog::draw() {
    Font::DrawParam param;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (lines_[read_.current].size() == 0) {
            return;
        }
        if (Font::isAnyFontSetLoaded()) {
            Font::findFontSet(param, fontSetName_.c_str());
        }
    }
    if (param.fontSet == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    drawLines(*param.fontSet);
    expire();
}

void DebugScreenLog::drawLines(const Font::FontSet& fontSet) {
    Font::DrawParam param;
    param.fontSet = &fontSet;
    const float textScale = kLineHeight / fontSet.pixelSize() * scale_;
    param.scale[0] = textScale;
    param.scale[1] = textScale;
    const float channels[4] = {
        static_cast<float>((color_ >> 16) & 0xFF) / 255.0f,
        static_cast<float>((color_ >> 8) & 0xFF) / 255.0f,
        static_cast<float>(color_ & 0xFF) / 255.0f,
        static_cast<float>((color_ >> 24) & 0xFF) / 255.0f,
    };
    for (int i = 0; i < 4; ++i) {
        param.color[i] = channels[i];
        param.secondColor[i] = channels[i];
    }
    Font::DrawContext context;
    Cursor cursor = read_;
    do {
        const Line& line = lines_[cursor.current];
        if (line.size() == 0) {
            break;
        }
        context.drawText(line.c_str(), -1, param);
        param.position[1] += kLineHeight * scale_;
        cursor.advance();
    } while (cursor.current != read_.current);
}

// Lines leave oldest first: a young line waits behind an older one still shown.
void DebugScreenLog::expire() {
    const std::int64_t now = clock_();
    for (int visited = 0; visited < kLineCount; ++visited) {
        Line& line = lines_[read_.current];
        if (line.size() == 0) {
            break;
        }
        if ((now - stamps_[read_.current]) / 10000 < static_cast<std::int64_t>(expiry_)) {
            empty_ = 0;
            return;
        }
        line = "";
        read_.advance();
    }
    empty_ = 1;
}

void debugPrint(const char* text) {
    DebugScreenLog* screen = DebugScreenLog::getInstance();
    if (screen == nullptr) {
        return;
    }
    const tsd::string line(text);
    screen->push(line);
    DebugLog::getInstance().print(line);
}

} // namespace Xellib
