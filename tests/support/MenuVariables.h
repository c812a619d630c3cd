#pragma once

#include "tests/support/ScriptVariableWriter.h"

namespace TestSupport {

// Declares the variables the menu scene and its mode tasks read: the continue and first-character
// flags, the notice and opening flags (tutorials, music, illustrations, menu entries), the story's
// selection and the chapter ranks and unlock times, the play time and the money, each 0 ("StoryChapter"
// -1, "OpenCharacter00" 1).
void DeclareMenuVariables(ScriptVariablePackWriter& pack);

} // namespace TestSupport
