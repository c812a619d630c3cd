#pragma once

#include "Game/Pawn/PawnCache.h"
#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Game/Presentation/EffectComponent.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Component/Base/WeakComponentRef.h"

#include <array>
#include <cstdint>

class CFieldDecalComponent;

// Waits until the watched component's active flag equals the wanted state, then posts the event to
// its parent task and finishes. A component that has gone counts as inactive. Update thread.
class TWaitActiveState : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    TWaitActiveState(XelEngine::Component::ComponentBase* component, std::uint8_t wanted, std::int32_t event);
    std::int32_t first() override { return update(); }
    std::int32_t update() override;

private:
    XelEngine::WeakComponentRef _component;
    std::uint8_t _wanted;
    std::int32_t _event;
};

// Plays one effect and ends once it has started and stopped; with keep-alive it stays (idle) until a
// "Finish" naming it stops the effect. The part owns the effect object. Update thread.
class TEffect : public TPawnComponent {
public:
    TEffect(CEvent* pawnHub, const CStringHash& name, const CEffectSetting& setting, std::uint32_t value);

    std::int32_t first() override;
    // 0: wait for the start; 1: wait for the stop; 2: end; anything else idles.
    std::int32_t event(std::int32_t argument) override;

    XelEngine::EffectObject* GetEffect() const;

    std::uint8_t keepAlive = 0;
};

// The marker hung under a playing sound: cleared when the sound has ended.
class CSoundEndComponent : public XelEngine::Component::ComponentBase {
public:
    static constexpr const char* kClassName = "CSoundEndComponent";
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    std::uint8_t playing = 1;
};

// The end listener of the sound parts' sounds (one shared instance). Update thread.
class CSoundEnd : public XelEngine::Component::IAudioEndListener {
public:
    // False (keep the sound component) when it cleared a marker, true otherwise.
    bool onAudioEnd(XelEngine::Component::AudioPlay* component) override;
    // Clears the playing byte of every marker in the component's subtree; true when it found any.
    static bool ClearPlaying(XelEngine::Component::ComponentBase* component);
    static CSoundEnd& Shared();
};

// Plays one sound (positional when its binding hangs it under another part) and ends when it has
// stopped or on a "Finish" naming it. "sys_touch_statue" plays only once at a time: a second part for it
// plays nothing and ends. Update thread.
class TSound : public TPawnComponent {
public:
    TSound(CEvent* pawnHub, const CStringHash& name, const CSoundSetting& setting);

    std::int32_t first() override;
    std::int32_t update() override;
    std::int32_t event(std::int32_t argument) override;

    const CSoundSetting& GetSetting() const { return _setting; }
    bool IsFinished() const { return _finished != 0; }
    // The marker under the sound; null without a sound or once it has gone.
    CSoundEndComponent* GetMarker() const;

private:
    CSoundSetting _setting;
    XelEngine::WeakComponentRef _marker;
    std::uint8_t _finished = 0;
};

// The decal of a decal setting: a random white blood decal, or the setting's texture from the
// "effect_texture" pack of the cache; coloured 0, 0, 0, 0. Null when there is no texture or the blood
// decal renderer has no room (or does not exist).
CFieldDecalComponent* MakeDecal(const CDecalSetting& setting, CCacheResource* cache);

// Places a decal and ends at its first update, leaving the decal to the world: coloured, switched on,
// detached, and fading by its own lifetime when it has one. Update thread.
class TDecal : public TPawnComponent {
public:
    TDecal(CEvent* pawnHub, const CStringHash& name, const CDecalSetting& setting,
           CFieldDecalComponent* decal);
    ~TDecal() override;

    std::int32_t first() override { return Running; }
    std::int32_t update() override { return Finished; }

    CFieldDecalComponent* GetDecal() const { return _decal; }

private:
    CHashWrap _textureName;
    std::array<float, 4> _colour;
    std::uint8_t _white;
    float _lifeTime;
    std::uint8_t _random;
    CFieldDecalComponent* _decal;
};

// An enemy's aura kind (0 none, 1 red-black, 2 blue, 3 fire): set once by its start event, ended on
// "Dead", after which the killing hit reports the defeat of a red-black or blue aura enemy to its
// attacker. Update thread.
class TAura : public TPawnChild {
public:
    TAura(CEvent* pawnHub, const CStringHash& name, const CAuraSetting& setting);
    std::int32_t first() override { return Idle; }

    std::int32_t GetKind() const { return _kind; }

private:
    void startAura(std::int32_t kind);
    void onDead();

    std::int32_t _kind = 0;
    CStringHash _text;
    float _first;
    float _meleeScale;
    float _defenseScale;
};

// The part factories of the build table.
TEffect* CreateEffectPart(TPawn* pawn, const CStringHash& name, const CEffectSetting& setting,
                          std::uint32_t materialId);
