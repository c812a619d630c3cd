#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Demo/DemoObject.h"
#include "Runtime/Private/Demo/DemoPlayer.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <string>

class IEvent;

// The game's cutscene object: the engine's, behind the game's active and render switches.
class AppDemoObject : public CComponentExtension<XelEngine::DemoObject> {
public:
    static constexpr const char* kClassName = "AppDemoObject";

    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }
};

// Plays one in-stage cutscene: owns the cutscene object with the game's player and eventer, starts it,
// opens the skip dialog on the skip chord and posts its end code to the theater when the cutscene has
// ended or was skipped. Update thread.
class TDemoCore : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    // Frames that must remain for the skip chord to count.
    static constexpr float kSkipMargin = 60.0f;
    static constexpr std::uint32_t kR1 = 0x100;
    static constexpr std::uint32_t kL1 = 0x200;

    TDemoCore(const std::string& demoName, const XelEngine::Component::DemoPlayParam& playParam,
              std::int32_t endCode, IEvent* sceneHub, std::uint8_t fadeOnSkip, std::uint8_t skippable,
              const Xellib::Matrix44& worldMatrix);
    ~TDemoCore() override;

    std::int32_t first() override;
    std::int32_t update() override;
    std::int32_t event(std::int32_t argument) override;

    std::string demoName;
    std::int32_t endCode;
    XelEngine::Component::DemoPlayParam playParam;
    AppDemoObject* demoObject = nullptr;
    IEvent* sceneHub;
    std::uint8_t fadeOnSkip;
    std::uint8_t skippable;

private:
    bool playing() const;
    bool skipRequested() const;
    std::int32_t finish();
};
