#include "Game/Character/ActionComboComponent.h"

#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/ComboCondition.h"
#include "Game/Pawn/Level.h"
#include "Game/Pawn/WeaponGroupe.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Resource/StringListMap.h"

#include <string>
#include <vector>

namespace {

using XelEngine::Component::ComponentBase;
using XelEngine::Component::InputPadBase;

// 0 for a sharp weapon, 100 for a fully degraded one.
std::int32_t degradationOf(const WeaponEntry& weapon) {
    return static_cast<std::int32_t>((1.0f - weapon.sharpness.Rate()) * 100.0f);
}

} // namespace

CActionComboComponent::CActionComboComponent(IEvent* owner) : CEventComponent(owner, CStringHash()) {
    _selecter.Setup(GetActionSelecterScript());
    data().entryQueued = &CActionComboComponent::OnInputAccepted;
    data().entryQueuedUser = static_cast<ComponentBase*>(this);
    bindEvents();
}

CActionComboComponent::~CActionComboComponent() {
    // The monitor binds its slots into this combo: it goes first.
    DestroyConditionMonitor();
    data().entryQueued = nullptr;
    data().entryQueuedUser = nullptr;
}

void CActionComboComponent::registerClassNames() {
    ActCombo::registerClassNames();
    registerClassName("CActionComboComponent");
}

template <typename F> void CActionComboComponent::bind(const char* name, F handler) {
    Bind(name, [this, handler](void* data) {
        handler(data);
        return false;
    });
}

void CActionComboComponent::send(const char* name) {
    if (IEvent* hub = Hub()) {
        hub->Send(name, nullptr);
    }
}

void CActionComboComponent::bindEvents() {
    const std::pair<const char*, std::pair<const char*, const char*>> situations[] = {
        {"StartGround", {"Location", "Ground"}},      {"StartAir", {"Location", "Air"}},
        {"OnAirJump", {"Location", "AirJump"}},       {"StartHigh", {"Tension", "High"}},
        {"StartBerserk", {"Tension", "High"}},        {"StartOverBerserk", {"Tension", "Berserk"}},
        {"EndPowerUpSubWeapon", {"Tension", "High"}}, {"StartPowerUpSubWeapon", {"Tension", "Berserk"}},
        {"StartMainWeapon", {"Weapon", "Main"}},      {"StartSubWeapon", {"Weapon", "Sub"}},
    };
    for (const auto& [event, setting] : situations) {
        const CHashWrap name(setting.first);
        const CHashWrap value(setting.second);
        bind(event, [this, name, value](void*) { SelectComboTable(name, value); });
    }
    for (const char* event : {"OnNeutral", "OnMove", "OnDash", "OnDamage", "OnEcstasy"}) {
        bind(event, [this](void*) { EndCombo(); });
    }
    bind("StartPlayerControl", [this](void* pad) {
        data().setPad(static_cast<InputPadBase*>(pad));
        CreateConditionMonitor();
    });
    for (const char* event : {"StartAIControl", "EndControl"}) {
        bind(event, [this](void*) {
            data().setPad(nullptr);
            DestroyConditionMonitor();
        });
    }
    bind("OrderMove", [this](void* record) {
        if (record != nullptr) {
            _orderMove = *static_cast<const OrderMoveRecord*>(record);
        }
    });
    bind("StartCool", [this](void*) { _cool = 1; });
    bind("EndCool", [this](void*) { _cool = 0; });
    bind("StartCoolCondition", [this](void*) { _coolCondition = 1; });
    bind("EndCoolCondition", [this](void*) { _coolCondition = 0; });
    bind("UpdateLevel", [this](void* part) {
        const CLevelGroup* entry =
            part != nullptr ? static_cast<const TLevel*>(part)->GetLevelEntry() : nullptr;
        if (entry != nullptr) {
            _level = entry->index;
        }
    });
    bind("UpdateWeaponSharpness", [this](void* weapon) {
        if (weapon == nullptr) {
            return;
        }
        const auto& entry = *static_cast<const WeaponEntry*>(weapon);
        (entry.isMain != 0 ? _mainWeaponDegradation : _subWeaponDegradation) = degradationOf(entry);
    });
    bind("OnDash", [this](void*) { _dash = 1; });
    bind("OffDash", [this](void*) { _dash = 0; });
    bind("L1Reload", [this](void*) {
        _l1Reload = 1;
        _r1Reload = 0;
    });
    bind("R1Reload", [this](void*) {
        _l1Reload = 0;
        _r1Reload = 1;
    });
}

bool CActionComboComponent::SelectComboTable(const CHashWrap& name, const CHashWrap& value) {
    _selecter.SetParam(name, value);
    EndCombo();
    data().selectedTables.clear();
    refreshCandidates();
    if (const StringListTable* selection = _selecter.GetSelection()) {
        const auto found = selection->find(CHashWrap("Combo"));
        if (found != selection->end() && !found->second.empty() && found->second[0] != nullptr) {
            selectTable(found->second[0]);
        }
    }
    return false;
}

void CActionComboComponent::EndCombo() {
    XelEngine::Component::Action::ComboData& combo = data();
    combo.pending.clear();
    combo.posted.clear();
    combo.currentEntry = nullptr;
    combo.currentTable = nullptr;
    refreshCandidates();
    if (_comboRunning != 0) {
        _comboRunning = 0;
        send("EndCombo");
    }
}

void CActionComboComponent::OnComboEntrySelected(ComboEntry* entry) {
    if (entry == nullptr) {
        return;
    }
    setCurrentEntry(entry);
    if (_comboRunning == 0) {
        _comboRunning = 1;
        send("StartCombo");
    } else {
        send("ChainCombo");
    }
    // A follower held back only by the cool condition still counts: the combo is not at its end.
    static const std::vector<std::string> kIgnored = {"Cool"};
    if (filterCandidates(&kIgnored).empty()) {
        send("LeachLastCombo");
        if (_cool != 0 && entry->inputText == "Pad_R_Left") {
            send("LeachCoolPerfectLastCombo");
        }
    }
}

void CActionComboComponent::update(float step) {
    ActCombo::update(step);
    _snapUpTime = _orderMove.directionClass == 1 ? _snapUpTime + step : 0.0f;
    _snapDownTime = _orderMove.directionClass == 2 ? _snapDownTime + step : 0.0f;
}

void CActionComboComponent::CreateConditionMonitor() {
    DestroyConditionMonitor();
    _monitor = XelEngine::createComponent<CConditionMonitorComponent>(true, this, data().getPad());
    attachChild(_monitor);
}

void CActionComboComponent::DestroyConditionMonitor() {
    if (_monitor == nullptr) {
        return;
    }
    for (const CComboCondition* condition : ComboConditionTable) {
        removeBinding(condition->GetName());
    }
    CConditionMonitorComponent* monitor = _monitor;
    _monitor = nullptr;
    monitor->setActive(false);
    if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
        manager->deleteComponent(monitor);
    } else {
        delete monitor;
    }
}

void CActionComboComponent::OnInputAccepted(void* component, std::int32_t, ComboEntry) {
    auto* self = dynamic_cast<CActionComboComponent*>(static_cast<ComponentBase*>(component));
    if (self != nullptr) {
        self->send("InputAction");
    }
}
