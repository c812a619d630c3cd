#pragma once

// The effect system's light-changed flag, raised by the directional light when its direction really
// changes. Any thread.
void SetEffectLightChanged();
// Whether the flag was raised since the last take; clears it.
bool TakeEffectLightChanged();
