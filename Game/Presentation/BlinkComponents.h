#pragma once

#include "Common/ComponentExtension.h"
#include "Game/Presentation/RimSettings.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <array>
#include <cstdint>

class CModelComponent;

// What one blink applies around its model's draw of layer 1, copied in the sync pass so the drawing
// thread never reads the component the Update thread steps. A constant blink sets its shader constant
// to the on value before the draw and to the off value after it; a colour blink gives the model's
// drawn colours its on value as the blink colour. Main thread (the hooks), Sync thread (the copy).
struct CBlinkDraw {
    std::uint32_t constantName = 0;
    bool colour = false;
    std::array<float, 4> onColor{};
    std::array<float, 4> offColor{};
};

// A material value animated over time, applied by the model around its draw of layer 1.
// Update thread, except TakeDrawCopy (sync pass).
class CBlinkComponent : public CComponentExtension<XelEngine::Component::ComponentBase> {
public:
    static constexpr const char* kClassName = "CBlinkComponent";

    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    virtual CBlinkDraw TakeDrawCopy() const;

    std::array<float, 4> onColor{};
    std::array<float, 4> offColor{};
    std::uint32_t constantName = 0;
    float time = 0.0f;
    float period = 60.0f;
};

// The pulsing rim light ("ProgramRimParam") of the model's top rim setting.
class CRimBlinkComponent : public CBlinkComponent {
public:
    static constexpr const char* kClassName = "CRimBlinkComponent";

    CRimBlinkComponent();

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    CModelRimSetting setting{{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, false, 0};
};

// A blink that writes its model's blink colour; destroying it gives the model its plain colour back,
// unless the model itself is being torn down (it then forgets its target first).
class CColorBlinkComponent : public CBlinkComponent {
public:
    static constexpr const char* kClassName = "CColorBlinkComponent";

    explicit CColorBlinkComponent(CModelComponent* target) : target(target) {}
    ~CColorBlinkComponent() override;

    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }
    CBlinkDraw TakeDrawCopy() const override;

    CModelComponent* target = nullptr;
};

// The flash of a targeted character: up to twice its colour and back every period.
class CLightBlinkComponent : public CColorBlinkComponent {
public:
    static constexpr const char* kClassName = "CLightBlinkComponent";

    explicit CLightBlinkComponent(CModelComponent* target);

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }
};

// The darkening of a dead character, then its dissolve.
class CDieDissolveComponent : public CColorBlinkComponent {
public:
    static constexpr const char* kClassName = "CDieDissolveComponent";

    explicit CDieDissolveComponent(CModelComponent* target);

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    bool PastDarkening() const { return time > darkenLength; }

    float darkenLength = 30.0f;
    float dissolveDelay = 60.0f;
    float dissolveLength = 60.0f;
    float dissolveValue = 0.0f;
    float speed = 1.0f;
};
