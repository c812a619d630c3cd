#include "Game/Character/CatchAttackComponent.h"

void CCatchAttackComopnent::registerClassNames() {
    CollisionBase::registerClassNames();
    registerClassName("CEventCollisionComopnent");
    registerClassName(kClassName);
}
