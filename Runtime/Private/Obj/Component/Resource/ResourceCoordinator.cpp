#include "Runtime/Private/Obj/Component/Resource/ResourceCoordinator.h"

namespace XelEngine::Component {

ResourceBase::ResourceBase() : _state(std::make_unique<std::atomic<std::int32_t>>(0)) {
    // Logic only: hidden, and its record is not copied for drawing.
    setRender(false, false);
    impl().syncVariable.setSync(false);
    for (ComponentBase* child : getChildren()) {
        child->setRender(false, false);
    }
}

ResourceBase::~ResourceBase() = default;

void ResourceBase::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("ResourceBase");
}

const char* ResourceBase::getClassName() const {
    return "ResourceBase";
}

ResourceCoordinator::ResourceCoordinator() : _record(std::make_unique<Impl>()) {}

ResourceCoordinator::~ResourceCoordinator() = default;

void ResourceCoordinator::registerClassNames() {
    ResourceBase::registerClassNames();
    registerClassName("ResourceCoordinator");
}

const char* ResourceCoordinator::getClassName() const {
    return "ResourceCoordinator";
}

} // namespace XelEngine::Component
