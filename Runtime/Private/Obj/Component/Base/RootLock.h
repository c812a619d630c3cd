#pragma once

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"

namespace XelEngine::Component {

// Holds the lock of a tree's root for a scope; a tree without a manager has nobody to race with.
// A null root takes nothing. Any engine thread.
class RootLock {
public:
    explicit RootLock(ComponentBase* root)
        : _manager(root != nullptr ? findComponentManager() : nullptr), _root(root) {
        if (_manager != nullptr) {
            _manager->lockObject(_root);
        }
    }
    ~RootLock() {
        if (_manager != nullptr) {
            _manager->unlockObject(_root);
        }
    }
    RootLock(const RootLock&) = delete;
    RootLock& operator=(const RootLock&) = delete;

private:
    ComponentManager* _manager;
    ComponentBase* _root;
};

} // namespace XelEngine::Component
