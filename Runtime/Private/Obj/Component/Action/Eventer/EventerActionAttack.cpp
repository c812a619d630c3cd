// Attack events of the default action handler set.

#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

namespace XelEngine::Component::Action::Eventer {

GameObject* EventerActionDefault::_startAttack_Melee(const sEvent&) {
    return nullptr;
}
void EventerActionDefault::_endAttack_Melee(const sEvent& event) {
    removeActiveEvent(findActiveEvent(event));
}
void EventerActionDefault::_startAttack_Bullet(const sEvent&) {}

void EventerActionDefault::disposeLinkedObject(std::uint32_t, ComponentBase* object) {
    if (object != nullptr) {
        getComponentManager()->deleteComponent(object);
    }
}

} // namespace XelEngine::Component::Action::Eventer
