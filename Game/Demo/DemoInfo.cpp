#include "Game/Demo/DemoInfo.h"

#include "Game/Boot/ModuleNameConstants.h"
#include "Game/Context/GameCom.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <cstring>

namespace {

// The text up to its NUL, never past the field.
std::string fieldText(const std::uint8_t* field, std::uint32_t width) {
    const void* end = std::memchr(field, 0, width);
    const std::size_t length =
        end != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - field) : width;
    return std::string(reinterpret_cast<const char*>(field), length);
}

void logMissing(const std::string& demoName, const char* why) {
    Xellib::DebugLog::getInstance().printError(
        tsd::string(("cutscene \"" + demoName + "\": " + why).c_str()));
}

} // namespace

std::optional<DemoInfo> DemoInfo::read(const std::uint8_t* data, std::uint32_t size) {
    if (data == nullptr || size < kHeadBytes) {
        return std::nullopt;
    }
    DemoInfo info;
    info.packageName = fieldText(data, kPackageNameBytes);
    info.faceMotionWord = Xellib::loadI32(data + 136);
    info.fadeOnSkipWord = Xellib::loadI32(data + 140);
    info.noSkipWord = Xellib::loadI32(data + 144);
    for (std::uint32_t at = kHeadBytes; Xellib::fitsInImage(at, kCastBytes, size); at += kCastBytes) {
        DemoInfoCast cast{fieldText(data + at, kCastNameBytes),
                          fieldText(data + at + kCastNameBytes, kScriptNameBytes)};
        if (cast.castName == "END") {
            break;
        }
        info.casts.push_back(std::move(cast));
    }
    return info;
}

std::optional<DemoInfo> FindDemoInfo(const std::string& demoName) {
    const CGameCom* game = CGameCom::GetGlobal();
    const CFileCatalog* catalog = game != nullptr ? game->GetCatalog() : nullptr;
    const CFileCatalog::Entry* pack = catalog != nullptr ? catalog->Find(ModuleNames::DemoInfo) : nullptr;
    if (pack == nullptr || !pack->dataPackHandle.isLoaded()) {
        logMissing(demoName, "the information pack is not loaded");
        return std::nullopt;
    }
    const auto& records = pack->GetDataPack().GetBinaries();
    const auto found = records.find(CHashWrap(demoName.c_str()));
    if (found == records.end()) {
        logMissing(demoName, "no information record");
        return std::nullopt;
    }
    std::optional<DemoInfo> info = DemoInfo::read(found->second.address, found->second.size);
    if (!info) {
        logMissing(demoName, "information record too short");
    }
    return info;
}
