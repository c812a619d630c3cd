#pragma once

#include "Game/Presentation/FloatAmount.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <array>
#include <cstdint>

// The argument of "StartInstanceBuff": kind 0 attack, 1 defence, 2 speed, 3 move speed, 4 invincible.
struct InstanceBuffRequest {
    std::int32_t kind = 0;
    float value = 0.0f;
    float reserved = 0.0f;
    float seconds = 0.0f;
    // 1 when a buff started or a running one's time changed.
    std::uint8_t result = 0;
};

// One running item buff: its remaining time in world frames counts down each update; the kind applies its
// effect while it runs and undoes it when destroyed. Threads: Update thread.
class TBuffBase : public CTask {
public:
    // remainingEvent: the event that reports the remaining time on the hub at each change, or none.
    TBuffBase(CEvent* hub, float value, float frames, const char* remainingEvent);

    std::int32_t first() override { return Running; }
    std::int32_t update() override;

    CFloatAmount remaining;
    float value;

protected:
    // Multiplies the blend query's float by the value while the buff runs.
    void bindBlend(const char* event);
    void send(const char* name, void* data = nullptr);

    CEvent* _hub;
    CEventDeleter _event;
};

class TAttackBuff : public TBuffBase {
public:
    TAttackBuff(CEvent* hub, float value, float frames);
};

class TDefenceBuff : public TBuffBase {
public:
    TDefenceBuff(CEvent* hub, float value, float frames);
};

class TSpeedBuff : public TBuffBase {
public:
    TSpeedBuff(CEvent* hub, float value, float frames);
    ~TSpeedBuff() override;
};

class TMoveSpeedBuff : public TBuffBase {
public:
    TMoveSpeedBuff(CEvent* hub, float value, float frames);
    ~TMoveSpeedBuff() override;
};

class TInvincibleBuff : public TBuffBase {
public:
    TInvincibleBuff(CEvent* hub, float value, float frames);
    ~TInvincibleBuff() override;
};

// The item buffs of a character: at most one running buff per kind; a second start refills the time.
// Threads: Update thread.
class TInstantBuff : public CTask {
public:
    static constexpr std::int32_t kKinds = 5;

    explicit TInstantBuff(CEvent* hub) : _hub(hub) {}

    std::int32_t first() override { return Idle; }

    // A kind outside 0..4 throws "invalid array<T, N> subscript". 1 when a buff started or the running
    // one's time changed.
    std::uint8_t Start(std::int32_t kind, float value, float seconds);
    // kind + 1 (1..5) ends that kind, -1 all; any other number throws "invalid array<T, N> subscript".
    void End(std::int32_t kindPlusOne);

    TBuffBase* GetBuff(std::int32_t kind) const { return _slots.at(static_cast<std::size_t>(kind)); }

private:
    CEvent* _hub;
    std::array<TBuffBase*, kKinds> _slots{};
};
