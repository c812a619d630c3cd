#pragma once

#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Game/Presentation/FloatAmount.h"

#include <cstdint>

// The player character's ecstasy gauge: it rises with hits, perfect dodges and berserk, drains over
// time, holds in cool moments and, once full, is kept full for a while (each hit or dodge restarts
// that period) before it drains again. Threads: Update thread.
class TEcstasy : public TPawnChild {
public:
    TEcstasy(CEvent* pawnHub, const CStringHash& name, const CEcstasySetting& setting);

    std::int32_t first() override { return update(); }
    // Moves the gauge by the world step times the rate; keeps running.
    std::int32_t update() override;
    // 0 starts the keep timer; anything else is ignored.
    std::int32_t event(std::int32_t argument) override;

    const CFloatAmount& GetGauge() const { return _gauge; }
    float GetRate() const { return _rate; }
    bool IsKeeping() const { return _keeping != 0; }

private:
    void bindEvents();
    void recompute();
    void endKeep();
    void add(float amount) { _gauge.Set(_gauge.value + amount, false, true); }

    CFloatAmount _gauge;
    CEcstasySetting _setting;
    float _rate = 0.0f;
    float _direction = 1.0f;
    float _keepElapsed = 0.0f;
    std::uint8_t _cool = 0;
    std::uint8_t _berserk = 0;
    std::uint8_t _keeping = 0;
};

void BuildEcstasy(TPawn* pawn, CStringHash name, CEcstasySetting setting);
