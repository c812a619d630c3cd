#include "Game/Character/ShakeBodyComponent.h"

#include "Platform/Rand.h"

namespace {

// Uniform in [-a, a) in steps of 1/1000 of the span; an axis with a negative amplitude stays at 0.
float shakeAxis(float amplitude) {
    if (amplitude < 0.0f) {
        return 0.0f;
    }
    return static_cast<float>(Crt::rand() % 1000) * 0.001f * 2.0f * amplitude - amplitude;
}

} // namespace

void CShakeBodyComponent::update(float step) {
    if (timeLeft <= 0.0f) {
        return;
    }
    const float strength = timeLeft / shakeTime;
    const float z = shakeAxis(strength * amplitudeZ);
    const float y = shakeAxis(strength * amplitudeY);
    const float x = shakeAxis(strength * amplitudeX);
    timeLeft -= step / 60.0f;
    offset = timeLeft > 0.0f ? Xellib::Vector4{x, y, z, 0.0f} : Xellib::Vector4{};
}

void CShakeBodyComponent::Start() {
    offset = Xellib::Vector4{};
    timeLeft = shakeLength;
}

void CShakeBodyComponent::Stop() {
    offset = Xellib::Vector4{};
    timeLeft = 0.0f;
}
