#pragma once
// The stand-ins' own file formats (described in Platform/Sound/Testing.h) and file reading.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KitFiles {

struct Cue {
    std::string name;
    double seconds = 0;
};

struct MovieHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameCount = 0;
    float framesPerSecond = 0;
};

// The whole file, through the game folder's path rules; nullopt when it cannot be read.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path);
// False on a malformed image; the bus names on success.
bool parseAcf(const void* data, std::uint32_t size, std::vector<std::string>& buses);
// Reads the sidecar "<acb>.cues"; false when it is missing or malformed.
bool readCueList(const std::string& acbPath, std::vector<Cue>& cues);
// False when the file is missing, short or its values are out of range.
bool readMovieHeader(const std::string& path, MovieHeader& header);

} // namespace KitFiles
