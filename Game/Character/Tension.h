#pragma once

#include "Game/Character/Berserk.h"
#include "Game/Presentation/FloatAmount.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <cstdint>

// One tension state under the berserk task: how hits, pick-ups and gauge requests change the gauges,
// which event a full or empty gauge sends, and which state changes a try may ask for. Its handlers
// sit on the pawn's hub through its own event object and go with the state. Threads: Update thread.
class TTension : public CTask {
public:
    TTension(CEvent* hub, const TBerserk::Setting& setting);

    // Each returns true when the flag changed.
    virtual bool SetTransformLock(bool lock);
    virtual bool SetKeep(bool keep);
    virtual bool CanStartHigh() const { return _transformLock == 0; }
    virtual bool CanStartBerserk() const { return _transformLock == 0; }
    virtual bool CanStartOverBerserk() const { return _transformLock == 0; }

    bool IsTransformLocked() const { return _transformLock != 0; }
    bool IsKept() const { return _keep != 0; }

protected:
    // value + amount through the gauge's limits, with its events; true when the value changed.
    static bool gain(CFloatAmount& gauge, float amount) {
        return gauge.Set(gauge.value + amount, false, true);
    }
    // "berserk_up" of the hit's attack event.
    static float berserkUp(void* hitRecord);
    template <typename F> void bind(const char* name, F handler);
    void send(const char* name, void* data = nullptr);

    CEvent* _hub;
    CEventDeleter _event;
    TBerserk::Setting _setting;
    std::uint8_t _transformLock = 0;
    std::uint8_t _keep = 0;
};

// Normal play: hits, rates and red orbs fill the berserk gauge until it sends "StartBerserkAction".
class THighTension : public TTension {
public:
    THighTension(CEvent* hub, const TBerserk::Setting& setting, CFloatAmount* berserkGauge,
                 const float* gaugeRate);

    bool SetTransformLock(bool lock) override;
    bool CanStartHigh() const override { return false; }

private:
    CFloatAmount* _berserkGauge;
    const float* _gaugeRate;
    float _redOrbGain;
};

// The drain of a draining state and its restart; the gauges stay the berserk task's.
class TDrainingTension : public TTension {
public:
    using TTension::TTension;

    // Posts the restart for the next update when keep changed.
    bool SetKeep(bool keep) override;
    std::int32_t first() override;
    // 0 restarts: the children end and, unless kept, a new drain starts.
    std::int32_t event(std::int32_t argument) override;

protected:
    void restart(CFloatAmount* gauge, float speed);
    virtual void restart() = 0;
};

// Berserk: the berserk gauge drains, hits fill the over-berserk gauge; an empty berserk gauge or death
// sends "StartHigh", a full over-berserk gauge "StartOverBerserkAction".
class TBerserkTension : public TDrainingTension {
public:
    TBerserkTension(CEvent* hub, const TBerserk::Setting& setting, CFloatAmount* berserkGauge,
                    CFloatAmount* overBerserkGauge, const float* gaugeRate);

    bool SetTransformLock(bool lock) override;
    bool CanStartBerserk() const override { return false; }

private:
    void restart() override { TDrainingTension::restart(_berserkGauge, _setting.berserkDrain); }
    void shareGain(float amount, std::uint8_t& result);

    CFloatAmount* _berserkGauge;
    CFloatAmount* _overBerserkGauge;
    const float* _gaugeRate;
    float _redOrbRecovery;
};

// Over-berserk: the over-berserk gauge drains and refills from hits while the named health gauge drains;
// an empty gauge, or death after 0.1 s, sends "StartHigh".
class TOverBerserkTension : public TDrainingTension {
public:
    TOverBerserkTension(CEvent* hub, const TBerserk::Setting& setting, CFloatAmount* overBerserkGauge,
                        const float* gaugeRate, bool healthCostEnabled);

    bool SetTransformLock(bool lock) override;
    bool CanStartBerserk() const override { return false; }
    bool CanStartOverBerserk() const override { return false; }

private:
    void restart() override { TDrainingTension::restart(_overBerserkGauge, _setting.overDrain); }

    CFloatAmount* _overBerserkGauge;
    const float* _gaugeRate;
    float _redOrbRecovery;
};

// A float of the start settings' group (its second number); a missing reader, group or key throws
// "invalid unordered_map<K, T> key".
float StartSettingFloat(const char* group, const char* key);
