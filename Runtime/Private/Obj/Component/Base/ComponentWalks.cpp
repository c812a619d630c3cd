#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include "Platform/D3D11/D3D11.h"
#include "Runtime/Private/Obj/Component/Base/RootLock.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/ProfilerMarker.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/Render3D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderCode.h"

#include <algorithm>
#include <cstring>
#include <mutex>

// The five frame walks over one tree and the draw-side snapshots the sync walk takes, so the main
// thread can draw a tree while the Update thread already changes it.

namespace XelEngine::Component {

namespace {

// The component and its descendants.
std::size_t treeSize(const ComponentBase* component) {
    std::size_t count = 1;
    for (const ComponentBase* child : component->getChildren()) {
        count += treeSize(child);
    }
    return count;
}

bool walkHolds(const LayerList& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void eraseFirst(LayerList& list, int value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) {
        list.erase(it);
    }
}

void prefetch(const void* address) {
    __builtin_prefetch(address);
}

// Every cache line from first up to end.
void prefetchRange(const void* first, const void* end) {
    for (auto* line = static_cast<const char*>(first); line < end; line += 64) {
        prefetch(line);
    }
}

// What the nested synchronised draw walk reads of the object: its first two cache lines.
void prefetchObject(const void* object) {
    prefetchRange(object, static_cast<const char*>(object) + 128);
}

// One component visited: the cursor's next one, its distance further on, is fetched. What the update
// and sync walks read of it is the object's first line and, when it has children, every line of its
// children list and the second line, where the walk index is. A leaf has no list: a prefetch of its
// null address would only cost a page walk.
void advanceLines(ComponentBase::LineCursor& cursor) {
    if (cursor.next == cursor.end) {
        return;
    }
    const ComponentBase::LiveLines lines = ComponentBase::readLiveLine(cursor.next);
    const auto* object = static_cast<const char*>(lines.object);
    prefetch(object);
    if (lines.children != nullptr) {
        prefetch(object + 64);
        const auto* children = static_cast<const char*>(lines.children);
        for (std::size_t line = 0; line <= lines.moreLines; ++line) {
            prefetch(children + line * 64);
        }
    }
}

// The walks run this far ahead of themselves in their root's live lines: the distances that measured
// best for each walk.
constexpr std::size_t kUpdateLinesAhead = 12;
constexpr std::size_t kSyncLinesAhead = 16;

// What the nested synchronised draw walk reads of every component of a tree, all at once.
void prefetchTree(const std::vector<ComponentBase::WalkLines>& tree) {
    for (const ComponentBase::WalkLines& lines : tree) {
        prefetchObject(lines.object);
        prefetch(lines.snapshot);
        prefetch(lines.masks);
    }
}

// A walk of a tree holds its root's lock; components below are walked inside it.
ComponentBase* lockedRootOf(ComponentBase* component) {
    return component->getRoot() == component ? component : nullptr;
}

// A component's own sync step; a throw out of it names the component on the net's line, not only its
// root.
void syncNoting(ComponentBase* component) {
    try {
        component->sync();
    } catch (...) {
        noteThrowingComponent(component);
        throw;
    }
}

} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The idle walks read only the object's first line; the nested draw walk and a component with
// children read the second too.
struct ComponentBase::LayoutCheck {
    static constexpr std::size_t kLine = 64;
    static_assert(alignof(ComponentBase) == kLine);
    static_assert(offsetof(ComponentBase, _active) < kLine && offsetof(ComponentBase, _pause) < kLine &&
                  offsetof(ComponentBase, _render) < kLine && offsetof(ComponentBase, _drawFlags) < kLine &&
                  offsetof(ComponentBase, _mayHavePending) < kLine &&
                  offsetof(ComponentBase, _syncedSwitches) < kLine &&
                  offsetof(ComponentBase, _jointBound) < kLine &&
                  offsetof(ComponentBase, _skipListUsed) < kLine &&
                  offsetof(ComponentBase, _worldValuesStale) < kLine &&
                  offsetof(ComponentBase, _hasWalkLines) < kLine &&
                  offsetof(ComponentBase, _isRoot) < kLine && offsetof(ComponentBase, _layoutMoved) < kLine);
    static_assert(offsetof(ComponentBase, _elapsedTime) + sizeof(float) <= kLine &&
                  offsetof(ComponentBase, _timeScale) + sizeof(float) <= kLine &&
                  offsetof(ComponentBase, _lastStep) + sizeof(float) <= kLine &&
                  offsetof(ComponentBase, _drawLayerMask) + sizeof(std::uint64_t) <= kLine &&
                  offsetof(ComponentBase, _children) + sizeof(std::vector<ComponentBase*>) <= kLine);
    // The live words tag an object's address in its low bit, and a children list's in its low four.
    static_assert(alignof(ComponentBase) > kHasChildren);
    static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ > kMoreLines);
    static_assert(offsetof(ComponentBase, _treeChanged) < 2 * kLine &&
                  offsetof(ComponentBase, _impl) + sizeof(std::unique_ptr<Impl>) <= 2 * kLine &&
                  offsetof(ComponentBase, _liveCount) + sizeof(std::uint32_t) <= 2 * kLine &&
                  offsetof(ComponentBase, _liveLines) >= kLine);
    // A root's draw reads its third line beside the record's serial.
    static_assert(offsetof(ComponentBase, _drawTree) >= 2 * kLine &&
                  offsetof(ComponentBase, _drawTreeSerial) + sizeof(std::uint64_t) <= 3 * kLine);
};
#pragma GCC diagnostic pop

