#include "Platform/Sound/KitFiles.h"

#include "Platform/Windows/Path.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace KitFiles {

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path) {
    const std::optional<std::string> native = Platform::Windows::toNativePath(path);
    if (!native) {
        return std::nullopt;
    }
    std::ifstream in(*native, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool parseAcf(const void* data, std::uint32_t size, std::vector<std::string>& buses) {
    std::istringstream in(std::string(static_cast<const char*>(data), size));
    std::string line;
    if (!std::getline(in, line) || line != "SOUNDKIT-ACF 1") {
        return false;
    }
    std::vector<std::string> found;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        if (line.rfind("bus ", 0) != 0 || line.size() == 4) {
            return false;
        }
        found.push_back(line.substr(4));
    }
    buses = std::move(found);
    return true;
}

bool readCueList(const std::string& acbPath, std::vector<Cue>& cues) {
    const auto bytes = readFile(acbPath + ".cues");
    if (!bytes) {
        return false;
    }
    std::istringstream in(std::string(bytes->begin(), bytes->end()));
    std::string line;
    std::vector<Cue> found;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        std::istringstream fields(line);
        Cue cue;
        if (!(fields >> cue.name >> cue.seconds) || !std::isfinite(cue.seconds) || cue.seconds < 0) {
            return false;
        }
        found.push_back(cue);
    }
    cues = std::move(found);
    return true;
}

bool readMovieHeader(const std::string& path, MovieHeader& header) {
    const auto bytes = readFile(path);
    if (!bytes || bytes->size() < 24 || std::memcmp(bytes->data(), "MOVIEKIT", 8) != 0) {
        return false;
    }
    std::memcpy(&header.width, bytes->data() + 8, 4);
    std::memcpy(&header.height, bytes->data() + 12, 4);
    std::memcpy(&header.frameCount, bytes->data() + 16, 4);
    std::memcpy(&header.framesPerSecond, bytes->data() + 20, 4);
    return header.width > 0 && header.width <= 8192 && header.height > 0 && header.height <= 8192 &&
           std::isfinite(header.framesPerSecond) && header.framesPerSecond > 0;
}

} // namespace KitFiles
