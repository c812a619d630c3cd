// Attack events of the default action handler set.

#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"
#include "Runtime/Private/Obj/Component/Logic/TimeDelete.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

namespace XelEngine::Component::Action::Eventer {

GameObject* EventerActionDefault::_startAttack_Melee(const sEvent&) {
    return nullptr;
}
void EventerActionDefault::_endAttack_Melee(const sEvent& event) {
    const int index = findActiveEvent(event);
    ComponentBase* carrier = activeEventObject(index);
    removeActiveEvent(index);
    endMeleeCarrier(carrier);
}

void EventerActionDefault::endMeleeCarrier(ComponentBase* carrier) {
    if (carrier == nullptr) {
        return;
    }
    if (carrier->getElapsedTime() > 0.0f) {
        getComponentManager()->deleteComponent(carrier);
        return;
    }
    // Not updated yet (started and ended in one step): it stays through this frame's collisions and
    // goes at the timer's second update.
    TimeDelete* timer = CreateTimeDeleteComponent(getComponentManager(), nullptr);
    timer->start(0.0f);
    carrier->attachChild(timer);
}
void EventerActionDefault::_startAttack_Bullet(const sEvent&) {}

} // namespace XelEngine::Component::Action::Eventer
