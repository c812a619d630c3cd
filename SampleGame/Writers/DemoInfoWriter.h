#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// Builds one "demo_info" record: the 136-byte package name, the face-motion, fade-on-skip and no-skip
// words, then 56-byte cast entries (16-byte cast name, 40-byte pawn script name) ended by "END".
class DemoInfoWriter {
public:
    explicit DemoInfoWriter(std::string packageName) : _packageName(std::move(packageName)) {}

    DemoInfoWriter& faceMotion(std::int32_t word) {
        _faceMotion = word;
        return *this;
    }
    DemoInfoWriter& fadeOnSkip(std::int32_t word) {
        _fadeOnSkip = word;
        return *this;
    }
    DemoInfoWriter& noSkip(std::int32_t word) {
        _noSkip = word;
        return *this;
    }
    DemoInfoWriter& cast(std::string castName, std::string scriptName) {
        _casts.emplace_back(std::move(castName), std::move(scriptName));
        return *this;
    }
    // Leaves the closing "END" entry out.
    DemoInfoWriter& withoutEnd() {
        _end = false;
        return *this;
    }

    // Texts longer than their fields are cut to fill them without a terminator.
    std::vector<std::uint8_t> build() const;

private:
    std::string _packageName;
    std::int32_t _faceMotion = 0;
    std::int32_t _fadeOnSkip = 0;
    std::int32_t _noSkip = 0;
    std::vector<std::pair<std::string, std::string>> _casts;
    bool _end = true;
};

} // namespace TestSupport
