#pragma once

#include "Runtime/Private/Obj/Component/Base/WeakComponentRef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace XelEngine::Component::Action {

// The parameters an attack carries to what it hits.
// Least form: the owner, the name, the free-data block and the lists as plain values, copied whole;
// the attack system gives them their meaning.
struct AttackParam {
    WeakComponentRef owner;
    void* extra = nullptr;
    std::string name;
    std::vector<std::int32_t> lists;
};

} // namespace XelEngine::Component::Action
