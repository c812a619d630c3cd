#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

namespace XelEngine {

// The root of a component tree. Least form: an inactive root component; resources, start-up and the
// root registry belong to the full engine.
class GameObject : public Component::ComponentBase {
public:
    GameObject();
    ~GameObject() override;
    void registerClassNames() override;
    const char* getClassName() const override;
};

} // namespace XelEngine
