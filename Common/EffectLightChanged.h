#pragma once

// The effect system's light-changed flag: the directional light raises it when its direction really
// changes, and a reader takes it once per change. Any thread.
void SetEffectLightChanged();
// Whether the flag was raised since the last take; clears it.
bool TakeEffectLightChanged();
