#pragma once

#include "Common/PriorityList.h"
#include "PostEffect/PostEffectSettings.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>

// One request for a full-screen look: the "PostEffect" document it names, its own settings block, the
// blend time in seconds (weight; 0 or less applies at once) and the priority in the post-effect task's
// list. Sent by pointer with "RegisterPostEffect" and "UnregisterPostEffect"; the requester keeps it
// alive, and destroying it takes it out of every list. Threads: Update thread.
class CPostEffectHandle : public CPriorityItem<CPostEffectHandle> {
public:
    CPostEffectHandle() = default;

    CStringHash name;
    PostEffectSettings settings;
    float weight = 1.0f;
    std::uint32_t priority = 0;
};

// Copies the values (name, settings, weight, priority); the destination's lists stay as they are.
void CopyPostEffectHandle(CPostEffectHandle& destination, const CPostEffectHandle& source);

// The cutscene player's handle, which exists from start-up. Threads: Update thread.
CPostEffectHandle& DemoPostEffectHandle();
