#pragma once

#include "Runtime/Private/Effect/EffectObject.h"

#include <cstdint>

// Plays an effect with no parent and no joint; kind is the ground material the effect stands on (its
// water variant for 4), the blood-colour option applies to every kind. Least form: the effect is the
// engine's effect object under the variant name; the game's effect component with its requests comes
// with the character presentation. Update thread.
XelEngine::EffectObject* PlayEffectComponent(const XelEngine::EffectRequest& request, std::int32_t kind);
