#pragma once

#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Game/Presentation/FloatAmount.h"
#include "Xellib/Source/System/Event.h"

#include <cstdint>

// One named gauge of a pawn (its life, a shield, a part of a boss): it takes melee damage, heals,
// keeps a regain level that a friend standing by brings lost health back to, follows the level part
// for its maximum, lets a recovery gem cancel a lethal hit and empties when the breakable body parts
// are destroyed. Every change goes out through the gauge's events. Threads: Update thread.
class THealth : public TPawnChild {
public:
    // Needs the start settings' "Root" text "HPName"; without it throws
    // "invalid unordered_map<K, T> key".
    THealth(CEvent* pawnHub, const CHealthSetting& setting);
    ~THealth() override;

    // Idles: the part only answers events.
    std::int32_t first() override { return 3; }

    const CFloatAmount& GetGauge() const { return _gauge; }
    float GetRegainLevel() const { return _regainLevel; }
    bool IsLocked() const { return _locked != 0; }

private:
    void bindEvents(bool hpGauge);
    void bindBreaks();
    void bindRegain();
    void hitDamage(const struct AttackInfo& hit);
    void maximumFromLevel(const class TLevel& level);
    void startRegainTimer();
    void regainTick();
    void setLockBits();
    bool change(float value) { return _gauge.Set(value, false, true); }

    CHealthSetting _setting;
    CFloatAmount _gauge;
    CEvent _ownEvent;
    float _lastValue = 0.0f;
    float _regainLevel = 0.0f;
    std::uint8_t _neckIntact = 1;
    std::uint8_t _leftArmIntact = 1;
    std::uint8_t _rightArmIntact = 1;
    std::uint8_t _locked = 0;
    std::uint8_t _lockRequested = 0;
    std::uint8_t _friend = 0;
    std::uint8_t _sleeping = 0;
};

// The argument of "TryHeal".
struct TryHealRequest {
    float amount = 0.0f;
    std::uint8_t done = 0;
};

// Attaches the health part; the setting carries the part's name.
THealth* CreateHealthPart(TPawn* pawn, const CHealthSetting& setting);
void BuildHealth(TPawn* pawn, CHealthSetting setting);
