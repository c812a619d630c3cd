#pragma once

#include "Runtime/Private/Effect/EffectObject.h"

#include <string>

// What an effect is played with: its name and the default options (played once, no loop).
struct EffectPlayParam {
    std::string name;
};

// Least form: plays the effect as the engine's effect object named after it (deleted with a parent it
// is given); the kind value 7 is not kept, since only the water kind changes a name. Null for an empty
// name. Update thread.
XelEngine::EffectObject* PlayEffectComponentKind7(const EffectPlayParam& param);
