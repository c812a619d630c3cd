#pragma once
// What ends a run from outside the game: the frame limit (SABRELUNE_MAX_FRAMES) and a console's close
// (Ctrl-C). Each posts WM_CLOSE to the game's window once, which closes the program in order. On
// Linux the headless window stand-in counts the frames and takes the signals itself.

struct HWND__;

namespace CloseRequests {

// Reads the limit and takes the console's close. Main thread, before the first frame.
void Install();
// Counts one frame and posts the close when one is due. Main thread, after each frame.
void AfterFrame(HWND__* window);

} // namespace CloseRequests
