#pragma once

#include "tests/support/ScriptVariableWriter.h"

namespace TestSupport {

// Declares every variable the result scene reads and writes: money, the statistics and records, the
// score weights, the result hand-over values, the story position, the chapter, mission and survival
// results, the clear times and the EXC levels and flags, each with a zero default ("MoneyMax" 9999999,
// the EXC levels 10 and 20, "MoneyAchieveGoal" 1000000).
void DeclareResultVariables(ScriptVariablePackWriter& pack);

} // namespace TestSupport
