#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <cstdint>
#include <vector>

namespace XelEngine::Component::Action {

// The combo component of a data pack. Least form until combos are built: it keeps the combo package
// blocks registered into it, in order.
class ActCombo : public ComponentBase {
public:
    const char* getClassName() const override { return "ActCombo"; }
    void registerClassNames() override;

    void registComboTable(const std::uint8_t* block);
    const std::vector<const std::uint8_t*>& packages() const { return _packages; }

private:
    std::vector<const std::uint8_t*> _packages;
};

// Lets data packs, which the framework loads below the engine, create these components. Called by the
// engine at start-up.
void installDataPackHooks();

} // namespace XelEngine::Component::Action
