#pragma once

// The display's frame step (1/60 s units) while the window has focus and the store overlay is hidden,
// else 0, so timers on it stand still. Any thread.
float GetTimerDeltaTime();

// Tests only: answer GetTimerDeltaTime from this clock instead of the display (null restores it).
void setTimerDeltaTimeSourceForTesting(float (*source)());
