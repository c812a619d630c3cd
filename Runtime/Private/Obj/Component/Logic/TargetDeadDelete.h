#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <vector>

namespace XelEngine::Component {

// Deletes its parent (deferred) when any one of the any-targets ends, or when every one of the
// all-targets has ended.
// Threads: Update thread; onTargetGone on the thread that destroys a watched component.
class TargetDeadDelete : public ComponentBase {
public:
    TargetDeadDelete();
    ~TargetDeadDelete() override;

    void registerClassNames() override;
    const char* getClassName() const override;

    // Slots 47 to 51.
    virtual void watchAny(ComponentBase* target);
    virtual void watchAll(ComponentBase* target);
    virtual void clearAny();
    virtual void clearAll();
    virtual void onTargetGone(ComponentBase* target);

    const std::vector<ComponentBase*>& anyTargets() const { return _anyTargets; }
    const std::vector<ComponentBase*>& allTargets() const { return _allTargets; }

private:
    void watch(ComponentBase* target, std::vector<ComponentBase*>& list,
               const std::vector<ComponentBase*>& other);
    void clear(std::vector<ComponentBase*>& list, const std::vector<ComponentBase*>& other);
    void deleteParent();

    std::vector<ComponentBase*> _anyTargets;
    std::vector<ComponentBase*> _allTargets;
};

// The release callback a TargetDeadDelete registers on what it watches.
void targetGoneCallback(ComponentBase* ending, ComponentBase* registered);

} // namespace XelEngine::Component
