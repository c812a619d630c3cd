#pragma once

#include "PostEffect/PostEffectSettings.h"
#include "Xellib/Source/System/HashWrap.h"

// Least form: a named post-effect request with its settings block and weight; joining the post-effect
// task's priority list comes with the post-effect task.
class CPostEffectHandle {
public:
    CStringHash name;
    PostEffectSettings settings;
    float weight = 1.0f;
    std::int32_t priority = 0;
};

// The cutscene player's handle, which exists from start-up. Threads: Update thread.
CPostEffectHandle& DemoPostEffectHandle();
