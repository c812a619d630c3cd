#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstdint>

// Least form: a rim-light setting with the events that make a model show and drop it; the model's
// priority list and its rim-blink component come with the model component.
struct CModelRimSetting {
    std::array<float, 4> colour{};
    float periodScale = 1.0f;
    std::uint8_t wave = 0;
    std::int32_t priority = 0;
    CHashWrap joinEvent;
    CHashWrap leaveEvent; // 0: none of its own
};

namespace ModelRimSettings {
extern const CModelRimSetting BlueAura;
extern const CModelRimSetting BalanceBreak;
extern const CModelRimSetting Stun;
} // namespace ModelRimSettings
