#include "Game/Presentation/RimSettings.h"

namespace ModelRimSettings {
const CModelRimSetting BlueAura{{0.0f, 0.0f, 1.0f, 0.0f}, 1.0f, 0, 0, "StartAuraBlue", CHashWrap()};
const CModelRimSetting BalanceBreak{{1.0f, 1.0f, 0.0f, 0.0f}, 0.5f, 0, 0, "BreakBalance", "RecoveryBalance"};
const CModelRimSetting Stun{{1.0f, 1.0f, 1.0f, 0.0f}, 1.0f, 1, 0, "StartStun", "EndStun"};
} // namespace ModelRimSettings
