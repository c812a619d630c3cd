#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include <algorithm>

// Draw layers: own layers live in the synchronised record; subtree layers count, per layer, the
// strict descendants that draw in it, so a draw walk visits only branches that use its layer.

namespace XelEngine::Component {

namespace {

bool holds(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void applyCount(ComponentBase* node, int layer, int count) {
    ComponentBase::touchLayout(node);
    ComponentBase::Impl& impl = node->impl();
    std::vector<int>& layers = impl.subtreeLayers;
    std::vector<int>& counts = impl.subtreeLayerCounts;
    auto it = std::find(layers.begin(), layers.end(), layer);
    if (count > 0) {
        if (it != layers.end()) {
            counts[static_cast<std::size_t>(it - layers.begin())] += count;
        } else {
            layers.push_back(layer);
            counts.push_back(count);
        }
        return;
    }
    if (it == layers.end()) {
        return;
    }
    const auto index = static_cast<std::size_t>(it - layers.begin());
    counts[index] += count;
    if (counts[index] < 1) {
        layers.erase(it);
        counts.erase(counts.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

} // namespace

void ComponentBase::touchLayout(ComponentBase* component) {
    // The serial first: sync clears the flag before it reads the serial.
    component->_layoutSerial.fetch_add(1);
    component->_layoutMoved.store(true);
    if (component->_parent != nullptr) {
        component->_parent->_layoutSerial.fetch_add(1);
        component->_parent->_layoutMoved.store(true);
    }
}

void ComponentBase::setDrawLayer(int layer, bool add) {
    SyncVariable& record = _impl->syncVariable;
    std::vector<int>& own = record.ownLayers;
    if (add) {
        if (holds(own, layer)) {
            return;
        }
        own.push_back(layer);
        record.layersWritten();
        touchLayout(this);
        {
            std::lock_guard lock(pendingLock());
            _impl->pendingOwnLayers.push_back(layer);
            _mayHavePending.store(true, std::memory_order_release);
        }
        if (_parent != nullptr) {
            refSubtreeLayer(_parent, layer, true);
        }
        return;
    }
    if (!holds(own, layer)) {
        return;
    }
    std::erase(own, layer);
    record.layersWritten();
    touchLayout(this);
    {
        std::lock_guard lock(pendingLock());
        std::erase(_impl->pendingOwnLayers, layer);
    }
    if (_parent != nullptr) {
        refSubtreeLayer(_parent, layer, false);
    }
}

std::vector<int> ComponentBase::getDrawLayers() const {
    std::vector<int> layers;
    fillDrawLayers(layers, useSyncedValues());
    return layers;
}

void ComponentBase::fillDrawLayers(std::vector<int>& out, bool synced) const {
    // The draw side sees what the sync phase copied.
    out = synced ? _impl->subtreeLayerSnapshot : _impl->subtreeLayers;
    const SyncVariable& record = synced ? _impl->syncVariable.drawSide() : _impl->syncVariable;
    for (int layer : record.ownLayers) {
        if (!holds(out, layer)) {
            out.push_back(layer);
        }
    }
}

std::vector<std::pair<int, int>> ComponentBase::getLayerCounts() const {
    std::vector<std::pair<int, int>> pairs;
    for (std::size_t i = 0; i < _impl->subtreeLayers.size(); ++i) {
        pairs.emplace_back(_impl->subtreeLayers[i], _impl->subtreeLayerCounts[i]);
    }
    for (int layer : _impl->syncVariable.ownLayers) {
        auto it =
            std::find_if(pairs.begin(), pairs.end(), [layer](const auto& p) { return p.first == layer; });
        if (it != pairs.end()) {
            ++it->second;
        } else {
            pairs.emplace_back(layer, 1);
        }
    }
    return pairs;
}

void ComponentBase::addLayerCounts(ComponentBase* parent, const std::vector<std::pair<int, int>>& pairs) {
    for (ComponentBase* node = parent; node != nullptr; node = node->_parent) {
        for (const auto& [layer, count] : pairs) {
            applyCount(node, layer, count);
        }
    }
}

void ComponentBase::removeLayerCounts(ComponentBase* parent, const std::vector<std::pair<int, int>>& pairs) {
    for (ComponentBase* node = parent; node != nullptr; node = node->_parent) {
        for (const auto& [layer, count] : pairs) {
            applyCount(node, layer, -count);
        }
    }
}

void ComponentBase::refSubtreeLayer(ComponentBase* parent, int layer, bool add) {
    for (ComponentBase* node = parent; node != nullptr; node = node->_parent) {
        applyCount(node, layer, add ? 1 : -1);
    }
}

} // namespace XelEngine::Component
