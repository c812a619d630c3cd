#pragma once

#include "tests/support/ScriptVariableWriter.h"

namespace TestSupport {

// Declares the variables the player controller and its monitor read and write: the lock-on and
// cool-finish HUD values, the combo and hit counters, the item counts and the player flags, each 0.
void DeclarePlayerVariables(ScriptVariablePackWriter& pack);

} // namespace TestSupport
