#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <string>

namespace XelEngine::Component {
class ComponentBase;
}
class TPawnChild;

// The base of the attachment requests; it carries nothing of its own.
class CBindSetting {
public:
    virtual ~CBindSetting() = default;
};

// A request to hang one part's component under another part's component at a joint, copied by value
// and sent with "BindChild" and "BindChildToParent". The answering part fills the two slots.
class CBindChildSetting : public CBindSetting {
public:
    std::string jointName;
    std::uint8_t followPosition = 1;
    std::uint8_t followRotation = 1;
    std::uint8_t followScale = 1;
    CStringHash childName;
    CStringHash parentName;
    // Seconds until the child is let go where it stands; below 0 it never is.
    float releaseDelay = -1.0f;
    XelEngine::Component::ComponentBase* childComponent = nullptr;
    TPawnChild* childPart = nullptr;
};
