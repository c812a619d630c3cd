#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <cstdint>
#include <vector>

namespace XelEngine::Component::Action {

// The action manager of a data pack. Least form until the action system is built: it keeps the action
// and adjust package blocks registered into it, in order.
class ActManager : public ComponentBase {
public:
    const char* getClassName() const override { return "ActManager"; }
    void registerClassNames() override;

    // The block's type comes from its 32-byte type text once packages are read.
    void registActData(const std::uint8_t* block, std::int32_t flags);
    const std::vector<const std::uint8_t*>& packages() const { return _packages; }

private:
    std::vector<const std::uint8_t*> _packages;
};

} // namespace XelEngine::Component::Action
