#include "Xellib/Source/Font/DrawContext.h"

#include <cstring>
#include <mutex>

#include "Xellib/Source/System/Singleton.h"

namespace Xellib::Font {

namespace {

// Bounded: a running game draws every frame and nobody reads the list.
constexpr std::size_t kKeptDraws = 1024;

struct DrawLog {
    std::mutex mutex;
    std::vector<DrawnText> draws;
};

DrawLog& drawLog() {
    return Singleton<DrawLog>::instance();
}

} // namespace

DrawContext::DrawContext() = default;

bool DrawContext::drawText(const char* text, int length, const DrawParam& param) {
    if (param.fontSet == nullptr || text == nullptr) {
        return false;
    }
    const std::size_t count = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    DrawLog& log = drawLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (log.draws.size() >= kKeptDraws) {
        log.draws.erase(log.draws.begin());
    }
    log.draws.push_back(DrawnText{std::string(text, count), param});
    return true;
}

std::vector<DrawnText> DrawContext::takeDrawnTexts() {
    DrawLog& log = drawLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    std::vector<DrawnText> taken;
    taken.swap(log.draws);
    return taken;
}

} // namespace Xellib::Font
