#pragma once

#include "Runtime/Private/Effect/EffectObject.h"

#include <string>

// Least form: plays the named effect with the default options (once, no loop) as the engine's effect
// object named after it, deleted with a parent it is given; the kind value 7 is not kept, since only
// the water kind changes a name. Null for an empty name. Update thread.
XelEngine::EffectObject* PlayEffectComponentKind7(const std::string& name);
