#pragma once

#include "Runtime/Private/Demo/EventerDemoDefault.h"
#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

class AppDemoPlayer;
class CCharacterComponent;
class IEvent;
class TPawn;

// The argument of "DispDemoIllust": the illustration's name and the frames the cross-fade takes.
struct DemoIllustRequest {
    const char* name = nullptr;
    float swapFrames = 0.0f;
};

// The game's cutscene events over the engine's defaults: screen-space effects, battle states and
// weapons of the actors, barriers, faces, the cutscene post effect, illustrations, music, body parts and
// extra models, screen fades, soft-body resets, stickers and free-form pawn events, keyed by event name
// under the set "DemoDefault"; cutscene voices are 2D with subtitles, effects are the game's, and
// ambience loops without a cast play on the ambience track. While it lives the cutscene's post effect
// and the scene's reset post effect are registered on the owner's hub.
// Threads: handlers on the object-move worker during frame steps and on the Update thread at play,
// stop and skip (the Update thread waits for the worker); construction and destruction on the Update
// thread. Events are sent synchronously on the receivers' hubs.
class AppEventerDemo : public XelEngine::Component::EventerDemoDefault {
public:
    static constexpr const char* kClassName = "AppEventerDemo";
    using Handler = std::function<void(const XelEngine::sEvent*)>;

    // owner: the stage's scene event hub; may be null, and then the stage-wide events are not sent.
    explicit AppEventerDemo(IEvent* owner);
    ~AppEventerDemo() override;

    void registerClassNames() override;
    const char* getClassName() const override { return "AppEventerDemo"; }
    // The default handling first, then the keyed handler of the event's name.
    void onEventStart(XelEngine::sEvent* event) override;
    void onEventEnd(XelEngine::sEvent* event) override;

    const std::unordered_map<std::uint32_t, Handler>& startFuncs() const { return _startFuncs; }
    const std::unordered_map<std::uint32_t, Handler>& endFuncs() const { return _endFuncs; }

    // The names sent per index; built once for the process. Any thread.
    static const std::array<CHashWrap, 21>& emotionNames();
    static const std::array<CHashWrap, 3>& weaponDisplayNames();
    static const std::array<CHashWrap, 3>& screenFadeNames();

protected:
    // Keys a handler under the event name; a name keyed already keeps its first handler.
    void addStartHandler(const char* name, Handler handler);
    void addEndHandler(const char* name, Handler handler);

    void _startEffect_OneShot(const XelEngine::sEvent& event) override;
    void _startEffect_Loop(const XelEngine::sEvent& event) override;
    void _startSE_Loop(const XelEngine::sEvent& event) override;
    void _startVoice(const XelEngine::sEvent& event) override;
    void _endSE_Loop(const XelEngine::sEvent& event) override;

private:
    void addStart(const char* name, void (AppEventerDemo::*handler)(const XelEngine::sEvent&));
    void addEnd(const char* name, void (AppEventerDemo::*handler)(const XelEngine::sEvent&));
    // Sends on the owner's hub; nothing without an owner.
    void sendOwner(const CHashWrap& name, void* data);
    // The actor the game handed over under the event's "cast", null for none.
    TPawn* castPawn(const XelEngine::sEvent& event);
    // The character of the named cast, null when the cast is none or no character.
    CCharacterComponent* castCharacter(const std::string& name);
    void startEffect2D(const XelEngine::sEvent& event, bool loop);

    void _startEffect2D_Oneshot(const XelEngine::sEvent& event);
    void _startEffect2D_Loop(const XelEngine::sEvent& event);
    void _startBerserk(const XelEngine::sEvent& event);
    void _startBarrierUpdate(const XelEngine::sEvent& event);
    void _startChangeWeapon(const XelEngine::sEvent& event);
    void _startFacialUpdate(const XelEngine::sEvent& event);
    void _startPostEffectUpdate(const XelEngine::sEvent& event);
    void _startDispIllust(const XelEngine::sEvent& event);
    void _startplayBGM(const XelEngine::sEvent& event);
    void _startDispCastParts(const XelEngine::sEvent& event);
    void _startDispWeapon(const XelEngine::sEvent& event);
    void _startDispExModel(const XelEngine::sEvent& event);
    void _startScreenFade(const XelEngine::sEvent& event);
    void _startPhysicsNormalize(const XelEngine::sEvent& event);
    void _startRenderSkinTexture(const XelEngine::sEvent& event);
    void _startSendEvent(const XelEngine::sEvent& event);
    void _endEffect2D_Loop(const XelEngine::sEvent& event);

    IEvent* _owner;
    std::unordered_map<std::uint32_t, Handler> _startFuncs;
    std::unordered_map<std::uint32_t, Handler> _endFuncs;
};
