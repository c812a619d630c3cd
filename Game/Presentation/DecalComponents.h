#pragma once

#include <vector>

namespace XelEngine::Component {
class ComponentBase;
}

// Least form: the decal components are found by their class name "CDecalComponent" (field decals
// register it too); the decal renderer, the blood decal renderer and the components come with the
// decal module. Update thread.

// Collects every live decal component; true when any was found.
bool FindDecalComponents(std::vector<XelEngine::Component::ComponentBase*>& found);
// Deactivates every decal; a decal without a parent is also handed to the component manager for
// deletion (one below a renderer goes with its renderer).
void ClearDecalComponents();
