#pragma once

#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>

class TInstantBuff;
class TPawn;

// The argument of "StartContinuousBuff": a ring buff's kind (as the ring buff document numbers them) and
// its value.
struct ContinuousBuffRequest {
    std::int32_t kind = 0;
    float value = 0.0f;
};

// The ring buffs of a character: one child per running buff. Idles; only its children run.
// Threads: Update thread.
class TContinuousBuff : public CTask {
public:
    explicit TContinuousBuff(CEvent* hub) : hub(hub) {}
    std::int32_t first() override { return Idle; }

    CEvent* hub;
    // Regeneration waits while the pawn sleeps; a pawn starts asleep.
    std::uint8_t asleep = 1;
};

// One running ring buff; its handlers sit on the pawn's hub through its own event object.
class TContinuousBuffBase : public CTask {
public:
    TContinuousBuffBase(CEvent* hub, std::int32_t kind, float value);

    std::int32_t first() override { return Idle; }

    std::int32_t kind = -1;
    float value = 0.0f;

protected:
    void send(const CHashWrap& name, void* data);

    CEvent* _hub;
    CEventDeleter _event;
};

// A ring buff that changes a setting of the character (sent 0.1 s after its start and set back to 1.0 when
// it ends) or answers a blend query.
class TPowerUp : public TContinuousBuffBase {
public:
    TPowerUp(CEvent* hub, std::int32_t kind, float value);
    ~TPowerUp() override;

    // The delayed set's expiry: sends the event with the value and remembers it for the end.
    void Apply();
    // The "Health" buff's expiry: the maximum health becomes the level's health times the value.
    void ApplyHealth();

    CHashWrap appliedEvent;
    std::uint8_t applied = 0;

private:
    void delayedSet(const char* event);
    void blend(const char* event);

    CHashWrap _pendingEvent;
};

// A ring buff that restores a share of the health ("Regen") or ecstasy ("EcsRegen") gauge every period of
// world time, while the pawn is alive and awake.
class TRegen : public TContinuousBuffBase {
public:
    TRegen(CEvent* hub, std::int32_t kind, float value, float period, const TContinuousBuff* container);

    void Tick();

    std::uint8_t dead = 0;

private:
    const TContinuousBuff* _container;
    CEventDeleter _lifeEvent;
};

// A character's buffs: the item buffs and the ring buffs, reached through events on the pawn's hub.
// Idles; only its children run. Threads: Update thread.
class TBuff : public CTask {
public:
    explicit TBuff(CEvent* hub);

    std::int32_t first() override { return Idle; }

    TInstantBuff* GetInstantBuff() const { return _instant; }
    TContinuousBuff* GetContinuousBuff() const { return _continuous; }
    bool IsAttached() const { return _attached != 0; }

    // Starts one ring buff as the last child of the ring buff container.
    void StartContinuous(std::int32_t kind, float value);
    // Ends every ring buff.
    void EndContinuous();

private:
    CEvent* _hub;
    CEventDeleter _event;
    TInstantBuff* _instant;
    TContinuousBuff* _continuous;
    std::uint8_t _attached = 0;
};

// The health gauge named by the start settings' "HPName" at the pawn's current level, from its level
// table (fallback when the table has no such gauge); false when the pawn has no level table.
bool LevelHealth(CEvent* hub, float fallback, float& health);

// The buff part every character pawn carries, as the pawn's last child.
TBuff* CreateBuffPart(TPawn* pawn);
