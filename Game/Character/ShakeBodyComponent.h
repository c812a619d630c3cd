#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Xellib/Source/System/VectorMath.h"

// A decaying random shake of a character's body: "StartShake" runs it for shakeLength seconds, its
// strength falling with the time left; the character hands the offset to its model each frame.
// A negative amplitude leaves that axis still. Update thread.
class CShakeBodyComponent : public CComponentExtension<XelEngine::Component::ComponentBase> {
public:
    void update(float step) override;

    void Start();
    void Stop();

    float shakeTime = 1.0f;
    float shakeLength = 0.5f;
    float amplitudeX = 0.045f;
    float amplitudeY = -1.0f;
    float amplitudeZ = 0.045f;
    Xellib::Vector4 offset{0.0f, 0.0f, 0.0f, 1.0f};
    float timeLeft = 0.0f;
};
