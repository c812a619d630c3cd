#include "Runtime/Private/Obj/Component/Action/ActCombo.h"

#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Resource/DataPack.h"

namespace XelEngine::Component::Action {

void ActCombo::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("ActCombo");
}

void ActCombo::registComboTable(const std::uint8_t* block) {
    _packages.push_back(block);
}

namespace {

void retire(ComponentBase* component) {
    component->setActive(false);
    getComponentManager()->deleteComponent(component);
}

} // namespace

void installDataPackHooks() {
    DataPack::EngineHooks hooks;
    hooks.createActManager = [] { return createComponent<ActManager>(true); };
    hooks.registActData = [](ActManager* manager, const std::uint8_t* block, std::uint32_t size) {
        manager->registActData(block, size, 0);
    };
    hooks.createActCombo = [] { return createComponent<ActCombo>(true); };
    hooks.registCombo = [](ActCombo* combo, const std::uint8_t* block) { combo->registComboTable(block); };
    hooks.retireActManager = [](ActManager* manager) { retire(manager); };
    hooks.retireActCombo = [](ActCombo* combo) { retire(combo); };
    DataPack::setEngineHooks(hooks);
}

} // namespace XelEngine::Component::Action
