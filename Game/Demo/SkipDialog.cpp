#include "Game/Demo/SkipDialog.h"

#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/IEvent.h"
#include "Xellib/Source/System/TTimerEvent.h"

namespace {

constexpr std::int32_t kWaitOver = 1;
// Frames of the fade to black; the wait with the fade outlasts it, so the stop comes on a black screen.
constexpr float kFadeFrames = 15.0f;
constexpr float kWaitWithFade = 0.3f;
constexpr float kWaitWithoutFade = 0.1f;

} // namespace

std::int32_t TSkipDialog::update() {
    float wait = kWaitWithoutFade;
    if (fadeOnSkip != 0) {
        float frames = kFadeFrames;
        if (sceneHub != nullptr) {
            sceneHub->GetParent()->Send(CHashWrap("DemoFadeOut"), &frames);
        }
        wait = kWaitWithFade;
    }
    PostEventAfter(this, wait, kWaitOver);
    return Idle;
}

std::int32_t TSkipDialog::event(std::int32_t argument) {
    if (argument != kWaitOver) {
        return Idle;
    }
    if (parent() != nullptr) {
        parent()->postEvent(code);
    }
    return Finished;
}
