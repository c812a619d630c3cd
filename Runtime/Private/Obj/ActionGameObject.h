#pragma once

#include "Runtime/Private/Obj/GameObject.h"

namespace XelEngine {

// The game object of characters and props that play actions.
class ActionGameObject : public GameObject {
public:
    void registerClassNames() override;
    const char* getClassName() const override;
};

} // namespace XelEngine
