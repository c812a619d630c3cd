#pragma once
// Scripted play: an input script played into the pad as the program runs, locked to the frames so that
// one script plays the same game on every run.

#include "Game/Main/InputScript.h"

#include <cstdint>
#include <functional>
#include <memory>

// Serves the file requests held back during the frame, then waits until the file loads, the sound
// sources' notices and the save-file work asked for have landed: at most 20 s, after which it says so
// and returns. Main thread, between two frames.
void SettleLoads();

// Plays an input script into pad 0 and the keyboard (Xellib::ScriptedInput), one frame's state per
// frame. File requests are held while a frame runs; between two frames (in place of the main loop's
// one-millisecond sleep) they are served and it waits for them and the save work asked for, then steps
// the clock (Xellib::Clock) by one 60 Hz frame: every load lands on the same frame on every run, so a
// script's frame numbers mean the same moment each time, on every platform. The frame's own pacing is
// skipped, as the clock is stepped.
// Threads: main thread (the main loop); the hooks it installs run there.
class InputPlayback {
public:
    explicit InputPlayback(InputScript script);
    // Gives the clock, the main loop's sleep and the devices back.
    ~InputPlayback();
    InputPlayback(const InputPlayback&) = delete;
    InputPlayback& operator=(const InputPlayback&) = delete;

    // Steps the frame clock (Xellib::Clock) and takes the main loop's sleep between two frames. watch, when
    // given, looks at the game between two frames, after the loads have landed and before the next frame's
    // pad is set.
    void Install(std::function<void()> watch = {});

    const InputScript& Script() const { return _pad.script(); }
    // Frames played so far.
    int Frames() const { return _frames; }
    // The stepped clock, in nanoseconds.
    std::int64_t Now() const { return _clock; }

private:
    void betweenFrames();
    void applyPad();

    ScriptedPad _pad;
    std::function<void()> _watch;
    int _frames = 0;
    std::int64_t _clock = 1'000'000'000;
    bool _installed = false;
    bool _buttonRefused = false;
    bool _finishedSaid = false;
};

// The playback of the script the variable SABRELUNE_INPUT names (a plain file path, relative to the
// current folder); null when the variable is unset or empty. A file that cannot be read or a row that
// does not parse throws InputScriptError.
std::unique_ptr<InputPlayback> InputPlaybackFromEnvironment();