std::mutex& ComponentBase::pendingLock() {
    // The pending layer lists are trimmed by the main thread's draw and grown by setDrawLayer.
    static std::mutex lock;
    return lock;
}

template <typename Visit> void ComponentBase::visitChildren(Visit visit) {
    if (_skipListUsed) {
        _impl->walkSkipList.clear();
        _skipListUsed = false;
    }
    if (_children.empty()) {
        // Nothing reads the index outside the loop below, which starts it again: a leaf leaves it be
        // and keeps to the object's first line.
        return;
    }
    _walkIndex = 0;
    // The index is a member: detachChild moves it back when an earlier child leaves, and a child
    // detached and attached again during the walk is in the skip list.
    while (_walkIndex < static_cast<std::int32_t>(_children.size())) {
        ComponentBase* child = _children[static_cast<std::size_t>(_walkIndex)];
        if (!_skipListUsed || std::find(_impl->walkSkipList.begin(), _impl->walkSkipList.end(), child) ==
                                  _impl->walkSkipList.end()) {
            visit(child);
        }
        ++_walkIndex;
    }
}

bool ComponentBase::mayHavePending() const {
    return _mayHavePending.load(std::memory_order_acquire);
}

void ComponentBase::notePendingLeft() {
    // Under pendingLock.
    if (_impl->pendingOwnLayers.empty() && _impl->pendingSubtreeLayers.empty()) {
        _mayHavePending.store(false, std::memory_order_release);
    }
}

bool ComponentBase::hasPendingLayers() const {
    // The flag is set with every write to the lists and cleared under the lock once both are empty.
    if (!mayHavePending()) {
        return false;
    }
    std::lock_guard lock(pendingLock());
    return !_impl->pendingOwnLayers.empty() || !_impl->pendingSubtreeLayers.empty();
}

void ComponentBase::appendWalkLines(ComponentBase* component, WalkLineLists& lists) {
    const Impl& impl = *component->_impl;
    lists.live.push_back(reinterpret_cast<LiveWord>(component));
    if (!component->_children.empty()) {
        lists.live.back() |= kHasChildren;
        const auto first = reinterpret_cast<LiveWord>(component->_children.data());
        const LiveWord last = first + component->_children.size() * sizeof(ComponentBase*) - 1;
        lists.live.push_back(first | std::min(last / 64 - first / 64, kMoreLines));
    }
    lists.draw.push_back(
        {component, component->_children.data(), impl.childSnapshot.data(), impl.childLayerMasks.data()});
    lists.records.push_back(&impl);
    for (ComponentBase* child : component->_children) {
        appendWalkLines(child, lists);
    }
}

