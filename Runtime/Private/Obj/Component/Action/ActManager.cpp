#include "Runtime/Private/Obj/Component/Action/ActManager.h"

namespace XelEngine::Component::Action {

void ActManager::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("ActManager");
}

void ActManager::registActData(const std::uint8_t* block, std::int32_t flags) {
    _packages.push_back(block);
}

} // namespace XelEngine::Component::Action
