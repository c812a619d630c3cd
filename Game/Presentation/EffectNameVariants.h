#pragma once

#include "Xellib/Source/System/BasicString.h"

#include <array>
#include <cstdint>
#include <string>

namespace EffectNameVariants {
extern const tsd::string BloodMark;       // "Bld_"
extern const tsd::string BlackBloodDigit; // "1"
extern const tsd::string LandMark;        // "Land_"
extern const tsd::string WaterSuffix;     // "wtr"
} // namespace EffectNameVariants

// The blood-colour option (1 = black): read by the effect-name variant, and choosing the screen, decal
// and skin blood colours from the start settings ("ScreenBloodBlack", "DecalBloodBlack",
// "SkinBloodBlack" for 1, the "...Red" entries otherwise). Without published start settings the colours
// stay; a missing entry throws std::out_of_range "invalid unordered_map<K, T> key" after the option is
// kept. Update thread.
void SetBloodColor(std::int32_t option);
std::int32_t GetBloodColor();

// The colours SetBloodColor chose (red (1, 0, 0, 1) until then). Update thread.
const std::array<float, 4>& ScreenBloodColor();
const std::array<float, 4>& DecalBloodColor();
const std::array<float, 4>& SkinBloodColor();

// The name an effect component of the given kind plays: with black blood a name holding "Bld_" ends in
// "1"; for kind 4 a name holding "Land_" ends in "wtr".
std::string ApplyEffectNameVariants(const std::string& name, std::int32_t componentKind);
