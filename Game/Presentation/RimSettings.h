#pragma once

#include "Common/PriorityList.h"

#include <array>
#include <cstdint>

// One rim light a model may be asked to show: its colour (rgb), the factor its blink period is
// multiplied by, whether it pulses twice per period, and its priority in the model's rim list.
// Update thread.
class CModelRimSetting : public CPriorityItem<CModelRimSetting> {
public:
    CModelRimSetting() = default;
    CModelRimSetting(const std::array<float, 4>& colour, float periodScale, bool wave, std::int32_t priority)
        : colour(colour), periodScale(periodScale), wave(wave), priority(priority) {}

    // The values only; the lists stay as they are.
    void CopyValues(const CModelRimSetting& other) {
        colour = other.colour;
        periodScale = other.periodScale;
        wave = other.wave;
        priority = other.priority;
    }

    std::array<float, 4> colour{};
    float periodScale = 1.0f;
    bool wave = false; // two pulses in the first half of the period
    std::int32_t priority = 0;
};

// The three settings every model shares; no list owns them.
namespace ModelRimSettings {
extern CModelRimSetting BlueAura;
extern CModelRimSetting BalanceBreak;
extern CModelRimSetting Stun;
} // namespace ModelRimSettings
