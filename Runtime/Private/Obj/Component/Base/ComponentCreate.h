#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

namespace XelEngine {

class ComponentManager;
class GameObject;

// The owner-side deleter of a held component: deactivates it and queues it for deletion in the next
// sync phase; an empty holder does nothing. Update or Sync thread.
void releaseOwnedComponent(Component::ComponentBase* held);

// A bare component (a transform node without behaviour) set up once, with the delete-with-parent flag
// given. Update thread (or Sync thread in the sync phase).
void createComponentBase(ComponentManager* manager, Component::ComponentBase*& out, bool deleteWithParent);

// An empty game object, started at once (active), not deleted with a parent. Update thread (or Sync
// thread in the sync phase).
void createGameObject(ComponentManager* manager, GameObject*& out);

} // namespace XelEngine
