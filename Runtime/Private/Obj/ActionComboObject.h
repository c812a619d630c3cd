#pragma once

#include "Runtime/Private/Obj/ActionGameObject.h"

namespace XelEngine {

namespace Component::Action {
class ActCombo;
}

// A character that fights with combos: owns a combo component and links it to the first virtual pad
// that joins its tree. The game's characters derive from it. Threads: Update thread.
class ActionComboObject : public ActionGameObject {
public:
    ActionComboObject() = default;

    void onInitialize() override;
    void onTreeChanged() override;
    // Creates a combo component when out holds null; otherwise nothing.
    virtual void createCombo(Component::Action::ActCombo** out);

    Component::Action::ActCombo* getCombo() const { return _combo; }

private:
    Component::Action::ActCombo* _combo = nullptr;
};

// A combo component, set up once and deleted with its parent. Update thread.
Component::Action::ActCombo* CreateActComboComponent();

} // namespace XelEngine
