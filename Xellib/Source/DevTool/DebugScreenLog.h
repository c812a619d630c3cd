#pragma once

#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/BasicString.h"
#include "Xellib/Source/System/FixedString.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace Xellib {

namespace Font {
class FontSet;
}

// The last 40 messages drawn over the frame, each for 3.5 s. push from any thread; draw on the main thread.
class DebugScreenLog {
public:
    static constexpr int kLineCount = 40;
    static constexpr std::uint32_t kExpiryMilliseconds = 3500;
    // Longer texts are cut to the fixed capacities.
    using Line = tsd::fixed_string<284>;
    using FontSetName = tsd::fixed_string<32>;

    // Null until the engine's alert set-up creates it.
    static DebugScreenLog* getInstance();
    // Creates the process's screen log when there is none yet; kept until exit.
    static DebugScreenLog* create();

    explicit DebugScreenLog(DebugLog::TickSource clock = DebugLog::systemTicks);
    DebugScreenLog(const DebugScreenLog&) = delete;
    DebugScreenLog& operator=(const DebugScreenLog&) = delete;

    void push(const tsd::string& text);
    void draw();

    void setFontSetName(const char* name);
    std::string fontSetName() const;
    bool isEmpty() const;

private:
    struct Cursor {
        std::uint64_t current = 0;
        std::uint64_t first = 0;
        std::uint64_t last = kLineCount - 1;
        void advance() { current = current == last ? first : current + 1; }
    };

    void drawLines(const Font::FontSet& fontSet);
    void expire();

    mutable std::mutex _mutex;
    DebugLog::TickSource _clock;
    Line _lines[kLineCount];
    std::int64_t _stamps[kLineCount] = {};
    FontSetName _fontSetName;
    std::uint32_t _color = 0xFFFFFFFFu; // alpha, red, green, blue from the top byte down
    float _scale = 1.0f;
    Cursor _read;
    Cursor _write;
    std::uint32_t _expiry = kExpiryMilliseconds;
    std::uint8_t _empty = 1;
};

// Shows the text on screen and in the debug channel, only once the screen log exists.
void debugPrint(const char* text);

} // namespace Xellib
