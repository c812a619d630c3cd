#include "Game/Boot/ModuleNameConstants.h"

namespace ModuleNames {
const std::string Melee = "melee";
const CStringHash Jump("Jump");
const CHashWrap InstantBuff("InstantBuff");
const std::uint32_t Cool = Xellib::hashName("Cool");
const std::uint32_t Move = Xellib::hashName("Move");
const CHashWrap DemoInfo("demo_info");
const std::string OverBerserkPrefix = "overberserk_";
} // namespace ModuleNames

CStringHash MakeOverBerserkName(const char* baseName) {
    const std::string name = ModuleNames::OverBerserkPrefix + (baseName != nullptr ? baseName : "");
    return CStringHash(name.c_str());
}
