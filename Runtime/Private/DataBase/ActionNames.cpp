#include "Runtime/Private/DataBase/ActionNames.h"

#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

namespace XelEngine::Component::Action {
namespace {

constexpr const char* kReserved = "\x97\x5c\x96\xf1";

struct PadButtonHashes {
    std::vector<std::uint32_t> hashes = buildPadButtonHashes();
};

} // namespace

const std::array<const char*, 15> kVariableTypeTexts = {
    "INT",
    "BOOL",
    "STRING",
    "FLOAT",
    "VECTOR3",
    "\x83\x5f\x83\x81\x81\x5b\x83\x57\x8b\x93\x93\xae",                 // damage behaviour
    "\x83\x52\x83\x93\x83\x7c\x81\x5b\x83\x6c\x83\x93\x83\x67\x96\xbc", // component name
    "\x83\x47\x83\x74\x83\x46\x83\x4e\x83\x67\x96\xbc",                 // effect name
    "\x83\x54\x83\x45\x83\x93\x83\x68\x96\xbc",                         // sound name
    kReserved,
    kReserved,
    kReserved,
    kReserved,
    kReserved,
    kReserved,
};

std::vector<std::uint32_t> buildPadButtonHashes() {
    std::vector<std::uint32_t> hashes;
    hashes.reserve(PadButtonNames.size());
    for (const char* name : PadButtonNames) {
        hashes.push_back(Xellib::hashName(name));
    }
    return hashes;
}

std::int32_t findPadButtonIndex(std::string text) {
    const auto& hashes = Xellib::Singleton<PadButtonHashes>::instance().hashes;
    const std::uint32_t hash = Xellib::hashName(text);
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        if (hashes[i] == hash) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::string getVariableTypeName(std::int32_t code) {
    if (code < 0) {
        return {};
    }
    if (static_cast<std::size_t>(code) < kVariableTypeTexts.size()) {
        return kVariableTypeTexts[static_cast<std::size_t>(code)];
    }
    std::lock_guard<std::recursive_mutex> lock(dataBaseMutex());
    const std::vector<std::string> names = ActAdjustListDataBase::getInstance()->getListNames();
    const auto index = static_cast<std::size_t>(code - 15);
    return index < names.size() ? names[index] : std::string{};
}

} // namespace XelEngine::Component::Action
