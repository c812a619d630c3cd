#pragma once

// Least form: the effect system's light-changed flag; the directional light raises it when its
// direction really changes, and the effect system takes it when it re-reads the light. Any thread.
void SetEffectLightChanged();
// Whether the flag was raised since the last take; clears it.
bool TakeEffectLightChanged();
