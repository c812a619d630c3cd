#pragma once

#include "Xellib/Source/System/BasicString.h"

#include <cstdint>
#include <string>

namespace EffectNameVariants {
extern const tsd::string BloodMark;       // "Bld_"
extern const tsd::string BlackBloodDigit; // "1"
extern const tsd::string LandMark;        // "Land_"
extern const tsd::string WaterSuffix;     // "wtr"
} // namespace EffectNameVariants

// The blood-colour option (1 = black); read by the effect-name variant. Threads: Update thread.
void SetBloodColor(std::int32_t option);
std::int32_t GetBloodColor();

// The name an effect component of the given kind plays: with black blood a name holding "Bld_" ends in
// "1"; for kind 4 a name holding "Land_" ends in "wtr".
std::string ApplyEffectNameVariants(const std::string& name, std::int32_t componentKind);