void ComponentBase::refreshWalkLines() {
    Impl& impl = *_impl;
    if (impl.walkLines != nullptr && impl.walkLinesSerial == impl.treeSerial) {
        return;
    }
    if (impl.walkLines == nullptr) {
        impl.walkLines = std::make_unique<WalkLineLists>();
        _hasWalkLines = true;
    }
    impl.walkLinesSerial = impl.treeSerial;
    WalkLineLists& lists = *impl.walkLines;
    lists.live.clear();
    lists.draw.clear();
    lists.records.clear();
    // The lists keep what they had: a tree that changes size grows them once, to its new size.
    const std::size_t components = treeSize(this);
    lists.draw.reserve(components);
    lists.records.reserve(components);
    appendWalkLines(this, lists);
    // Cut to size: the lists of roots synced one after another then lie side by side.
    impl.walkLines->live.shrink_to_fit();
    _liveLines = impl.walkLines->live.data();
    _liveCount = static_cast<std::uint32_t>(impl.walkLines->live.size());
}

void ComponentBase::appendDrawEntries(ComponentBase* component, std::uint64_t reach, DrawTree& out) {
    const std::size_t index = out.size();
    const Impl& impl = *component->_impl;
    out.push_back({component, reach, impl.subtreeSnapshotMask, 0, false});
    // Only a snapshot that still matches the live children (under the root lock) is known to point
    // inside this tree: an inactive component keeps snapshots from before it stopped being synced.
    const std::vector<ComponentBase*>& children = component->_children;
    bool matches = impl.childSnapshot.size() == children.size();
    for (std::size_t i = 0; matches && i < children.size(); ++i) {
        const WeakComponentRef& entry = impl.childSnapshot[i];
        matches = entry.raw == children[i] && !entry.cell.expired();
    }
    if (!matches) {
        out[index].nested = true;
        out[index].end = static_cast<std::uint32_t>(out.size());
        return;
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        appendDrawEntries(children[i], impl.childLayerMasks[i], out);
    }
    out[index].end = static_cast<std::uint32_t>(out.size());
}

void ComponentBase::refreshDrawTree() {
    Impl& impl = *_impl;
    WalkLineLists& lists = *impl.walkLines;
    const std::uint64_t serial = impl.treeSerial.load(std::memory_order_relaxed);
    // The object's copy of drawSerial: the holder is read only when the tree is written again.
    if (!impl.drawTreeStale && _drawTreeSerial == serial) {
        return;
    }
    impl.drawTreeStale = false;
    lists.drawSerial = serial;
    lists.drawTree.clear();
    appendDrawEntries(this, ~std::uint64_t{0}, lists.drawTree);
    lists.drawTree.shrink_to_fit();
    _drawTree = lists.drawTree.data();
    _drawTreeCount = static_cast<std::uint32_t>(lists.drawTree.size());
    _drawTreeSerial = serial;
}

ComponentBase::LineCursor ComponentBase::startLines(std::size_t ahead) {
    LineCursor cursor;
    if (_hasWalkLines && _isRoot) {
        cursor = {_liveLines, _liveLines + _liveCount};
        for (std::size_t i = 0; i < ahead; ++i) {
            advanceLines(cursor);
        }
    }
    return cursor;
}

void ComponentBase::walkUpdate(float frameStep) {
    LineCursor lines = startLines(kUpdateLinesAhead);
    if (!_active) {
        return;
    }
    updateSelf(frameStep, lines);
    updateChildren(frameStep, lines);
}

[[gnu::always_inline]] inline void ComponentBase::updateSelf(float frameStep, LineCursor& lines) {
    advanceLines(lines);
    if (!_pause) {
        const float step = getTimeScale() * frameStep;
        _lastStep = step;
        try {
            update(step);
        } catch (...) {
            noteThrowingComponent(this);
            throw;
        }
        _elapsedTime += step;
    }
}

void ComponentBase::updateChildren(float frameStep, LineCursor& lines) {
    // Each child's own step runs in this loop; only a child with children of its own (or a skip list
    // to empty) costs a call, as visitChildren does nothing more for a leaf.
    visitChildren([frameStep, &lines](ComponentBase* child) {
        if (!child->_active) {
            return;
        }
        child->updateSelf(frameStep, lines);
        if (child->_skipListUsed || !child->_children.empty()) {
            child->updateChildren(frameStep, lines);
        }
    });
}

void ComponentBase::walkMove() {
    // The root's lock covers the clearing too: a move added from another thread lands before the walk
    // or after the whole of it, and is never cleared unapplied.
    const RootLock lock(lockedRootOf(this));
    if (_active) {
        if (!_pause) {
            try {
                applyMove();
            } catch (...) {
                noteThrowingComponent(this);
                throw;
            }
        }
        for (std::size_t i = 0; i < _children.size(); ++i) {
            _children[i]->walkMove();
        }
    }
    // An inactive component loses the move of the frame.
    clearMove();
}

