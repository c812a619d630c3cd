#include "Runtime/Private/Obj/Manager/PairPassBoxes.h"

#include <limits>

namespace XelEngine {

void PairPassBoxes::build(std::size_t first) {
    const std::vector<GameObject*>& roots = *_roots;
    _boxes.resize(roots.size());
    _keys.resize(roots.size());
    for (std::size_t i = first; i < roots.size(); ++i) {
        _keys[i].object = roots[i];
        fill(i);
    }
    _built = true;
    _stale = false;
}

void PairPassBoxes::fill(std::size_t index) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    Key& key = _keys[index];
    GameObject* object = key.object;
    key.transformEpoch = Component::ComponentBase::transformEpoch();
    key.boundsEpoch = GameObject::boundsEpoch();
    key.ownRoot = object->getRoot() == object;
    // Without collision its box meets nothing: the snapshot the pass refreshes would be empty.
    if (key.ownRoot && object != _field) {
        _boxes[index] = object->nearBox();
    } else {
        _boxes[index] = {{kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}};
    }
}

bool PairPassBoxes::holds(std::size_t index) const {
    const Key& key = _keys[index];
    const GameObject* object = key.object;
    return (object->getRoot() == object) == key.ownRoot &&
           object->lastTransformChange() <= key.transformEpoch &&
           object->lastBoundsChange() <= key.boundsEpoch;
}

void PairPassBoxes::refresh(std::size_t earlier, std::size_t later) {
    if (!holds(earlier)) {
        fill(earlier);
    }
    for (std::size_t i = later; i < _keys.size(); ++i) {
        if (!holds(i)) {
            fill(i);
        }
    }
    _stale = false;
}

} // namespace XelEngine
