#pragma once

// Least form: the effect system's light-changed flag; the directional light raises it when its
// direction really changes. Nothing in the effect system takes it yet: its effect shaders keep their own
// light values, and no reader of the flag is laid down for them. Any thread.
void SetEffectLightChanged();
// Whether the flag was raised since the last take; clears it.
bool TakeEffectLightChanged();
