#pragma once

#include "SampleGame/Writers/ScriptVariableWriter.h"

namespace TestSupport {

// Declares the variables the player controller and its monitor read and write: the lock-on and
// cool-finish HUD values, the combo and hit counters, the item counts and the player flags, each 0.
void DeclarePlayerVariables(ScriptVariablePackWriter& pack);
// Declares the HUD variables the player pawns feed, for both players (CPlayerSlot's 24 names): flags,
// ids (-1) and rates (0).
void DeclarePlayerSlotVariables(ScriptVariablePackWriter& pack);
// Declares what the action HUD reads and writes beside the player slots' variables: its display
// switches (the HUD shown, the real-time cutscene and reload switches clear), the weapon gauges' display
// copies, the talk, information and time values, and those of DeclareHudWidgetVariables.
void DeclareHudVariables(ScriptVariablePackWriter& pack);
// The counters', cool-timing gauge's, item's, mail's, chapter-clear's, destination's and boss gauges'
// values: switches on, windows of 60 frames, time scales 1, item, clear type and boss ids -1 (none), bars
// of 1000, the rest 0.
void DeclareHudWidgetVariables(ScriptVariablePackWriter& pack);

} // namespace TestSupport
