#pragma once

#include "Runtime/Private/Obj/GameObject.h"

namespace XelEngine {

// The game object of characters and props that play actions.
// Least form: its class names over the least game object; the action playing comes with the action system.
class ActionGameObject : public GameObject {
public:
    void registerClassNames() override;
    const char* getClassName() const override;
};

} // namespace XelEngine
