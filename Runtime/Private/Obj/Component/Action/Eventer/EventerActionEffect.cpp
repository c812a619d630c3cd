// Effect events of the default action handler set.

#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"

namespace XelEngine::Component::Action::Eventer {

void EventerActionDefault::_startEffect_OneShot(const sEvent&) {}
void EventerActionDefault::_startEffect_Loop(const sEvent&) {}
void EventerActionDefault::_endEffect_Loop(const sEvent&) {}

} // namespace XelEngine::Component::Action::Eventer
