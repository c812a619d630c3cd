#include "Game/Character/ActionComboComponent.h"

#include "Game/Character/ComboCondition.h"

CActionComboComponent::CActionComboComponent() = default;

CActionComboComponent::~CActionComboComponent() {
    RemoveConditionMonitor();
}

void CActionComboComponent::BindVariable(const char* name, std::int32_t* value) {
    _variables[name].push_back({1, value});
}

void CActionComboComponent::UnbindVariable(const char* name) {
    _variables.erase(name);
}

const std::vector<CActionComboComponent::Binding>*
CActionComboComponent::FindVariable(const char* name) const {
    const auto it = _variables.find(name);
    return it != _variables.end() ? &it->second : nullptr;
}

CConditionMonitorComponent*
CActionComboComponent::CreateConditionMonitor(XelEngine::Component::InputPadBase* pad) {
    RemoveConditionMonitor();
    _monitor = std::make_unique<CConditionMonitorComponent>(*this, pad);
    return _monitor.get();
}

void CActionComboComponent::RemoveConditionMonitor() {
    if (_monitor == nullptr) {
        return;
    }
    for (const CComboCondition* condition : ComboConditionTable) {
        UnbindVariable(condition->GetName());
    }
    _monitor.reset();
}
