/*
 * Adds a combo component to the action object during set-up and, whenever the tree changes, gives
 * it the first input pad found if it has none yet.
 */
#include "Runtime/Private/Obj/ActionComboObject.h"

#include "Runtime/Private/Obj/Component/Action/ActCombo.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

namespace XelEngine {

Component::Action::ActCombo* CreateActComboComponent() {
    return createComponent<Component::Action::ActCombo>(true);
}

void ActionComboObject::onInitialize() {
    ActionGameObject::onInitialize();
    createCombo(&_combo);
    // createCombo is virtual, so an override may leave the slot null; there is then nothing to
    // attach.
    if (_combo != nullptr) {
        attachChild(_combo);
    }
}

void ActionComboObject::onTreeChanged() {
    ActionGameObject::onTreeChanged();
    // A pad that is already linked stays, even when a later tree change brings in others.
    if (_combo == nullptr || _combo->data().getPad() != nullptr) {
        return;
    }
    const std::vector<Component::InputPadBase*> pads =
        collectComponents<Component::InputPadBase>("InputPadBase");
    if (!pads.empty()) {
        _combo->data().setPad(pads.front());
    }
}

void ActionComboObject::createCombo(Component::Action::ActCombo** out) {
    if (out != nullptr && *out == nullptr) {
        *out = CreateActComboComponent();
    }
}

} // namespace XelEngine
