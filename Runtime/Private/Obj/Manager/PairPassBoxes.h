#pragma once

#include "Runtime/Private/Obj/GameObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace XelEngine {

// The pair pass's far-root rejection before GameObject::isNear: a box per root (GameObject::nearBox)
// made once a pass, so most root pairs are turned away by six comparisons of two records instead of
// isNear's reads of both trees. A root that is no candidate (not its own root, the field object) or
// has no collision gets a box that meets nothing. Pair tests run handlers that may move, reshape or
// re-parent any root: after a test that changed something, each box still needed is checked against
// its root's last changes and made again where they are newer.
// Threads: the Update thread, in the pair pass.
class PairPassBoxes {
public:
    // A new pass over these roots. Their boxes are made when first asked, so a pass in which no root has
    // collision makes none.
    void begin(const std::vector<GameObject*>& roots, const GameObject* field) {
        _roots = &roots;
        _field = field;
        _built = false;
    }
    // Before pair tests: the epochs their handlers may move on.
    void beforeTests() {
        _transformEpochBefore = Component::ComponentBase::transformEpoch();
        _boundsEpochBefore = GameObject::boundsEpoch();
    }
    // After tests: when anything changed meanwhile, the boxes are checked before their next use.
    void afterTests() {
        _stale = _stale || Component::ComponentBase::transformEpoch() != _transformEpochBefore ||
                 GameObject::boundsEpoch() != _boundsEpochBefore;
    }
    // False only when the two roots are not near now. `earlier` is the pass's current root; the boxes
    // of later roots before `later` are not asked again in this pass.
    bool mayMeet(std::size_t earlier, std::size_t later) {
        if (!_built) {
            build(earlier);
        } else if (_stale) {
            refresh(earlier, later);
        }
        return GameObject::boxesMeet(_boxes[earlier], _boxes[later]);
    }

private:
    struct Key {
        GameObject* object = nullptr;
        // The epochs read before the box's inputs: a change made since leaves a newer one behind.
        std::uint64_t transformEpoch = 0;
        std::uint64_t boundsEpoch = 0;
        bool ownRoot = false;
    };
    // Boxes for the roots from `first` on; the earlier ones are done and may be moving on the move
    // worker.
    void build(std::size_t first);
    void fill(std::size_t index);
    bool holds(std::size_t index) const;
    void refresh(std::size_t earlier, std::size_t later);

    std::vector<GameObject::NearBox> _boxes;
    std::vector<Key> _keys;
    const std::vector<GameObject*>* _roots = nullptr;
    const GameObject* _field = nullptr;
    bool _built = false;
    std::uint64_t _transformEpochBefore = 0;
    std::uint64_t _boundsEpochBefore = 0;
    bool _stale = false;
};

} // namespace XelEngine
