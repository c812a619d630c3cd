#pragma once

#include "Game/Pawn/PawnChild.h"
#include "Game/Presentation/FloatAmount.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>

class TPawn;
class TTension;

// A character's berserk ability: the berserk and over-berserk gauges and the one tension state that
// runs as its child, replaced on "StartHigh", "StartBerserk" and "StartOverBerserk". Everything else
// reaches it as named events on the pawn's hub. Threads: Update thread.
class TBerserk : public TPawnChild {
public:
    // The pawn script's berserk element; copied into every tension state.
    struct Setting {
        float highGain = 0.01f;
        // Per world frame; negative drains.
        float berserkDrain = -0.01f;
        float berserkMeleeScale = 10.0f;
        float berserkDefenseScale = 0.001f;
        float overGain = 0.01f;
        float overDrain = -0.01f;
        float overMeleeScale = 10.0f;
        float overDefenseScale = 0.001f;
        // The health gauge over-berserk drains; none when its hash is 0.
        CStringHash healthName;
        float healthDrain = -0.01f;
    };

    TBerserk(CEvent* pawnHub, const CStringHash& name, const Setting& setting);

    // Idles and waits when a start event already posted its switch, else starts in high tension.
    std::int32_t first() override;
    // The switch: 0 high tension, 1 berserk, 2 over-berserk; other numbers are ignored.
    std::int32_t event(std::int32_t state) override;

    const CFloatAmount& GetBerserkGauge() const { return berserkGauge; }
    const CFloatAmount& GetOverBerserkGauge() const { return overBerserkGauge; }
    TTension* GetCurrentState() const { return currentState; }
    float GetGaugeRate() const { return gaugeRate; }

    CHashWrap berserkModeEvent{"StartOverBerserk"};
    CFloatAmount berserkGauge;
    CFloatAmount overBerserkGauge;
    Setting setting;
    TTension* currentState = nullptr;
    float gaugeRate = 1.0f;
    float lastBerserkRatio = 0.0f;
    std::uint8_t wasBerserk = 0;
    std::uint8_t wasOverBerserk = 0;
    std::uint8_t keep = 0;
    std::uint8_t switchPending = 0;
    std::uint8_t healthCostEnabled = 1;
    std::uint8_t berserkLocked = 0;
    std::uint8_t overBerserkLocked = 0;
    std::uint8_t friendLocked = 0;
    std::uint8_t transformLocked = 0;
    std::uint8_t berserkMode = 0;

private:
    void bindEvents();
    void requestSwitch(std::int32_t state);
    void tryStart(bool keepState, bool over);
    void applyLocksToState();
    void recomputeGaugeLocks();
    void bandEvents(const CFloatAmount& gauge);
    void startGoddessRecovery();
    void send(const CHashWrap& name, void* data = nullptr);
};

// The argument of "TryAddBerserkGauge": a rate of the maximum and whether a gauge changed.
struct BerserkGaugeRequest {
    float rate = 0.0f;
    std::uint8_t result = 0;
};

// Made when the pawn receives "Build" with its berserk element; the last child of the pawn.
TBerserk* BuildBerserk(TPawn* pawn, CStringHash name, TBerserk::Setting setting);
