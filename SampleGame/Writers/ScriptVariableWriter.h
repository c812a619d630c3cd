#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CFileCatalog;
class CGameCom;

namespace TestSupport {

// One region blob of the "script_variable" pack: the entry count, the offset of each entry, then per
// entry its type code, its NUL-terminated name and its default aligned (from the blob's first byte) to
// the default's width.
class ScriptVariableBlobWriter {
public:
    ScriptVariableBlobWriter& flag(std::string_view name, std::uint8_t value) {
        return entry(0, name, value, 1);
    }
    ScriptVariableBlobWriter& i8(std::string_view name, std::int8_t value) {
        return entry(1, name, static_cast<std::uint8_t>(value), 1);
    }
    ScriptVariableBlobWriter& i16(std::string_view name, std::int16_t value) {
        return entry(2, name, static_cast<std::uint16_t>(value), 2);
    }
    ScriptVariableBlobWriter& i32(std::string_view name, std::int32_t value) {
        return entry(3, name, static_cast<std::uint32_t>(value), 4);
    }
    ScriptVariableBlobWriter& f32(std::string_view name, float value);
    // Any type code with the given value bytes (little-endian, width bytes).
    // A name already in the region is replaced by the later declaration.
    ScriptVariableBlobWriter& entry(std::uint8_t type, std::string_view name, std::uint32_t value, int width);
    // Takes the name's declaration back out (nothing when it has none).
    ScriptVariableBlobWriter& remove(std::string_view name);

    std::vector<std::uint8_t> build() const;
    // Offset of each default in the last build.
    const std::vector<std::uint32_t>& valueOffsets() const { return _valueOffsets; }

private:
    struct Entry {
        std::uint8_t type;
        std::string name;
        std::uint32_t value;
        int width;
    };
    std::vector<Entry> _entries;
    mutable std::vector<std::uint32_t> _valueOffsets;
};

// The data pack "script_variable": the six region blobs, each empty until given entries.
class ScriptVariablePackWriter {
public:
    static constexpr std::array<const char*, 6> kRegions = {"sys_var",   "sys_flag", "play_var",
                                                            "play_flag", "tmp_var",  "adjust_var"};

    ScriptVariableBlobWriter& region(std::string_view name);
    // Replaces a region's blob by raw bytes (a damaged blob).
    ScriptVariablePackWriter& raw(std::string_view name, std::vector<std::uint8_t> bytes);
    // Leaves a region's blob out of the pack.
    ScriptVariablePackWriter& omit(std::string_view name);
    // Takes a variable's declaration out of every region: data that lacks it.
    ScriptVariablePackWriter& undeclare(std::string_view name);
    // Declares the option variables (sound volumes, blood colour, camera, vibration, brightness,
    // lock-on) with the defaults of a new game.
    ScriptVariablePackWriter& options(bool slowZoomCamera = false);
    // The saved key configuration in "sys_var": 22 pad buttons and keys (0) and the four mouse inputs
    // (each acting as mouseEntry).
    ScriptVariablePackWriter& keyConfig(std::int32_t mouseEntry = 3);
    // The same variables holding a new game's configuration: every action on its own pad button and
    // default key, the mouse inputs on their default actions.
    ScriptVariablePackWriter& defaultKeyConfig();

    std::vector<std::uint8_t> build() const;
    // Writes the pack to "GameData/script_variable.cat" under the current folder, loads it into the
    // catalogue (initialised here) and binds the context's regions through it. False when it never loads.
    bool bind(CGameCom& game, CFileCatalog& catalog) const;

private:
    ScriptVariableBlobWriter _blobs[6];
    std::vector<std::uint8_t> _raw[6];
    bool _hasRaw[6] = {};
    bool _omitted[6] = {};
};

} // namespace TestSupport