void ComponentBase::prefetchMoveLines(int distance) const {
    if (distance == 5) {
        prefetchObject(this);
        return;
    }
    if (!_hasWalkLines || !_isRoot) {
        return;
    }
    switch (distance) {
    case 2:
        prefetchRange(_liveLines, _liveLines + _liveCount);
        break;
    case 1: {
        // The walk fields, the children list, and the lines of the local position and of the move,
        // which the walks write.
        const auto* self = reinterpret_cast<const char*>(this);
        const std::ptrdiff_t position = reinterpret_cast<const char*>(&_localPosition) - self;
        const std::ptrdiff_t move = reinterpret_cast<const char*>(&_move) - self;
        forEachLiveLine(_liveLines, _liveLines + _liveCount, [position, move](const LiveLines& lines) {
            const auto* object = static_cast<const char*>(lines.object);
            __builtin_prefetch(object, 1);
            prefetch(object + 64);
            if (lines.children != nullptr) {
                prefetch(lines.children);
            }
            __builtin_prefetch(object + position, 1);
            __builtin_prefetch(object + move, 1);
        });
        break;
    }
    default:
        break;
    }
}

void ComponentBase::walkTransform() {
    // An unchanged root returns before its record is read.
    const bool isRoot = _isRoot;
    if (isRoot && !_treeChanged) {
        return;
    }
    if (_impl->dying || !_active) {
        return;
    }
    _treeChanged = false;
    if (isRoot) {
        beginProfilerMarker(kPhaseMatrix);
    }
    updateTransform();
    for (std::size_t i = 0; i < _children.size(); ++i) {
        _children[i]->walkTransform();
    }
    if (isRoot) {
        endProfilerMarker(kPhaseMatrix);
    }
}

void ComponentBase::walkSync() {
    LineCursor lines;
    syncWalk(lines);
}

void ComponentBase::syncChildren(LineCursor& lines) {
    visitChildren([&lines](ComponentBase* child) {
        // A child that is no root and holds no lines from when it was one takes no lock and has
        // nothing to drop: its step runs in this loop, as updateChildren's do.
        if (child->_isRoot || child->_hasWalkLines) {
            child->syncWalk(lines);
            return;
        }
        // The draw reads the switches as this walk saw them; below an inactive child nothing is drawn.
        child->copySwitches();
        if (!child->_active) {
            return;
        }
        advanceLines(lines);
        syncNoting(child);
        if (child->_skipListUsed || !child->_children.empty()) {
            child->syncChildren(lines);
        }
    });
}

void ComponentBase::syncWalk(LineCursor& lines) {
    if (_isRoot) {
        // Before the switches are read: one changed from here on marks the root again.
        _impl->switchesMoved.store(false, std::memory_order_seq_cst);
    }
    copySwitches();
    if (!_active) {
        return;
    }
    ComponentBase* root = _isRoot ? this : nullptr;
    RootLock lock(root);
    if (root != nullptr) {
        // Under the lock, which a switch holds: the copy below is of the tree as it stands now.
        copySwitches();
    }
    if (root != nullptr) {
        // The manager fills a root's pending lists in the sync phase, without setDrawLayer.
        notePendingLayers();
        lines = startLines(kSyncLinesAhead);
    } else if (_hasWalkLines) {
        // Left from when it was a root.
        _impl->walkLines.reset();
        _hasWalkLines = false;
        _liveLines = nullptr;
        _liveCount = 0;
        _drawTree = nullptr;
        _drawTreeCount = 0;
        _drawTreeSerial = 0;
    }
    advanceLines(lines);
    syncNoting(this);
    syncChildren(lines);
    if (root != nullptr) {
        // After the children: their snapshots may have moved.
        refreshWalkLines();
        refreshDrawTree();
    }
}

