#include "Common/Fade.h"

#include "Common/ScreenColorQuad.h"
#include "Xellib/Source/System/TTimerEvent.h"

TFade* TFade::Create() {
    return new TFade();
}

TFade* CreateFadeTask(Xellib::Task* parent) {
    TFade* fade = TFade::Create();
    parent->appendChild(fade);
    return fade;
}

void TFade::Start(float startAlpha, float endAlpha, float seconds, std::int32_t event) {
    if (Xellib::Task* child = firstChild()) {
        child->killTree();
    }
    reportEvent = event;
    duration = seconds;
    elapsed = 0.0f;
    const float from[4] = {0.0f, 0.0f, 0.0f, startAlpha};
    const float to[4] = {0.0f, 0.0f, 0.0f, endAlpha};
    for (int i = 0; i < 4; ++i) {
        startColor[i] = from[i];
        endColor[i] = to[i];
        currentColor[i] = from[i];
    }
    appendChild(TTimerEvent<PostOnlyCallable>::Create(PostOnlyCallable{}, seconds, false, &elapsed, 0, true));
    setState(Running);
    report = true;
}

std::int32_t TFade::first() {
    return Running;
}

std::int32_t TFade::update() {
    if (duration > 0.0f) {
        const float t = elapsed / duration;
        for (int i = 0; i < 3; ++i) {
            currentColor[i] = startColor[i] * (1.0f - t) + endColor[i] * t;
        }
        currentColor[3] = startColor[3] + (endColor[3] - startColor[3]) * t;
    }
    sync();
    return Running;
}

void TFade::sync() {
    for (int i = 0; i < 4; ++i) {
        _drawColor[i].store(currentColor[i], std::memory_order_relaxed);
    }
}

std::int32_t TFade::event(std::int32_t argument) {
    if (argument == 0 && hold > 0.0f) {
        appendChild(TTimerEvent<PostOnlyCallable>::Create(PostOnlyCallable{}, hold, false, nullptr, 1, true));
        return Running;
    }
    if (argument == 0 || argument == 1) {
        if (report && parent() != nullptr) {
            parent()->postEvent(reportEvent);
        }
        return finishWhenDone ? Finished : Running;
    }
    return Running;
}

void TFade::draw() {
    const float color[4] = {drawColor(0), drawColor(1), drawColor(2), drawColor(3)};
    if (!(color[3] > 0.0f)) {
        return;
    }
    const float colours[4][4] = {{color[0], color[1], color[2], color[3]},
                                 {color[0], color[1], color[2], color[3]},
                                 {color[0], color[1], color[2], color[3]},
                                 {color[0], color[1], color[2], color[3]}};
    DrawScreenColorQuad(colours, 0);
}
