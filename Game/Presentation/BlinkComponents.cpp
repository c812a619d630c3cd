/*
 * Drives timed colour effects on models. Each update advances a clock and writes the strength into
 * the fourth component of onColor, and TakeDrawCopy packs the colours by value for drawing. Class
 * names are registered base first along the inheritance chain.
 */
#include "Game/Presentation/BlinkComponents.h"

#include "Game/Presentation/ModelComponent.h"
#include "Xellib/Source/System/HashName.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void CBlinkComponent::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName(kClassName);
}

CBlinkDraw CBlinkComponent::TakeDrawCopy() const {
    return CBlinkDraw{constantName, false, onColor, offColor};
}

CRimBlinkComponent::CRimBlinkComponent() {
    constantName = Xellib::hashName("ProgramRimParam");
}

void CRimBlinkComponent::registerClassNames() {
    CBlinkComponent::registerClassNames();
    registerClassName(kClassName);
}

void CRimBlinkComponent::update(float step) {
    time += step;
    const float x = std::fmod(time, period) / period;
    float s;
    if (setting.wave) {
        // Two pulses in the first half of the period, then rest: x = 0.125 and 0.375 give 1, x =
        // 0.25 and everything from 0.5 on give about 0.
        s = std::fabs(std::sin(std::min(2.0f * x, 1.0f) * 2.0f * std::numbers::pi_v<float>));
    } else {
        s = std::sin(x * std::numbers::pi_v<float>);
    }
    onColor = setting.colour;
    onColor[3] = 2.0f - s;
}

CColorBlinkComponent::~CColorBlinkComponent() {
    // Puts the resting colour back, so the model does not keep the last blink; a non-null target
    // must still be alive here.
    if (target != nullptr) {
        target->blinkColor = offColor;
        target->UpdateColor();
    }
}

void CColorBlinkComponent::registerClassNames() {
    CBlinkComponent::registerClassNames();
    registerClassName(kClassName);
}

CBlinkDraw CColorBlinkComponent::TakeDrawCopy() const {
    return CBlinkDraw{constantName, true, onColor, offColor};
}

CLightBlinkComponent::CLightBlinkComponent(CModelComponent* target) : CColorBlinkComponent(target) {
    onColor = {2.0f, 2.0f, 2.0f, 0.0f};
    offColor = {1.0f, 1.0f, 1.0f, 1.0f};
    period = 60.0f;
}

void CLightBlinkComponent::registerClassNames() {
    CColorBlinkComponent::registerClassNames();
    registerClassName(kClassName);
}

void CLightBlinkComponent::update(float step) {
    time += step;
    // One half sine per period: at time 15 of 60 the strength is about 0.71, and it peaks at 30.
    onColor[3] = std::sin(std::fmod(time, period) / period * std::numbers::pi_v<float>);
}

CDieDissolveComponent::CDieDissolveComponent(CModelComponent* target) : CColorBlinkComponent(target) {
    onColor = {0.2f, 0.2f, 0.2f, 0.0f};
    offColor = {1.0f, 1.0f, 1.0f, 1.0f};
}

void CDieDissolveComponent::registerClassNames() {
    CColorBlinkComponent::registerClassNames();
    registerClassName(kClassName);
}

void CDieDissolveComponent::update(float step) {
    time += step * speed;
    onColor[3] = std::clamp(time / darkenLength, 0.0f, 1.0f);
    // The clock is not wrapped, so the fade does not repeat. Dissolving stays at 0 until
    // dissolveDelay has passed and stops at 0.99, short of 1.
    dissolveValue = std::clamp(std::max(time - dissolveDelay, 0.0f) / dissolveLength, 0.0f, 0.99f);
}