void ComponentBase::copySwitches() {
    const std::uint8_t was = _syncedSwitches.load(std::memory_order_relaxed);
    std::uint8_t now = was & kSyncedShadow;
    if (_active.load(std::memory_order_relaxed)) {
        now |= kSyncedActive;
        if (_render.load(std::memory_order_relaxed)) {
            now |= kSyncedShown;
        }
    }
    // Most frames change nothing: the line the draw reads stays clean.
    if (now != was) {
        _syncedSwitches.store(now, std::memory_order_relaxed);
    }
}

void ComponentBase::noteSwitchMoved() {
    _root->_impl->switchesMoved.store(true, std::memory_order_release);
    s_switchesMoved.store(true, std::memory_order_release);
}

void ComponentBase::takeSnapshots(std::uint64_t layout) {
    const std::size_t n = _children.size();
    Impl& impl = *_impl;
    _snapshotSerial = layout;
    _snapshotCount = static_cast<std::uint32_t>(n);
    impl.childSnapshot.resize(n);
    impl.childLayerSnapshot.resize(n);
    impl.childLayerMasks.resize(n);
    // The sync phase never runs inside the manager's draw: the live lists are the ones to copy.
    for (std::size_t i = 0; i < n; ++i) {
        const WeakComponentRef& entry = impl.childSnapshot[i];
        if (entry.raw != _children[i] || entry.cell.expired()) {
            impl.childSnapshot[i] = makeWeakComponent(_children[i]);
        }
        _children[i]->fillDrawLayers(impl.childLayerSnapshot[i], false);
        impl.childLayerMasks[i] = layerMaskOf(impl.childLayerSnapshot[i]);
    }
    impl.subtreeLayerSnapshot = impl.subtreeLayers;
    impl.subtreeSnapshotMask = layerMaskOf(impl.subtreeLayerSnapshot);
    _root->_impl->drawTreeStale = true;
}

void ComponentBase::sync() {
    const std::size_t n = _children.size();
    // Unchanged children and layers leave the snapshots as they are: a child that died since was
    // detached, which moved the serial. The flag is cleared before the serial is read, so a move
    // after that read sets it again for the next sync.
    if (_layoutMoved.load(std::memory_order_relaxed)) {
        _layoutMoved.store(false);
        const std::uint64_t layout = _layoutSerial.load();
        if (_snapshotSerial != layout || _snapshotCount != n) {
            takeSnapshots(layout);
        }
    }
    if (_isRoot) {
        // The whole tree's matrices are current before any component refreshes its caches.
        walkTransform();
    }
    if (_worldValuesStale) {
        const Impl& impl = *_impl;
        if (impl.syncVariable.isSyncOn() && (impl.positionStale || impl.rotationStale || impl.scaleStale)) {
            refreshWorldValues();
        }
        _worldValuesStale = impl.positionStale || impl.rotationStale || impl.scaleStale;
    }
}

// Inlined into the flat draw's loop, where it runs for every component.
[[gnu::always_inline]] inline void ComponentBase::drawSelf(Xellib::Camera* camera, int layer,
                                                           bool useSynced) {
    // The synchronised draw shows what the last sync walk saw, never a switch the update is changing.
    const std::uint8_t switches = _syncedSwitches.load(std::memory_order_relaxed);
    if (useSynced ? (switches & kSyncedShown) == 0 : !_render.load(std::memory_order_relaxed)) {
        if (mayHavePending()) {
            std::lock_guard lock(pendingLock());
            _impl->pendingOwnLayers.clear();
            notePendingLeft();
        }
        return;
    }
    bool own;
    if (useSynced && (switches & kSyncedShadow) != 0) {
        own = layer >= 0 && layer < 63
                  ? ((_drawLayerMask >> layer) & 1u) != 0
                  : maskHolds(_drawLayerMask, _impl->syncVariable.shadow()->ownLayers, layer);
    } else {
        const SyncVariable& live = _impl->syncVariable;
        own = maskHolds(live.ownLayerMask, live.ownLayers, layer);
    }
    if (!own) {
        return;
    }
    const std::uint8_t flags = _drawFlags.load(std::memory_order_relaxed);
    if ((flags & kAltDraw) != 0 && layer == 1) {
        altDraw(camera, layer, useSynced);
    } else {
        draw(camera, layer, useSynced);
    }
    if (layer == 1 || layer == 2) {
        // Read again after the draw, as each flag was read after the call before it.
        if ((_drawFlags.load(std::memory_order_relaxed) & kDebugAxis) != 0) {
            drawDebugAxes(camera);
        }
        if ((_drawFlags.load(std::memory_order_relaxed) & kDebugDraw) != 0) {
            drawDebug(camera, layer);
        }
        if ((_drawFlags.load(std::memory_order_relaxed) & kDebugDraw2) != 0) {
            drawDebug2(camera, layer);
        }
    }
    if (useSynced && mayHavePending()) {
        std::lock_guard lock(pendingLock());
        eraseFirst(_impl->pendingOwnLayers, layer);
        notePendingLeft();
    }
}

