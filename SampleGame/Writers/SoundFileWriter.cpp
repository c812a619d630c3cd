#include "SampleGame/Writers/SoundFileWriter.h"

#include "SampleGame/Writers/ByteWriter.h"

#include <fstream>
#include <stdexcept>

namespace TestSupport {
namespace {

void writeSoundBytes(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace

void writeAcf(const std::filesystem::path& path, const std::vector<std::string>& buses) {
    std::string text = "SOUNDKIT-ACF 1\n";
    for (const std::string& bus : buses) {
        text += "bus " + bus + "\n";
    }
    writeSoundBytes(path, text);
}

void writeCueSheet(const std::filesystem::path& acbPath, const std::vector<CueSpec>& cues, bool withAwb) {
    writeSoundBytes(acbPath, "ACB stand-in");
    std::string list;
    for (const CueSpec& cue : cues) {
        list += cue.name + " " + std::to_string(cue.seconds) + "\n";
    }
    writeSoundBytes(acbPath.string() + ".cues", list);
    if (withAwb) {
        std::filesystem::path awb = acbPath;
        awb.replace_extension(".awb");
        writeSoundBytes(awb, "AWB stand-in");
    }
}

void writeMovie(const std::filesystem::path& path, unsigned width, unsigned height, unsigned frameCount,
                float framesPerSecond) {
    ByteWriter w;
    w.raw("MOVIEKIT");
    w.u32(width);
    w.u32(height);
    w.u32(frameCount);
    w.f32(framesPerSecond);
    writeSoundBytes(path, std::string(w.bytes().begin(), w.bytes().end()));
}

} // namespace TestSupport
