#include "Ui/UiRoot.h"

#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Ui/UiBase.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <vector>

namespace {

C2DGameObject* g_uiRoot = nullptr;

void resetUiRootForTesting() {
    g_uiRoot = nullptr;
}
const Xellib::SingletonResetRegistration g_resetUiRoot(&resetUiRootForTesting);

// Non-elements first; elements by descending priority. Equal keys keep their order in the stable sort.
bool drawnBefore(const XelEngine::Component::ComponentBase* a, const XelEngine::Component::ComponentBase* b) {
    const auto* first = dynamic_cast<const CUiBase*>(a);
    const auto* second = dynamic_cast<const CUiBase*>(b);
    if (first == nullptr || second == nullptr) {
        return first == nullptr && second != nullptr;
    }
    return second->GetPriority() < first->GetPriority();
}

} // namespace

C2DGameObject* CreateUiRoot(XelEngine::ComponentManager* manager) {
    auto* root = new C2DGameObject();
    g_uiRoot = root;
    root->initializeOnce();
    // Elements run at real time: what is attached here, or attached again by a sort, keeps 1.0.
    root->setTimeScale(1.0f);
    root->state().resourceMarker = nullptr;
    root->requestStart(true);
    if (manager != nullptr) {
        manager->setDeleteWithParent(root, 0);
    }
    return root;
}

C2DGameObject* GetUiRoot() {
    return g_uiRoot;
}

void ReleaseUiRoot() {
    if (g_uiRoot != nullptr) {
        XelEngine::releaseOwnedComponent(g_uiRoot);
        g_uiRoot = nullptr;
    }
}

void AttachToUiRoot(CUiBase* element) {
    if (g_uiRoot != nullptr && element != nullptr) {
        g_uiRoot->attachChild(element);
    }
}

void SortUiRoot() {
    if (g_uiRoot == nullptr) {
        return;
    }
    std::vector<XelEngine::Component::ComponentBase*> order = g_uiRoot->getChildren();
    if (std::is_sorted(order.begin(), order.end(), &drawnBefore)) {
        return;
    }
    std::stable_sort(order.begin(), order.end(), &drawnBefore);
    // The children are taken off and put back in draw order; their local transforms stay.
    for (XelEngine::Component::ComponentBase* child : order) {
        g_uiRoot->detachChild(child);
    }
    for (XelEngine::Component::ComponentBase* child : order) {
        g_uiRoot->attachChild(child);
    }
}
