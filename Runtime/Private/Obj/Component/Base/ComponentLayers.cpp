#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include <algorithm>

// Draw layers: own layers live in the synchronised record; subtree layers count, per layer, the
// strict descendants that draw in it, so a draw walk visits only branches that use its layer.

namespace XelEngine::Component {

namespace {

bool holds(const LayerList& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void applyCount(ComponentBase* node, int layer, int count) {
    ComponentBase::touchLayout(node);
    ComponentBase::Impl& impl = node->impl();
    LayerList& layers = impl.subtreeLayers;
    LayerList& counts = impl.subtreeLayerCounts;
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
    LayerList& own = record.ownLayers;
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
    own.eraseValue(layer);
    record.layersWritten();
    touchLayout(this);
    {
        std::lock_guard lock(pendingLock());
        _impl->pendingOwnLayers.eraseValue(layer);
    }
    if (_parent != nullptr) {
        refSubtreeLayer(_parent, layer, false);
    }
}

std::vector<int> ComponentBase::getDrawLayers() const {
    LayerList layers;
    fillDrawLayers(layers, useSyncedValues());
    return {layers.begin(), layers.end()};
}

void ComponentBase::fillDrawLayers(LayerList& out, bool synced) const {
    // The draw side sees what the sync phase copied.
    out = synced ? _impl->subtreeLayerSnapshot : _impl->subtreeLayers;
    const SyncVariable& record = synced ? _impl->syncVariable.drawSide() : _impl->syncVariable;
    for (int layer : record.ownLayers) {
        if (!holds(out, layer)) {
            out.push_back(layer);
        }
    }
}

ComponentBase::LayerCounts ComponentBase::getLayerCounts() const {
    LayerCounts out{_impl->subtreeLayers, _impl->subtreeLayerCounts};
    for (int layer : _impl->syncVariable.ownLayers) {
        const auto it = std::find(out.layers.begin(), out.layers.end(), layer);
        if (it != out.layers.end()) {
            ++out.counts[static_cast<std::size_t>(it - out.layers.begin())];
        } else {
            out.layers.push_back(layer);
            out.counts.push_back(1);
        }
    }
    return out;
}

void ComponentBase::addLayerCounts(ComponentBase* parent, const LayerCounts& counts) {
    for (ComponentBase* node = parent; node != nullptr; node = node->_parent) {
        for (std::size_t i = 0; i < counts.layers.size(); ++i) {
            applyCount(node, counts.layers[i], counts.counts[i]);
        }
    }
}

void ComponentBase::removeLayerCounts(ComponentBase* parent, const LayerCounts& counts) {
    for (ComponentBase* node = parent; node != nullptr; node = node->_parent) {
        for (std::size_t i = 0; i < counts.layers.size(); ++i) {
            applyCount(node, counts.layers[i], -counts.counts[i]);
        }
    }
}

void ComponentBase::refSubtreeLayer(ComponentBase* parent, int layer, bool add) {
    for (ComponentBase* node = parent; node != nullptr; node = node->_parent) {
        applyCount(node, layer, add ? 1 : -1);
    }
}

} // namespace XelEngine::Component
