#pragma once
// Writers of the sound and movie kits' stand-in formats (described in Platform/Sound/Testing.h).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

struct CueSpec {
    std::string name;
    double seconds = 1.0;
};

// The configuration image with its DSP bus settings.
void writeAcf(const std::filesystem::path& path, const std::vector<std::string>& buses);
// An ACB file and its cue list; with withAwb an AWB file beside it.
void writeCueSheet(const std::filesystem::path& acbPath, const std::vector<CueSpec>& cues,
                   bool withAwb = false);
// A movie file of frameCount frames at framesPerSecond.
void writeMovie(const std::filesystem::path& path, unsigned width, unsigned height, unsigned frameCount,
                float framesPerSecond);

} // namespace TestSupport
