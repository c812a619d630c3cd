#pragma once

#include <cstdint>

// Least form: the loading screen's switches: shown, the animated icon running, the state the stage
// scene waits on (the screen sets -1 or 2 once it has gone) and the progress value (0 to 1); with no
// drops to light, a screen told its loading is done (1) has gone (2) at its next update. Its elements,
// tips and animations come with the UI framework. Update thread.
class CLoadingScreen {
public:
    static CLoadingScreen* GetInstance();

    void StartBloodIcon() {
        shown = true;
        bloodIcon = true;
    }
    // The stage waits for the screen to go (state 1); a screen already hidden has gone (2).
    void AwaitClose() { state = shown ? 1 : 2; }
    // Hides the screen; a screen the stage waits on (state 1) reports that it has gone (2).
    void Close() {
        shown = false;
        bloodIcon = false;
        if (state == 1) {
            state = 2;
        }
    }

    // The common screen's frame: done (1) becomes finished (2), finished becomes hidden (-1).
    void Update(float) {
        if (state == 1) {
            state = 2;
        } else if (state == 2) {
            state = -1;
        }
    }

    bool shown = false;
    bool bloodIcon = false;
    std::int32_t state = -1;
    float progress = 0.0f;
};
