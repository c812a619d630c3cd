#pragma once

#include "SampleGame/Writers/ScriptVariableWriter.h"

#include <cstdint>
#include <vector>

namespace TestSupport {

// Declares the variables the menu scene and its mode tasks read: the continue and first-character
// flags, the notice and opening flags (tutorials, music, illustrations, profiles, menu entries,
// chapters, missions, difficulties, practice enemies), the gallery's looked-at words, the story's
// selection and progress, the chapter and mission records, ranks and unlock times, the survival record,
// the play time and the money, each 0 ("StoryChapter" -1, "StoryFlowIndex" 1, "OpenCharacter00" 1).
void DeclareMenuVariables(ScriptVariablePackWriter& pack);

// The character select's flags: "OpenCharacter00".."02" (character 0 open) and every costume and weapon
// flag of the unlock table, open when its id is among the given ones (costume ids for kind 0, weapon ids
// for kinds 1 and 2).
void DeclareCharaSelectFlags(ScriptVariablePackWriter& pack, const std::vector<std::int32_t>& openCostumes,
                             const std::vector<std::int32_t>& openWeapons);

} // namespace TestSupport
