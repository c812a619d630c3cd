#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class IEvent;

// The skip of a running cutscene, opened by the cutscene core on the skip chord: fades the screen to
// black when the cutscene asks for it, waits a moment of timer time (0.3 s with the fade, 0.1 s
// without) and then posts its code to the core, which stops the cutscene. No confirmation: the chord
// is the decision. Update thread.
class TSkipDialog : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    static constexpr std::int32_t kDoneCode = 1;

    TSkipDialog(std::uint8_t fadeOnSkip, IEvent* sceneHub) : fadeOnSkip(fadeOnSkip), sceneHub(sceneHub) {}

    std::int32_t first() override { return Running; }
    std::int32_t update() override;
    std::int32_t event(std::int32_t argument) override;

    std::int32_t code = kDoneCode;
    std::uint8_t fadeOnSkip;
    IEvent* sceneHub;
};
