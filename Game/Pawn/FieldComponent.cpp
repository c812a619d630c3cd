#include "Game/Pawn/FieldComponent.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"

void CFieldComponent::onStart() {
    XelEngine::FieldMapObject::onStart();
    if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
        manager->setFieldObject(this);
    }
}
