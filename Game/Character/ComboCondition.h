#pragma once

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
    virtual void Evaluate(const CActionComboComponent& combo, const XelEngine::Component::InputPadBase& pad,
                          std::int32_t* out) const = 0;

    const char* GetName() const { return _name; }

private:
    const char* _name;
};

// 1 when the pad's pressed-button word has any bit of the mask.
class CPressCondition final : public CComboCondition {
public:
    constexpr CPressCondition(const char* name, std::int32_t mask) : CComboCondition(name), _mask(mask) {}
    void Evaluate(const CActionComboComponent& combo, const XelEngine::Component::InputPadBase& pad,
                  std::int32_t* out) const override;

private:
    std::int32_t _mask;
};

// Kind 1 tests the first stick-snap timer, kind 2 the second: 1 for 0 < timer <= 6.0.
class CSnapCondition final : public CComboCondition {
public:
    constexpr CSnapCondition(const char* name, std::int32_t kind) : CComboCondition(name), _kind(kind) {}
    void Evaluate(const CActionComboComponent& combo, const XelEngine::Component::InputPadBase& pad,
                  std::int32_t* out) const override;

private:
    std::int32_t _kind;
};

#define COMBO_STATE_CONDITION(ClassName)                                                                     \
    class ClassName final : public CComboCondition {                                                         \
    public:                                                                                                  \
        using CComboCondition::CComboCondition;                                                              \
        void Evaluate(const CActionComboComponent& combo, const XelEngine::Component::InputPadBase& pad,     \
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

// Least form: the monitor's value slots and its use of the table; as a component it comes with the
// character's combo actions.
class CConditionMonitorComponent {
public:
    // Sets the values to 0 and binds each condition's name to its slot.
    CConditionMonitorComponent(CActionComboComponent& combo, XelEngine::Component::InputPadBase* pad);
    // Evaluates every condition in table order. Threads: Update thread.
    void Update();

    const std::array<std::int32_t, kComboConditionCount>& Values() const { return _values; }

private:
    CActionComboComponent& _combo;
    XelEngine::Component::InputPadBase* _pad;
    std::array<std::int32_t, kComboConditionCount> _values{};
};