void ComponentBase::trimPendingSubtree(int layer) {
    if (mayHavePending()) {
        std::lock_guard lock(pendingLock());
        eraseFirst(_impl->pendingSubtreeLayers, layer);
        notePendingLeft();
    }
}

void ComponentBase::drawFlatTree(const DrawEntry* tree, std::size_t n, Xellib::Camera* camera, int layer) {
    const std::uint64_t bit = std::uint64_t{1} << layer;
    // The components whose subtrees are being drawn, innermost last: each trims its pending list
    // once the walk passes the end of its subtree, as the nested walk does after its children.
    struct Open {
        std::size_t end;
        ComponentBase* component;
    };
    constexpr std::size_t kInline = 32;
    Open inlineOpen[kInline];
    std::vector<Open> deeper;
    std::size_t depth = 0;
    const auto top = [&]() -> Open& { return depth <= kInline ? inlineOpen[depth - 1] : deeper.back(); };
    constexpr std::size_t kAhead = 16;
    constexpr std::size_t kTreeAhead = kAhead + kAhead / 2;
    // What an idle component's draw reads of the object is its first line.
    for (std::size_t i = 0; i < kAhead && i < n; ++i) {
        prefetch(tree[i].component);
    }
    std::size_t i = 0;
    for (;;) {
        while (depth > 0 && top().end <= i) {
            top().component->trimPendingSubtree(layer);
            if (depth > kInline) {
                deeper.pop_back();
            }
            --depth;
        }
        if (i >= n) {
            return;
        }
        if (i + kAhead < n) {
            prefetch(tree[i + kAhead].component);
        }
        // The tree's own lines, half a look-ahead before the entries whose objects they name.
        if (i + kTreeAhead < n) {
            prefetch(tree + i + kTreeAhead);
        }
        const DrawEntry& entry = tree[i];
        ComponentBase* component = entry.component;
        if (entry.nested) {
            if ((entry.reachMask & bit) != 0) {
                component->walkDraw(camera, layer, true);
            }
            i = entry.end;
            continue;
        }
        if ((entry.reachMask & bit) == 0 ||
            (component->_syncedSwitches.load(std::memory_order_relaxed) & kSyncedActive) == 0) {
            i = entry.end;
            continue;
        }
        component->drawSelf(camera, layer, true);
        if ((entry.subtreeMask & bit) == 0) {
            i = entry.end;
            continue;
        }
        if (depth < kInline) {
            inlineOpen[depth] = {entry.end, component};
        } else {
            deeper.push_back({entry.end, component});
        }
        ++depth;
        ++i;
    }
}

