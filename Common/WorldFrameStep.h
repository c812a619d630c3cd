#pragma once

// The world's frame step in 1/60 s units: the timer frame step held between 1 and the world's
// maximum step, times the world time scale; 0 while the world is paused if honourPause is set.
float GetWorldFrameStep(bool honourPause);

// Time source for timers that run on world time and honour the world pause.
float GetGameTimerDeltaTime();
