/*
 * Defines the shared rim lights: blue at full period, yellow at half, white pulsing twice.
 */
#include "Game/Presentation/RimSettings.h"

namespace ModelRimSettings {
CModelRimSetting BlueAura{{0.0f, 0.0f, 1.0f, 0.0f}, 1.0f, false, 0};
CModelRimSetting BalanceBreak{{1.0f, 1.0f, 0.0f, 0.0f}, 0.5f, false, 0};
CModelRimSetting Stun{{1.0f, 1.0f, 1.0f, 0.0f}, 1.0f, true, 0};
} // namespace ModelRimSettings
