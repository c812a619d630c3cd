#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XelEngine::Component {

// A node of a component tree. Least form: activity, the child list, delete-with-parent, class names
// and the set-up and update hooks; transforms, names and drawing belong to the full engine.
// Update thread.
class ComponentBase {
public:
    struct Impl {
        bool deleteWithParent = false;
        bool initialised = false;
        bool destroyedByParent = false;
        bool dying = false;
        // The class-name chain as registered, base first, with the name hashes in the same order.
        std::vector<std::string> classNames;
        std::vector<std::uint32_t> classHashes;
    };

    // Registers the component with the component manager.
    ComponentBase();
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    // False deactivates the component and its subtree.
    virtual void setActive(bool active);
    virtual void onInitialize();
    // Per frame, with the step scaled by the component's time scale, in 60 Hz frames.
    virtual void update(float step);
    virtual void registerClassNames();
    virtual void onParentDestroy();
    virtual ~ComponentBase();
    virtual const char* getClassName() const;

    // Attaches child at the end of this component's children, taking it from its old parent.
    ComponentBase* attachChild(ComponentBase* child);
    bool detachChild(ComponentBase* child);
    // Appends name to the class-name list and makes it the component's class name.
    void registerClassName(const char* name);
    // The last registered class name; empty before registration.
    const std::string& className() const { return _className; }
    // Runs registerClassNames and onInitialize the first time only.
    void initializeOnce();

    bool isActive() const { return _active; }
    ComponentBase* getParent() const { return _parent; }
    const std::vector<ComponentBase*>& getChildren() const { return _children; }
    Impl& impl() { return *_impl; }
    const Impl& impl() const { return *_impl; }

private:
    std::string _className;
    std::uint32_t _classHash = 0;
    bool _active = true;
    ComponentBase* _parent = nullptr;
    std::vector<ComponentBase*> _children;
    std::unique_ptr<Impl> _impl;
};

} // namespace XelEngine::Component
