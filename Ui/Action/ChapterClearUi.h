#pragma once

#include <cstdint>

// Least form: the chapter-clear logo's playing byte, set while the logo plays; starting and drawing
// the logo come with the HUD. Update thread.
class CChapterClearUi {
public:
    std::uint8_t playing = 0;
};
