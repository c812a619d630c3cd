#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Component/Base/WeakComponentRef.h"

#include <array>
#include <cstddef>
#include <cstdint>

class CActionComboComponent;
namespace XelEngine::Component {
class InputPadBase;
}

// A combo variable computed every frame from the pad and the combo state. The instances hold no
// mutable state, so any thread that runs component updates may evaluate them.
class CComboCondition {
public:
    explicit constexpr CComboCondition(const char* name) : _name(name) {}
    virtual ~CComboCondition() = default;
    virtual void Evaluate(const CActionComboComponent& combo, const XelEngine::Component::InputPadBase* pad,
                          std::int32_t* out) const = 0;

    const char* GetName() const { return _name; }

private:
    const char* _name;
};

// 1 when the pad's held-button word has any bit of the mask; 0 without a pad.
class CPressCondition final : public CComboCondition {
public:
    constexpr CPressCondition(const char* name, std::int32_t mask) : CComboCondition(name), _mask(mask) {}
    void Evaluate(const CActionComboComponent& combo, const XelEngine::Component::InputPadBase* pad,
                  std::int32_t* out) const override;

private:
    std::int32_t _mask;
};

// Kind 1 tests the snap-up time, kind 2 the snap-down time: 1 for 0 < time <= 6 frame units.
class CSnapCondition final : public CComboCondition {
public:
    constexpr CSnapCondition(const char* name, std::int32_t kind) : CComboCondition(name), _kind(kind) {}
    void Evaluate(const CActionComboComponent& combo, const XelEngine::Component::InputPadBase* pad,
                  std::int32_t* out) const override;

private:
    std::int32_t _kind;
};

#define COMBO_STATE_CONDITION(ClassName)                                                                     \
    class ClassName final : public CComboCondition {                                                         \
    public:                                                                                                  \
        using CComboCondition::CComboCondition;                                                              \
        void Evaluate(const CActionComboComponent& combo, const XelEngine::Component::InputPadBase* pad,     \
                      std::int32_t* out) const override;                                                     \
    };
COMBO_STATE_CONDITION(CCoolCondition)
COMBO_STATE_CONDITION(CLevelCondition)
COMBO_STATE_CONDITION(CMainCondition)
COMBO_STATE_CONDITION(CSubCondition)
COMBO_STATE_CONDITION(CDashCondition)
COMBO_STATE_CONDITION(CL1ReloadCondition)
COMBO_STATE_CONDITION(CR1ReloadCondition)
#undef COMBO_STATE_CONDITION

inline constexpr std::size_t kComboConditionCount = 23;
// Index = slot of the condition's value in the monitor.
extern const std::array<const CComboCondition*, kComboConditionCount> ComboConditionTable;

// The combo variables of one player-driven character: one slot per condition, registered with the
// combo under the condition's name while the monitor lives, refreshed every frame in table order. A
// child of the combo component, so the combo reads the values of the previous frame. Update thread.
class CConditionMonitorComponent : public CComponentExtension<XelEngine::Component::ComponentBase> {
public:
    // Sets every slot to 0 and registers it with the combo.
    CConditionMonitorComponent(CActionComboComponent* combo, XelEngine::Component::InputPadBase* pad);

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return "CConditionMonitorComponent"; }

    const std::array<std::int32_t, kComboConditionCount>& Values() const { return _values; }

private:
    CActionComboComponent* _combo;
    // Held weakly: a pad destroyed first reads as none.
    XelEngine::WeakComponentRef _pad;
    std::array<std::int32_t, kComboConditionCount> _values{};
};
