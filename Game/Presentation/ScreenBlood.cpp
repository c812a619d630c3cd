#include "Game/Presentation/ScreenBlood.h"

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"

using XelEngine::Component::ComponentBase;

bool FindScreenBloodComponents(std::vector<ComponentBase*>& found) {
    found.clear();
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        found = manager->getComponents("CScreenBloodComponent");
    }
    return !found.empty();
}

void ClearScreenBloodComponents() {
    std::vector<ComponentBase*> found;
    if (!FindScreenBloodComponents(found)) {
        return;
    }
    XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
    for (ComponentBase* blood : found) {
        blood->setActive(false);
        manager->deleteComponent(blood);
    }
}
