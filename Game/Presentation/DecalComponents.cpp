#include "Game/Presentation/DecalComponents.h"

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"

using XelEngine::Component::ComponentBase;

bool FindDecalComponents(std::vector<ComponentBase*>& found) {
    found.clear();
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        found = manager->getComponents("CDecalComponent");
    }
    return !found.empty();
}

void ClearDecalComponents() {
    std::vector<ComponentBase*> found;
    if (!FindDecalComponents(found)) {
        return;
    }
    XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
    for (ComponentBase* decal : found) {
        decal->setActive(false);
        if (decal->getParent() == nullptr) {
            manager->deleteComponent(decal);
        }
    }
}
