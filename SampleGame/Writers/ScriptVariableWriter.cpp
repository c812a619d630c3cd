#include "SampleGame/Writers/ScriptVariableWriter.h"

#include "Game/Context/GameCom.h"
#include "Menu/KeyConfigMenu.h"
#include "SampleGame/Writers/ByteWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace TestSupport {

namespace {

std::size_t regionIndex(std::string_view name) {
    for (std::size_t i = 0; i < ScriptVariablePackWriter::kRegions.size(); ++i) {
        if (name == ScriptVariablePackWriter::kRegions[i]) {
            return i;
        }
    }
    throw std::invalid_argument("no such script_variable region");
}

} // namespace

ScriptVariableBlobWriter& ScriptVariableBlobWriter::f32(std::string_view name, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return entry(4, name, bits, 4);
}

ScriptVariableBlobWriter& ScriptVariableBlobWriter::entry(std::uint8_t type, std::string_view name,
                                                          std::uint32_t value, int width) {
    // A name declared again takes the later declaration, so trees can layer their variables.
    for (Entry& existing : _entries) {
        if (existing.name == name) {
            existing = {type, std::string(name), value, width};
            return *this;
        }
    }
    _entries.push_back({type, std::string(name), value, width});
    return *this;
}

ScriptVariableBlobWriter& ScriptVariableBlobWriter::remove(std::string_view name) {
    std::erase_if(_entries, [name](const Entry& entry) { return entry.name == name; });
    return *this;
}

std::vector<std::uint8_t> ScriptVariableBlobWriter::build() const {
    ByteWriter blob;
    blob.u32(static_cast<std::uint32_t>(_entries.size()));
    const std::size_t table = blob.zeros(4 * _entries.size());
    _valueOffsets.clear();
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        const Entry& e = _entries[i];
        blob.patchU32(table + 4 * i, static_cast<std::uint32_t>(blob.size()));
        blob.u8(e.type);
        blob.cstr(e.name);
        blob.align(static_cast<std::size_t>(e.width));
        _valueOffsets.push_back(static_cast<std::uint32_t>(blob.size()));
        for (int b = 0; b < e.width; ++b) {
            blob.u8(static_cast<std::uint8_t>(e.value >> (8 * b)));
        }
    }
    return blob.bytes();
}

ScriptVariableBlobWriter& ScriptVariablePackWriter::region(std::string_view name) {
    return _blobs[regionIndex(name)];
}

ScriptVariablePackWriter& ScriptVariablePackWriter::raw(std::string_view name,
                                                        std::vector<std::uint8_t> bytes) {
    const std::size_t i = regionIndex(name);
    _raw[i] = std::move(bytes);
    _hasRaw[i] = true;
    return *this;
}

ScriptVariablePackWriter& ScriptVariablePackWriter::omit(std::string_view name) {
    _omitted[regionIndex(name)] = true;
    return *this;
}

ScriptVariablePackWriter& ScriptVariablePackWriter::undeclare(std::string_view name) {
    for (ScriptVariableBlobWriter& blob : _blobs) {
        blob.remove(name);
    }
    return *this;
}

std::vector<std::uint8_t> ScriptVariablePackWriter::build() const {
    DataPackWriter pack;
    for (std::size_t i = 0; i < kRegions.size(); ++i) {
        if (!_omitted[i]) {
            pack.add(kRegions[i], "bin", _hasRaw[i] ? _raw[i] : _blobs[i].build());
        }
    }
    return pack.build();
}

bool ScriptVariablePackWriter::bind(CGameCom& game, CFileCatalog& catalog) const {
    writeBytes("GameData/script_variable.cat", build());
    catalog.Initialize(0x100000);
    catalog.Request("script_variable", "cat", "script_variable.cat", true);
    if (!pollUntilLoaded(catalog)) {
        return false;
    }
    game.SetCatalog(&catalog);
    game.BindRegions();
    return true;
}

namespace {

void declareKeyConfig(ScriptVariableBlobWriter& sys, bool defaults, std::int32_t mouseEntry) {
    for (int entry = 0; entry < 22; ++entry) {
        const DefaultKeyConfig& own = DefaultKeyConfigTable[static_cast<std::size_t>(entry)];
        char name[32];
        std::snprintf(name, sizeof name, "KeyBtnConfig%02d", entry);
        sys.i32(name, defaults ? own.button : 0);
        std::snprintf(name, sizeof name, "KeyBoardConfig%02d", entry);
        sys.i32(name, defaults ? own.key : 0);
    }
    for (int input = 0; input < 4; ++input) {
        sys.i32("KeyMouseConfig0" + std::to_string(input),
                defaults ? kDefaultMouseActions[static_cast<std::size_t>(input)] : mouseEntry);
    }
}

} // namespace

ScriptVariablePackWriter& ScriptVariablePackWriter::keyConfig(std::int32_t mouseEntry) {
    declareKeyConfig(region("sys_var"), false, mouseEntry);
    return *this;
}

ScriptVariablePackWriter& ScriptVariablePackWriter::defaultKeyConfig() {
    declareKeyConfig(region("sys_var"), true, 0);
    return *this;
}

} // namespace TestSupport

namespace TestSupport {

ScriptVariablePackWriter& ScriptVariablePackWriter::options(bool slowZoomCamera) {
    region("sys_var").i32("BloodColor", 0).i32("CameraRollSpeedLevel", 3).i32("BrightnesslLevel", 5);
    for (const char* volume : {"SndVolMaster", "SndVolBGM", "SndVolSE", "SndVolVoice", "SndVolDemo"}) {
        region("sys_var").f32(volume, 1.0f);
    }
    region("sys_flag")
        .flag("ReverseLRCamera", 0)
        .flag("ReverseUpDownCamera", 0)
        .flag("SlowZoomCamera", slowZoomCamera ? 1 : 0)
        .flag("VibrationController", 1)
        .flag("LockonKeyR1", 0);
    return *this;
}

} // namespace TestSupport
