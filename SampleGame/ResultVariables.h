#pragma once

#include "SampleGame/Writers/ScriptVariableWriter.h"

#include <cstdint>
#include <map>
#include <string>

namespace TestSupport {

// Declares every variable the result scene reads and writes: money, the statistics and records, the
// score weights, the result hand-over values, the story position, the chapter, mission and survival
// results, the clear times and the EXC levels and flags, each with a zero default ("MoneyMax" 9999999,
// the EXC levels 10 and 20, "MoneyAchieveGoal" 1000000).
// The score weights ("TimeScore%d", "CoolCombinationScore%d", "ViolentScore%d") named in weights take
// the values given.
void DeclareResultVariables(ScriptVariablePackWriter& pack,
                            const std::map<std::string, std::int32_t>& weights = {});

} // namespace TestSupport
