#pragma once

#include "Runtime/Private/Obj/GameObject.h"

namespace XelEngine {
class ComponentManager;
}
class CUiBase;

// The UI root: the one game object every screen's elements hang under, its children kept in draw
// order (higher priority first, further back).
class C2DGameObject : public XelEngine::GameObject {};

// The engine-wide unique name of the root.
inline constexpr const char* kUiRootName = "C2DRenderer::m_pGameObj";

// Creates the root (set up once, needing no resources, started, not deleted with a parent) and makes it
// the global root. Update thread.
C2DGameObject* CreateUiRoot(XelEngine::ComponentManager* manager);
// The global root; none while no root exists. Update thread.
C2DGameObject* GetUiRoot();
// Hands the root to the manager's deferred deletion and clears the global root. Update thread.
void ReleaseUiRoot();
// Attaches an element under the root; nothing without a root. Update thread.
void AttachToUiRoot(CUiBase* element);
// Sorts the root's children: other components first, then elements by descending priority, keeping
// the order of equals; nothing without a root. Update thread.
void SortUiRoot();
