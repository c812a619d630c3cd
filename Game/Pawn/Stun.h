#pragma once

#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Game/Presentation/FloatAmount.h"

#include <cstdint>

class CEventHandle;
struct AttackInfo;
class TLevel;

// Decides when a pawn staggers and when it is stunned, through three gauges: balance (empty: broken,
// the pawn flinches and hits wear the stun faster until the balance comes back), stun (empty: stunned
// for a set time with a scaled defence) and stun repair (how long the stun has lasted).
// Threads: Update thread.
class TStun : public TPawnChild {
public:
    TStun(CEvent* pawnHub, const CStringHash& name, const CStunSetting& setting);

    // Idles: the part only answers events and its own posted events.
    std::int32_t first() override { return 3; }
    // 0 starts the balance timers, 1 the stun timer, 2 refreshes the stun-repair gauge.
    std::int32_t event(std::int32_t argument) override;

    const CFloatAmount& GetBalance() const { return _balance; }
    const CFloatAmount& GetStun() const { return _stun; }
    const CFloatAmount& GetStunRepair() const { return _stunRepair; }
    bool IsBroken() const { return _broken != 0; }
    bool IsStunned() const { return _stunned != 0; }

private:
    void bindEvents();
    void wear(const AttackInfo& hit);
    void maximaFromLevel(const TLevel& level);
    void breakBalance();
    void recover();
    void stun();
    void endStun();
    // Each post runs on its own at the next update, so two posted in one frame are both kept.
    void post(std::int32_t event);

    CStunSetting _setting;
    CFloatAmount _balance;
    CFloatAmount _stun;
    CFloatAmount _stunRepair;
    CEventHandle* _defenceHandler = nullptr;
    float _breakFactor = 0.0f;
    float _recoverElapsed = 0.0f;
    float _restElapsed = 0.0f;
    float _stunElapsed = 0.0f;
    std::uint8_t _broken = 0;
    std::uint8_t _stunned = 0;
    std::uint8_t _dead = 0;
    // Whether a stun-repair refresh chain is running, so a stun starts at most one.
    std::uint8_t _repairRunning = 0;
};

void BuildStun(TPawn* pawn, CStringHash name, CStunSetting setting);
