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

DebugScreenLog::DebugScreenLog(DebugLog::TickSource clock) : _clock(clock) {}

void DebugScreenLog::setFontSetName(const char* name) {
    std::lock_guard<std::mutex> lock(_mutex);
    _fontSetName = name;
}

std::string DebugScreenLog::fontSetName() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _fontSetName.c_str();
}

bool DebugScreenLog::isEmpty() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _empty != 0;
}

void DebugScreenLog::push(const tsd::string& text) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_empty == 0 && _write.current == _read.current) {
        _read.advance();
    }
    _lines[_write.current] = text.c_str();
    _stamps[_write.current] = _clock();
    _write.advance();
    _empty = 0;
}

void DebugScreenLog::draw() {
    Font::DrawParam param;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_lines[_read.current].size() == 0) {
            return;
        }
        if (Font::isAnyFontSetLoaded()) {
            Font::findFontSet(param, _fontSetName.c_str());
        }
    }
    if (param.fontSet == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    drawLines(*param.fontSet);
    expire();
}

void DebugScreenLog::drawLines(const Font::FontSet& fontSet) {
    Font::DrawParam param;
    param.fontSet = &fontSet;
    const float textScale = kLineHeight / static_cast<float>(fontSet.getBaseSize()) * _scale;
    param.scale[0] = textScale;
    param.scale[1] = textScale;
    const float channels[4] = {
        static_cast<float>((_color >> 16) & 0xFF) / 255.0f,
        static_cast<float>((_color >> 8) & 0xFF) / 255.0f,
        static_cast<float>(_color & 0xFF) / 255.0f,
        static_cast<float>((_color >> 24) & 0xFF) / 255.0f,
    };
    for (int i = 0; i < 4; ++i) {
        param.topColor[i] = channels[i];
        param.bottomColor[i] = channels[i];
    }
    Font::DrawContext context;
    Cursor cursor = _read;
    do {
        const Line& line = _lines[cursor.current];
        if (line.size() == 0) {
            break;
        }
        context.drawText(line.c_str(), -1, param);
        param.position[1] += kLineHeight * _scale;
        cursor.advance();
    } while (cursor.current != _read.current);
}

// Lines leave oldest first: a young line waits behind an older one still shown.
void DebugScreenLog::expire() {
    const std::int64_t now = _clock();
    for (int visited = 0; visited < kLineCount; ++visited) {
        Line& line = _lines[_read.current];
        if (line.size() == 0) {
            break;
        }
        if ((now - _stamps[_read.current]) / 10000 < static_cast<std::int64_t>(_expiry)) {
            _empty = 0;
            return;
        }
        line = "";
        _read.advance();
    }
    _empty = 1;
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
