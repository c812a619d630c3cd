#pragma once

#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "Xellib/Source/System/TimerEvent.h"

#include <cstdint>
#include <utility>

// A timer carried by a child task; a one-shot timer can report to its parent when it is done.
// Runs on the Update thread with the task tree.
template <typename F> class TTimerEvent : public CTask, public CTimerEvent<F> {
public:
    // Its parent waits for the event it posts when done.
    bool reportsToParent() const override { return postWhenDone; }
    using TimeSource = float (*)();

    explicit TTimerEvent(F function) : CTimerEvent<F>(std::move(function)) {}

    // Filled as every creator does; the caller attaches it (appendChild). Null elapsed = own storage.
    static TTimerEvent* Create(F function, float interval, bool repeat, float* elapsedPointer,
                               std::int32_t postedEvent, bool postWhenDone) {
        auto* timer = new TTimerEvent(std::move(function));
        timer->interval = interval;
        timer->repeat = repeat;
        if (elapsedPointer != nullptr) {
            timer->elapsedPointer = elapsedPointer;
        }
        timer->postedEvent = postedEvent;
        timer->postWhenDone = postWhenDone;
        return timer;
    }

    std::int32_t first() override {
        this->active = true;
        setState(Running);
        return update();
    }

    std::int32_t update() override {
        const float step = timeSource() / 60.0f;
        if (!this->Tick(step) && this->done) {
            if (postWhenDone && parent() != nullptr) {
                parent()->postEvent(postedEvent);
            }
            setState(Finished);
        }
        return state();
    }

    // World-time callers swap in the world's source right after creation.
    TimeSource timeSource = &GetTimerDeltaTime;
    std::int32_t postedEvent = 0;
    bool postWhenDone = false;
};

// The callable of a timer whose only job is to report to its parent.
struct PostOnlyCallable {
    void operator()() const {}
};

// Posts event to parent after delay seconds of timer time, through a one-shot child timer task.
TTimerEvent<PostOnlyCallable>* PostEventAfter(Xellib::Task* parent, float delay, std::int32_t event);
