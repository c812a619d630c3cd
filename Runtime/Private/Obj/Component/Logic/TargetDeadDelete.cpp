/*
 * Watches other components through their release callbacks and requests deletion of the parent
 * when a rule is met. Targets sit in an any-list, an all-list or both, and targetGoneCallback
 * passes an ending target to onTargetGone, which applies the rules. A target on both lists shares
 * its registration between them, so adding and clearing check the other list first.
 */
#include "Runtime/Private/Obj/Component/Logic/TargetDeadDelete.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include <algorithm>

namespace XelEngine::Component {

namespace {

bool contains(const std::vector<ComponentBase*>& list, const ComponentBase* target) {
    return std::find(list.begin(), list.end(), target) != list.end();
}

} // namespace

// A registered component that is not a TargetDeadDelete is ignored.
void targetGoneCallback(ComponentBase* ending, ComponentBase* registered) {
    if (auto* watcher = dynamic_cast<TargetDeadDelete*>(registered)) {
        watcher->onTargetGone(ending);
    }
}

TargetDeadDelete::TargetDeadDelete() {
    setRender(false, false);
    impl().syncVariable.setSync(false);
}

TargetDeadDelete::~TargetDeadDelete() {
    // Unregisters from the targets, so none calls back into a destroyed watcher. Targets on both
    // lists are skipped by clearAny and released by clearAll, which then finds the any-list empty.
    clearAny();
    clearAll();
}

void TargetDeadDelete::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("TargetDeadDelete");
}

const char* TargetDeadDelete::getClassName() const {
    return "TargetDeadDelete";
}

void TargetDeadDelete::watch(ComponentBase* target, std::vector<ComponentBase*>& list,
                             const std::vector<ComponentBase*>& other) {
    if (target == nullptr) {
        return;
    }
    if (!contains(list, target)) {
        list.push_back(target);
    }
    if (!contains(other, target)) {
        target->addReleaseCallback(&targetGoneCallback, this);
    }
}

void TargetDeadDelete::watchAny(ComponentBase* target) {
    watch(target, _anyTargets, _allTargets);
}

void TargetDeadDelete::watchAll(ComponentBase* target) {
    watch(target, _allTargets, _anyTargets);
}

void TargetDeadDelete::clear(std::vector<ComponentBase*>& list, const std::vector<ComponentBase*>& other) {
    for (ComponentBase* target : list) {
        // The other list still needs the callback for a target they share.
        if (!contains(other, target)) {
            target->removeReleaseCallback(&targetGoneCallback, this);
        }
    }
    list.clear();
}

void TargetDeadDelete::clearAny() {
    clear(_anyTargets, _allTargets);
}

void TargetDeadDelete::clearAll() {
    clear(_allTargets, _anyTargets);
}

void TargetDeadDelete::deleteParent() {
    if (ComponentBase* parent = getParent()) {
        getComponentManager()->deleteComponent(parent);
    }
}

void TargetDeadDelete::onTargetGone(ComponentBase* target) {
    // The any-rule comes first, so a target on both lists deletes the parent even while other
    // all-targets live.
    if (contains(_anyTargets, target)) {
        target->removeReleaseCallback(&targetGoneCallback, this);
        std::erase(_anyTargets, target);
        // Also watched by the all-rule: the ended target must not stay listed there.
        std::erase(_allTargets, target);
        deleteParent();
    } else if (contains(_allTargets, target)) {
        target->removeReleaseCallback(&targetGoneCallback, this);
        std::erase(_allTargets, target);
        // Tested only after a target has ended, so emptying the list with clearAll does not delete
        // the parent. With A and B watched, the end of A leaves one entry and the end of B
        // triggers the deletion.
        if (_allTargets.empty()) {
            deleteParent();
        }
    }
}

} // namespace XelEngine::Component
