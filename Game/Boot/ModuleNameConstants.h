#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <string>

// Names the game modules compare with or send, built once at start-up and never changed.
namespace ModuleNames {
extern const std::string Melee;             // hit parameter an AI reads
extern const CStringHash Jump;              // action-event name that asks for the cool timing bar
extern const CHashWrap InstantBuff;         // speed kind of the instant speed buff
extern const std::uint32_t Cool;            // speed kind of the cool-finish state
extern const std::uint32_t Move;            // speed kind of character movement
extern const CHashWrap DemoInfo;            // information resource of a cutscene
extern const std::string OverBerserkPrefix; // "overberserk_"
} // namespace ModuleNames

// "overberserk_" followed by the base name.
CStringHash MakeOverBerserkName(const char* baseName);
