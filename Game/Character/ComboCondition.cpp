/*
 * Computes the combo's input and state variables anew each frame. One constant object per variable
 * reads the pad or the combo component and writes an integer, and a table fixes their order. The
 * monitor registers its value slots with the combo under the variables' names when constructed,
 * then refreshes them in update through the same table, so slot i belongs to table entry i
 * throughout. Losing the pad affects only the button variables, since the others read the combo
 * alone.
 */
#include "Game/Character/ComboCondition.h"

#include "Game/Character/ActionComboComponent.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"

namespace {

const CPressCondition g_pressLUp("PressLUp", 0x0001);
const CPressCondition g_pressLDown("PressLDown", 0x0004);
const CPressCondition g_pressLLeft("PressLLeft", 0x0008);
const CPressCondition g_pressLRight("PressLRight", 0x0002);
const CPressCondition g_pressL1("PressL1", 0x0200);
const CPressCondition g_pressL2("PressL2", 0x0800);
const CPressCondition g_pressL3("PressL3", 0x2000);
const CPressCondition g_pressRUp("PressRUp", 0x0020);
const CPressCondition g_pressRDown("PressRDown", 0x0080);
const CPressCondition g_pressRLeft("PressRLeft", 0x0040);
const CPressCondition g_pressRRight("PressRRight", 0x0010);
const CPressCondition g_pressR1("PressR1", 0x0100);
const CPressCondition g_pressR2("PressR2", 0x0400);
const CPressCondition g_pressR3("PressR3", 0x1000);
// The kinds must match the branches in CSnapCondition::Evaluate; a value other than 1 or 2 would
// give a variable that stays 0.
const CSnapCondition g_snapL3Up("SnapL3Up", 1);
const CSnapCondition g_snapL3Down("SnapL3Down", 2);
const CCoolCondition g_cool("Cool");
const CLevelCondition g_level("Level");
const CMainCondition g_mainBlood("MainBlood");
const CSubCondition g_subBlood("SubBlood");
const CDashCondition g_dash("Dash");
const CL1ReloadCondition g_l1Reload("L1Reload");
const CR1ReloadCondition g_r1Reload("R1Reload");

// Zero is excluded and 6 is included: a timer of 0 gives false, 0.5 and 6.0 give true, 6.5 gives
// false.
bool snapInWindow(float timer) {
    return timer > 0.0f && timer <= 6.0f;
}

} // namespace

// There must be exactly kComboConditionCount entries. A missing one would leave a null pointer at
// the end, which the monitor's loops dereference.
const std::array<const CComboCondition*, kComboConditionCount> ComboConditionTable = {
    &g_pressLUp,  &g_pressLDown, &g_pressLLeft, &g_pressLRight, &g_pressL1,     &g_pressL2,
    &g_pressL3,   &g_pressRUp,   &g_pressRDown, &g_pressRLeft,  &g_pressRRight, &g_pressR1,
    &g_pressR2,   &g_pressR3,    &g_snapL3Up,   &g_snapL3Down,  &g_cool,        &g_level,
    &g_mainBlood, &g_subBlood,   &g_dash,       &g_l1Reload,    &g_r1Reload,
};

// The pad test runs first, so a null pad gives 0 without being read. With mask 0x0200, a held word
// of 0x0201 leaves 0x0200 and gives 1, while 0x0001 gives 0.
void CPressCondition::Evaluate(const CActionComboComponent&, const XelEngine::Component::InputPadBase* pad,
                               std::int32_t* out) const {
    *out = pad != nullptr && (pad->getPress() & static_cast<std::uint32_t>(_mask)) != 0 ? 1 : 0;
}

void CSnapCondition::Evaluate(const CActionComboComponent& combo, const XelEngine::Component::InputPadBase*,
                              std::int32_t* out) const {
    if (_kind == 1) {
        *out = snapInWindow(combo.GetSnapUpTime()) ? 1 : 0;
    } else if (_kind == 2) {
        *out = snapInWindow(combo.GetSnapDownTime()) ? 1 : 0;
    } else {
        *out = 0;
    }
}

void CCoolCondition::Evaluate(const CActionComboComponent& combo, const XelEngine::Component::InputPadBase*,
                              std::int32_t* out) const {
    *out = combo.GetCoolCondition() != 0 ? 1 : 0;
}

// Passes the number through, as the main and sub weapon variables do, where the other variables
// are reduced to 0 or 1.
void CLevelCondition::Evaluate(const CActionComboComponent& combo, const XelEngine::Component::InputPadBase*,
                               std::int32_t* out) const {
    *out = combo.GetLevel();
}

void CMainCondition::Evaluate(const CActionComboComponent& combo, const XelEngine::Component::InputPadBase*,
                              std::int32_t* out) const {
    *out = combo.GetMainWeaponDegradation();
}

void CSubCondition::Evaluate(const CActionComboComponent& combo, const XelEngine::Component::InputPadBase*,
                             std::int32_t* out) const {
    *out = combo.GetSubWeaponDegradation();
}

void CDashCondition::Evaluate(const CActionComboComponent& combo, const XelEngine::Component::InputPadBase*,
                              std::int32_t* out) const {
    *out = combo.GetDash() != 0 ? 1 : 0;
}

void CL1ReloadCondition::Evaluate(const CActionComboComponent& combo,
                                  const XelEngine::Component::InputPadBase*, std::int32_t* out) const {
    *out = combo.GetL1Reload() != 0 ? 1 : 0;
}

void CR1ReloadCondition::Evaluate(const CActionComboComponent& combo,
                                  const XelEngine::Component::InputPadBase*, std::int32_t* out) const {
    *out = combo.GetR1Reload() != 0 ? 1 : 0;
}

CConditionMonitorComponent::CConditionMonitorComponent(CActionComboComponent* combo,
                                                       XelEngine::Component::InputPadBase* pad)
    : _combo(combo),
      _pad(pad != nullptr ? XelEngine::makeWeakComponent(pad) : XelEngine::WeakComponentRef()) {
    for (std::size_t i = 0; i < kComboConditionCount; ++i) {
        _values[i] = 0;
        // The combo is handed the slot's address, so the slot is zeroed first and the monitor must
        // stay at one place in memory while registered.
        combo->addBinding(ComboConditionTable[i]->GetName(), &_values[i]);
    }
}

void CConditionMonitorComponent::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("CConditionMonitorComponent");
}

void CConditionMonitorComponent::update(float step) {
    ComponentBase::update(step);
    // The weak reference is resolved anew each frame; dynamic_cast passes a null on, and the press
    // conditions then write 0.
    const auto* pad =
        dynamic_cast<const XelEngine::Component::InputPadBase*>(XelEngine::getWeakComponent(_pad));
    for (std::size_t i = 0; i < kComboConditionCount; ++i) {
        ComboConditionTable[i]->Evaluate(*_combo, pad, &_values[i]);
    }
}
