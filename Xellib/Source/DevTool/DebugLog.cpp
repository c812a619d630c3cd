#include "Xellib/Source/DevTool/DebugLog.h"

#include <chrono>
#include <iomanip>
#include <iostream>

namespace Xellib {

std::int64_t DebugLog::systemTicks() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

DebugLog& DebugLog::getInstance() {
    return Singleton<DebugLog>::instance();
}

namespace {
// Builds the log before the entry point runs, as other start-up objects expect.
[[maybe_unused]] const bool gStartUpLogBuilt = (DebugLog::getInstance(), true);
} // namespace

namespace {
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::size_t kRecentErrorsKept = 256;
} // namespace

DebugLog::DebugLog() : DebugLog(std::cout) {}

DebugLog::DebugLog(std::ostream& out, TickSource clock)
    : _out(&out), _errors(&out), _clock(clock), _startTime(clock()) {}

void DebugLog::sendErrorsTo(std::ostream& errors) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _errors = &errors;
        _repeatTicks = kTicksPerSecond;
    }
    setChannels(channels() | kChannelError);
}

void DebugLog::setChannels(std::uint32_t channels) {
    _channels.store(channels, std::memory_order_relaxed);
}

std::uint32_t DebugLog::channels() const {
    return _channels.load(std::memory_order_relaxed);
}

void DebugLog::printPerformance(const tsd::string& text) {
    printLine(kChannelPerformance, {text.data(), text.size()});
}
void DebugLog::printInfo(const tsd::string& text) {
    printLine(kChannelInfo, {text.data(), text.size()});
}
void DebugLog::printError(const tsd::string& text) {
    printLine(kChannelError, {text.data(), text.size()});
}
void DebugLog::print(const tsd::string& text) {
    printLine(kChannelDebug, {text.data(), text.size()});
}

void DebugLog::printLine(std::uint32_t channel, std::string_view text) {
    if ((channels() & channel) == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    std::ostream* out = _out;
    if (channel == kChannelError && _repeatTicks > 0) {
        const std::int64_t now = _clock();
        if (_recentErrors.size() >= kRecentErrorsKept) {
            _recentErrors.clear();
        }
        const auto [seen, first] = _recentErrors.try_emplace(std::string(text), now);
        if (!first) {
            if (now - seen->second < _repeatTicks) {
                return;
            }
            seen->second = now;
        }
    }
    if (channel == kChannelError) {
        out = _errors;
    }
    writePrefix(*out);
    *out << text << std::endl;
}

// "hhh:mm:ss : " with the hours at least three digits wide.
void DebugLog::writePrefix(std::ostream& out) {
    if (_timePrefix == 0) {
        return;
    }
    const std::int64_t t = _clock() - _startTime;
    const std::int64_t hours = t / 36000000000LL;
    const std::int64_t minutes = (t / 10000000 - hours * 3600) / 60;
    const std::int64_t seconds = t / 10000000 - (t / 600000000) * 60;
    const char previousFill = out.fill('0');
    out << std::setw(3) << hours << ':' << std::setw(2) << minutes << ':' << std::setw(2) << seconds;
    out.fill(previousFill);
    out << " : " << std::flush;
}

void logMissingParentModel() {
    DebugLog::getInstance().print("In function ParticlePhysics::UpdateCharacter. Missing parent model.");
}

} // namespace Xellib
