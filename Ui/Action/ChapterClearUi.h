#pragma once

#include <cstdint>

// Least form: the chapter-clear logo's playing byte, set while the logo plays, and the logo kind it
// was started with; drawing the logo comes with the HUD. Update thread.
class CChapterClearUi {
public:
    // Stores the kind and plays the logo (logo kind 0, 1 or 2).
    void Start(std::int32_t type) {
        logoType = type;
        playing = 1;
    }

    std::uint8_t playing = 0;
    std::int32_t logoType = -1;
};
