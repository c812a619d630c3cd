#pragma once

#include "Xellib/Source/System/BasicString.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Xellib {

// Time-stamped text lines on four channels, all off until switched on. Any thread; whole lines never
// interleave.
class DebugLog {
public:
    enum Channel : std::uint32_t {
        kChannelPerformance = 0x1,
        kChannelInfo = 0x2,
        kChannelError = 0x4,
        kChannelDebug = 0x8,
    };

    // 100-nanosecond ticks.
    using TickSource = std::int64_t (*)();
    static std::int64_t systemTicks();

    // The process's log: built during static initialisation, writing to the standard output.
    static DebugLog& getInstance();

    explicit DebugLog(std::ostream& out, TickSource clock = systemTicks);
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    void setChannels(std::uint32_t channels);
    // The program's error output: switches the error channel on and sends its lines to errors (the
    // program passes the standard error), each line at most once a second, so a fault met every frame
    // does not flood it.
    void sendErrorsTo(std::ostream& errors);
    std::uint32_t channels() const;

    void printPerformance(const tsd::string& text);
    void printInfo(const tsd::string& text);
    void printError(const tsd::string& text);
    void print(const tsd::string& text);

private:
    friend class Xellib::Singleton<DebugLog>;
    // The process's log on the standard output.
    DebugLog();

    void printLine(std::uint32_t channel, std::string_view text);
    void writePrefix(std::ostream& out);

    std::atomic<std::uint32_t> _channels{0};
    std::ostream* _out;
    std::ostream* _errors;
    TickSource _clock;
    // Ticks before an error line may come out again; 0 lets every line through.
    std::int64_t _repeatTicks = 0;
    // Error lines and when each last came out; emptied when it grows past a few hundred.
    std::unordered_map<std::string, std::int64_t> _recentErrors;
    std::int64_t _startTime;
    std::mutex _mutex;
    std::uint8_t _timePrefix = 1;
};

// The character physics reports a character without a parent model.
void logMissingParentModel();

} // namespace Xellib
