#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <cstdint>
#include <string>

class CFileCatalog;

// One cutscene illustration: its texture name (empty: the slot is free), its opacity and the change
// of opacity per 60 Hz frame step.
struct IllustSlot {
    std::string name;
    float alpha = 0.0f;
    float speed = 0.0f;
};

// Draws the two illustration slots over the screen in draw layer 11, the older one first. It draws
// copies of the slots that its task publishes after every change, double-buffered by the sync
// phase, so the main thread never reads slots the update thread is changing.
// Threads: the record is written on the Update thread, copied on the Sync thread, drawn on the main thread.
class DemoIllustComponent : public CComponentExtension<XelEngine::GameObject> {
public:
    static constexpr const char* kClassName = "DemoIllustComponent";
    static constexpr int kLayer = 11;

    struct SyncParam : XelEngine::syncVariableBase<SyncParam>, XelEngine::Private::_syncVariable<SyncParam> {
        IllustSlot current;
        IllustSlot previous;
        CFileCatalog* catalog = nullptr;

        void copyFrom(const SyncParam& live) {
            current = live.current;
            previous = live.previous;
            catalog = live.catalog;
        }
    };

    DemoIllustComponent();

    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }
    void draw(Xellib::Camera* camera, int layer, bool useSynced) override;

    // Update thread.
    void Publish(const IllustSlot& previous, const IllustSlot& current, CFileCatalog* catalog);

private:
    SyncParam _param;
};

// The black overlay of cutscene fades, drawn in draw layer 11 at the opacity its task sets.
// Threads: SetOpacity on the Update thread, copied on the Sync thread, drawn on the main thread.
class DemoFadeComponent : public CComponentExtension<XelEngine::GameObject> {
public:
    static constexpr const char* kClassName = "DemoFadeComponent";

    struct SyncParam : XelEngine::syncVariableBase<SyncParam>, XelEngine::Private::_syncVariable<SyncParam> {
        float opacity = 0.0f;
        void copyFrom(const SyncParam& live) { opacity = live.opacity; }
    };

    DemoFadeComponent();

    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }
    // Keeps the component in layer 11 alone, in place of the base synchronisation.
    void sync() override;
    void draw(Xellib::Camera* camera, int layer, bool useSynced) override;

    void SetOpacity(float opacity) { _param.opacity = opacity; }

private:
    SyncParam _param;
};

// The stage's cutscene illustrations: "DispDemoIllust" cross-fades to a new image, "OutDemoIllust" fades
// the shown one out, both over frames of the timer step. Lives as long as the stage's theater; its
// handlers stay bound on the scene hub. Update thread.
class TDemoIllust : public CTask {
public:
    TDemoIllust(IEvent* sceneHub, CFileCatalog* dataCatalog);
    ~TDemoIllust() override;

    std::int32_t first() override { return Running; }
    std::int32_t update() override;

    void show(const char* name, float swapFrames);
    void hide(float swapFrames);
    // Both slots empty, at once.
    void clear();

    // The older image first; the newer one is drawn over it.
    IllustSlot previous;
    IllustSlot current;
    CFileCatalog* dataCatalog;
    DemoIllustComponent* component = nullptr;

private:
    void publish();

    CEvent _event;
};

// The stage's cutscene screen fade: "DemoFadeIn" from black, "DemoFadeOut" to black (which then stays),
// "DemoFadeReset" off at once. Lives as long as the stage's theater. Update thread.
class TDemoFade : public CTask {
public:
    enum Mode : std::int32_t { kOff = 0, kFadingIn = 1, kFadingOut = 2 };

    explicit TDemoFade(IEvent* sceneHub);
    ~TDemoFade() override;

    std::int32_t first() override { return Running; }
    std::int32_t update() override;

    void fadeIn(float frames);
    void fadeOut(float frames);
    void reset();

    std::int32_t mode = kOff;
    // The black overlay's opacity.
    float value = 0.0f;
    float speed = 0.0f;
    DemoFadeComponent* component = nullptr;

private:
    CEvent _event;
};