void ComponentBase::walkDraw(Xellib::Camera* camera, int layer, bool useSynced) {
    if (useSynced && layer >= 0 && layer < 63 && _hasWalkLines) {
        // A root whose tree kept its shape since its sync walk draws from its flattened snapshots,
        // found through the object while the record's serial is on its way.
        prefetch(_drawTree);
        // A flat tree may name its own root, or a root it lies under, as an entry to walk the nested
        // way (a snapshot older than the children, a former root not yet synchronised): that walk
        // must not take the flat way again.
        thread_local std::vector<const ComponentBase*> flatDrawing;
        if (_impl->treeSerial.load(std::memory_order_acquire) == _drawTreeSerial &&
            std::find(flatDrawing.begin(), flatDrawing.end(), this) == flatDrawing.end()) {
            flatDrawing.push_back(this);
            drawFlatTree(_drawTree, _drawTreeCount, camera, layer);
            flatDrawing.pop_back();
            return;
        }
    }
    if (useSynced ? (_syncedSwitches.load(std::memory_order_relaxed) & kSyncedActive) == 0 : !_active) {
        return;
    }
    Impl& impl = *_impl;
    if (useSynced && _hasWalkLines) {
        // Only roots have them, written in the sync phase.
        prefetchTree(impl.walkLines->draw);
    }
    drawSelf(camera, layer, useSynced);
    if (!useSynced) {
        if (walkHolds(impl.subtreeLayers, layer)) {
            for (std::size_t i = 0; i < _children.size(); ++i) {
                _children[i]->walkDraw(camera, layer, false);
            }
        }
        return;
    }
    // Only what the sync phase wrote: the live children and layer lists may be changing.
    if (!maskHolds(impl.subtreeSnapshotMask, impl.subtreeLayerSnapshot, layer)) {
        return;
    }
    // No child left since the snapshot (a dying child leaves first) means no entry is dead.
    const bool kept = _layoutSerial.load(std::memory_order_acquire) == _snapshotSerial;
    for (std::size_t i = 0; i < impl.childSnapshot.size(); ++i) {
        if (!maskHolds(impl.childLayerMasks[i], impl.childLayerSnapshot[i], layer)) {
            continue;
        }
        // Deletion waits for the sync phase, so a cell alive now stays alive through this draw.
        const WeakComponentRef& entry = impl.childSnapshot[i];
        if (kept || !entry.cell.expired()) {
            entry.raw->walkDraw(camera, layer, true);
        }
    }
    trimPendingSubtree(layer);
}

void ComponentBase::debugAxisVertices(float length, std::vector<DebugAxisVertex>& lines,
                                      std::vector<DebugAxisVertex>& triangles) {
    const Vector4 ends[3] = {{0, 0, length, 1}, {0, length, 0, 1}, {-length, 0, 0, 1}};
    const Vector4 colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    const Vector4 origin{0, 0, 0, 1};
    lines.clear();
    triangles.clear();
    for (int a = 0; a < 3; ++a) {
        lines.push_back({origin, colours[a]});
        lines.push_back({ends[a], colours[a]});
    }
    for (int a = 0; a < 3; ++a) {
        const Vector4& tip = ends[a];
        const Vector4 base{tip.x * 0.9f, tip.y * 0.9f, tip.z * 0.9f, 1.0f};
        // One triangle spread along each of the two other axes.
        for (int other = 0; other < 3; ++other) {
            if (other == a) {
                continue;
            }
            const Vector4& o = ends[other];
            const Vector4 spread{o.x * 0.05f, o.y * 0.05f, o.z * 0.05f, 0.0f};
            triangles.push_back({tip, colours[a]});
            triangles.push_back(
                {{base.x + spread.x, base.y + spread.y, base.z + spread.z, 1.0f}, colours[a]});
            triangles.push_back(
                {{base.x - spread.x, base.y - spread.y, base.z - spread.z, 1.0f}, colours[a]});
        }
    }
}

void ComponentBase::drawDebugAxes(Xellib::Camera* camera) {
    Xellib::RenderState::getInstance()->pending().cullMode = 0;
    std::vector<DebugAxisVertex> lines;
    std::vector<DebugAxisVertex> triangles;
    debugAxisVertices(_impl->debugAxisLength, lines, triangles);
    if (camera == nullptr) {
        return; // nothing to project with
    }
    Xellib::Render3D* batcher = Xellib::Render3D::getInstance();
    Xellib::Render3D::Block& block = batcher->block();
    const Matrix44 viewProjection = camera->getViewProjection();
    Matrix44 world;
    getWorldMatrix(world);
    std::memcpy(block.viewProject, viewProjection.m, sizeof block.viewProject);
    std::memcpy(block.world, world.m, sizeof block.world);
    // The batcher's position-and-colour vertex: three floats of position, four of colour.
    const auto draw = [batcher](const std::vector<DebugAxisVertex>& vertices, std::int32_t topology) {
        std::vector<float> packed;
        packed.reserve(vertices.size() * 7);
        for (const DebugAxisVertex& v : vertices) {
            packed.insert(packed.end(), {v.position.x, v.position.y, v.position.z, v.colour.x, v.colour.y,
                                         v.colour.z, v.colour.w});
        }
        batcher->draw(packed.data(), static_cast<std::int32_t>(vertices.size()), 1, topology,
                      Xellib::shaderCode("3D00"));
    };
    draw(lines, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
    draw(triangles, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

} // namespace XelEngine::Component
