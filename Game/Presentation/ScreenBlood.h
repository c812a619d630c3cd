#pragma once

#include <vector>

namespace XelEngine::Component {
class ComponentBase;
}

// Least form: the screen-blood components are found by their class name "CScreenBloodComponent" (the
// stickers and dew drops register it); the components themselves come with the blood module.
// Update thread.

// Collects every live screen-blood component; true when any was found.
bool FindScreenBloodComponents(std::vector<XelEngine::Component::ComponentBase*>& found);
// Deactivates every screen-blood component and hands it to the component manager for deletion.
void ClearScreenBloodComponents();
