#include "Xellib/Source/System/TTimerEvent.h"

TTimerEvent<PostOnlyCallable>* PostEventAfter(Xellib::Task* parent, float delay, std::int32_t event) {
    auto* timer =
        TTimerEvent<PostOnlyCallable>::Create(PostOnlyCallable{}, delay, false, nullptr, event, true);
    parent->appendChild(timer);
    return timer;
}
