#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One cast of a cutscene's information record: the cast's name and the pawn script that plays it.
struct DemoInfoCast {
    std::string castName;
    std::string scriptName;
};

// The per-cutscene record of the boot data's "demo_info" pack: the package file to register, three
// words and the casts. Update thread.
struct DemoInfo {
    static constexpr std::uint32_t kPackageNameBytes = 136;
    static constexpr std::uint32_t kHeadBytes = 148;
    static constexpr std::uint32_t kCastBytes = 56;
    static constexpr std::uint32_t kCastNameBytes = 16;
    static constexpr std::uint32_t kScriptNameBytes = 40;

    std::string packageName;
    // 0: every actor is sent "StartFaceMotion" when the cutscene starts.
    std::int32_t faceMotionWord = 0;
    // Non-zero: a skip fades to black first.
    std::int32_t fadeOnSkipWord = 0;
    // Non-zero: the cutscene cannot be skipped.
    std::int32_t noSkipWord = 0;
    // Up to the entry named "END", or to the end of the record when it has none.
    std::vector<DemoInfoCast> casts;

    // Reads within the record's size and each text within its field; nullopt for a record shorter than
    // its head.
    static std::optional<DemoInfo> read(const std::uint8_t* data, std::uint32_t size);
};

// The record filed under the cutscene's name in the boot catalogue's "demo_info" pack; nullopt, with a
// log line, when the pack is not loaded or has no record of that name, or the record is too short. Update
// thread.
std::optional<DemoInfo> FindDemoInfo(const std::string& demoName);
