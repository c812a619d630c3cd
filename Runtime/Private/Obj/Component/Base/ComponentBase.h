#pragma once

#include "Runtime/Private/Obj/Component/Base/WeakComponentRef.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Xellib/Source/System/BasicString.h"
#include "Xellib/Source/System/VectorMath.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Xellib {
class Camera;
class SlotHeap;
} // namespace Xellib

namespace XelEngine {

class GameObject;

namespace Component {

// Transfer modes of attach and detach for position, rotation and scale: 0 keeps the local value,
// 1 keeps the world value, 2 resets the local value to its default.
struct TransferModes {
    int position = 0;
    int rotation = 0;
    int scale = 0;
};

// A component's draw layers, in the order they were added, kept in place: every component has a few
// lists of them, made with it and copied whenever its tree changes, so a hit's effect object and its
// parts cost no heap block for them. A list longer than the room in place moves to a block of its own.
// One thread at a time, as the lists it stands for.
class LayerList {
public:
    using value_type = int;
    using iterator = int*;
    using const_iterator = const int*;

    LayerList() = default;
    LayerList(std::initializer_list<int> layers) {
        for (int layer : layers) {
            push_back(layer);
        }
    }
    LayerList(const LayerList& other) { *this = other; }
    LayerList& operator=(const LayerList& other) {
        if (this != &other) {
            reserve(other._size);
            std::copy(other.begin(), other.end(), data());
            _size = other._size;
        }
        return *this;
    }

    int* data() { return _spilled != nullptr ? _spilled.get() : _inPlace; }
    const int* data() const { return _spilled != nullptr ? _spilled.get() : _inPlace; }
    int* begin() { return data(); }
    int* end() { return data() + _size; }
    const int* begin() const { return data(); }
    const int* end() const { return data() + _size; }
    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    int& operator[](std::size_t index) { return data()[index]; }
    int operator[](std::size_t index) const { return data()[index]; }

    void clear() { _size = 0; }
    void push_back(int layer) {
        reserve(_size + 1);
        data()[_size++] = layer;
    }
    int* erase(const int* at) {
        int* place = begin() + (at - begin());
        std::copy(place + 1, end(), place);
        --_size;
        return place;
    }
    // Every entry equal to layer goes, the others keep their order.
    void eraseValue(int layer) {
        _size = static_cast<std::uint32_t>(std::remove(begin(), end(), layer) - begin());
    }
    void reserve(std::size_t count) {
        if (count <= _capacity) {
            return;
        }
        const std::size_t capacity = std::max<std::size_t>(count, std::size_t{_capacity} * 2);
        auto block = std::make_unique<int[]>(capacity);
        std::copy(begin(), end(), block.get());
        _spilled = std::move(block);
        _capacity = static_cast<std::uint32_t>(capacity);
    }

    friend bool operator==(const LayerList& a, const LayerList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr std::uint32_t kInPlace = 6;
    int _inPlace[kInPlace] = {};
    std::uint32_t _size = 0;
    std::uint32_t _capacity = kInPlace;
    std::unique_ptr<int[]> _spilled;
};

// The names of a component's class chain with their hashes, most derived first, kept in place: made
// with every component, they cost no heap block unless a chain is deeper than the room kept for it.
// The names are literals or class constants, which outlive the component. One thread at a time.
class ClassNameChain {
public:
    using value_type = std::string_view;
    using iterator = const std::string_view*;
    using const_iterator = const std::string_view*;

    void clear() {
        _count = 0;
        _spilledNames.clear();
        _spilledHashes.clear();
    }
    // The chain's new most derived name.
    void push_front(std::string_view name, std::uint32_t hash) {
        if (_count < kInPlace) {
            std::copy_backward(_names, _names + _count, _names + _count + 1);
            std::copy_backward(_hashes, _hashes + _count, _hashes + _count + 1);
            _names[0] = name;
            _hashes[0] = hash;
            ++_count;
            return;
        }
        if (_spilledNames.empty()) {
            _spilledNames.assign(_names, _names + _count);
            _spilledHashes.assign(_hashes, _hashes + _count);
        }
        _spilledNames.insert(_spilledNames.begin(), name);
        _spilledHashes.insert(_spilledHashes.begin(), hash);
    }
    bool holds(std::uint32_t hash) const {
        const std::uint32_t* first = _spilledHashes.empty() ? _hashes : _spilledHashes.data();
        const std::uint32_t* last = first + size();
        return std::find(first, last, hash) != last;
    }

    const std::string_view* begin() const { return _spilledNames.empty() ? _names : _spilledNames.data(); }
    const std::string_view* end() const { return begin() + size(); }
    std::size_t size() const { return _spilledNames.empty() ? _count : _spilledNames.size(); }
    bool empty() const { return size() == 0; }
    std::string_view front() const { return *begin(); }

    friend bool operator==(const ClassNameChain& chain, const std::vector<std::string>& names) {
        return std::equal(chain.begin(), chain.end(), names.begin(), names.end());
    }

private:
    static constexpr std::uint8_t kInPlace = 8;
    std::string_view _names[kInPlace];
    std::uint32_t _hashes[kInPlace] = {};
    std::uint8_t _count = 0;
    std::vector<std::string_view> _spilledNames;
    std::vector<std::uint32_t> _spilledHashes;
};

// Draw layers 0 to 62 as bits; bit 63 stands for every other layer, which only the list can answer.
// Any thread.
template <class Layers> std::uint64_t layerMaskOf(const Layers& layers) {
    std::uint64_t mask = 0;
    for (int layer : layers) {
        mask |= layer >= 0 && layer < 63 ? std::uint64_t{1} << layer : std::uint64_t{1} << 63;
    }
    return mask;
}
inline bool maskHolds(std::uint64_t mask, const LayerList& layers, int layer) {
    if (layer >= 0 && layer < 63) {
        return ((mask >> layer) & 1u) != 0;
    }
    return (mask >> 63) != 0 && std::find(layers.begin(), layers.end(), layer) != layers.end();
}

// A node of a component tree: parent, ordered children, root and owning game object, names and the
// class-name chain, the frame flags, a local transform and the virtual operations every engine
// component overrides. Components register with the component manager when constructed and are
// deleted through it (deferred) or by their parent.
// Threads: created, attached, detached and destroyed on the Update thread in the update phase or on
// the Sync thread in the sync phase; a tree is changed under its root lock (ComponentManager).
class alignas(64) ComponentBase {
public:
    struct Impl;
    using LiveWord = std::uintptr_t;
    struct DrawEntry;
    struct LayoutCheck;
    friend struct LayoutCheck;

private:
    // Everything the update, sync and draw walks read of an idle component is in the first cache line
    // (the class is 64-byte aligned), beside the virtual table pointer, so each walk touches one line
    // per component (LayoutCheck in ComponentWalks.cpp holds the offsets). The second line is read
    // when something changed, by roots and by components with children; the record (Impl) only when
    // something changed. The atomics are read by the draw walk on the main thread while the Update
    // thread may change them.
    std::atomic<bool> _active{true};
    std::atomic<bool> _pause{false};
    std::atomic<bool> _render{true};
    static constexpr std::uint8_t kAltDraw = 1;
    static constexpr std::uint8_t kDebugAxis = 2;
    static constexpr std::uint8_t kDebugDraw = 4;
    static constexpr std::uint8_t kDebugDraw2 = 8;
    std::atomic<std::uint8_t> _drawFlags{0};
    // Set whenever the pending lists may get entries (setDrawLayer, a root's sync walk, an attach,
    // notePendingLayers); the draw walk locks them only then, and clears it under the lock once both
    // are empty.
    std::atomic<bool> _mayHavePending{false};
    // What the sync walk saw, for the draw side: kSyncedActive (_active, which draws the subtree),
    // kSyncedShown (_active && _render, which draws the component itself), and kSyncedShadow (the
    // record has its shadow, and _drawLayerMask holds the shadow's own layers as a mask). Written in
    // the sync walk and the shadow's creation only; none before the first sync, so a component is
    // drawn only once a sync walk saw it.
    static constexpr std::uint8_t kSyncedActive = 1;
    static constexpr std::uint8_t kSyncedShown = 2;
    static constexpr std::uint8_t kSyncedShadow = 4;
    std::atomic<std::uint8_t> _syncedSwitches{0};
    std::uint8_t _jointBound = 0; // read by the base update
    // Impl::walkSkipList may hold entries; while clear it is empty.
    bool _skipListUsed = false;
    // Some of Impl's positionStale, rotationStale and scaleStale may be set: set with them, cleared by
    // sync once none is.
    bool _worldValuesStale = true;
    // Impl::walkLines exists; written with it, in the sync phase.
    bool _hasWalkLines = false;
    // _root == this; written with _root (setRoot).
    bool _isRoot = true;
    // Set by touchLayout after it moves _layoutSerial, cleared by sync before it compares the serials:
    // while clear, the snapshots match the serial and the children count, and sync need not look.
    std::atomic<bool> _layoutMoved{true};
    float _elapsedTime = 0.0f;
    // Impl::timeScale, which setTimeScale writes into both.
    float _timeScale = 239.0f;
    float _lastStep = 0.0f;
    std::uint64_t _drawLayerMask = std::uint64_t{1} << 1;
    std::vector<ComponentBase*> _children;
    // Second line.
    ComponentBase* _root;
    ComponentBase* _parent = nullptr;
    // Bumped whenever the children or the layer lists the snapshots copy change (touchLayout); the
    // sync walk copies again only when it moved, or when the children count differs from the snapshot's.
    std::atomic<std::uint64_t> _layoutSerial{1};
    std::uint64_t _snapshotSerial = 0;
    std::uint32_t _snapshotCount = 0;
    // Where the update or sync walk is in the children; read only while they are walked.
    std::int32_t _walkIndex = 0;
    std::unique_ptr<Impl> _impl;
    // Impl::walkLines->live of a root (its words), so its walks start without going through the
    // record; written with the list, in the sync phase, and valid while _hasWalkLines is set.
    const LiveWord* _liveLines = nullptr;
    std::uint32_t _liveCount = 0;
    bool _treeChanged = true;
    // Third line. Impl::walkLines->drawTree of a root and the drawSerial it was written at, so its
    // draw reads only the tree serial of the record; written with them, in the sync phase, and valid
    // while _hasWalkLines is set.
    const DrawEntry* _drawTree = nullptr;
    std::uint32_t _drawTreeCount = 0;
    std::uint64_t _drawTreeSerial = 0;

public:
    using Vector4 = Xellib::Vector4;
    using Matrix44 = Xellib::Matrix44;
    // Called when the component holding it is destroyed: (destroyed component, registered component).
    using ReleaseCallback = void (*)(ComponentBase* destroyed, ComponentBase* registered);

    enum RotateOrder : std::uint32_t {
        rotateXYZ = 0,
        rotateXZY = 1,
        rotateYXZ = 2,
        rotateYZX = 3,
        rotateZXY = 4,
        rotateZYX = 5,
    };

    enum TransferMode : int { KeepLocal = 0, KeepWorld = 1, ResetLocal = 2 };
    using TransferModes = Component::TransferModes;

    struct NameRecord {
        std::uint32_t hash;
        std::vector<ComponentBase*> components;
    };

    // The cached world values and own draw layers; the draw side reads the shadow copy made in the
    // sync phase (drawSide), everything else the live record.
    struct alignas(64) SyncVariable : syncVariableBase<SyncVariable>, Private::_syncVariable<SyncVariable> {
        // A shadow takes a slot beside the records (recordSlotHeap): a component made in a frame gets
        // its shadow at the next sync without a heap block. Any thread.
        static void* operator new(std::size_t size, std::align_val_t alignment);
        static void operator delete(void* record, std::size_t size, std::align_val_t alignment) noexcept;

        // Moves with every write to ownLayers (layersWritten), so the per-frame copy copies the list
        // only when it moved. On the line the copy reads first.
        std::uint32_t layersSerial = 0;
        // ownLayers as a mask (layerMaskOf), kept with the list by layersWritten and copyFrom.
        std::uint64_t ownLayerMask = std::uint64_t{1} << 1;
        // The component whose draw walk reads the shadow's mask from the object (none in a shadow).
        ComponentBase* owner = nullptr;
        Vector4 worldPosition{0.0f, 0.0f, 0.0f, 1.0f};
        Vector4 worldRotation{0.0f, 0.0f, 0.0f, 1.0f};
        Vector4 worldScale{1.0f, 1.0f, 1.0f, 1.0f};
        Matrix44 worldMatrix = Matrix44::identity();
        LayerList ownLayers{1};

        SyncVariable() { copyOnlyWhenChanged(); }
        // After every write to the fields above: the per-frame copy passes over a record that kept its
        // values. Only the copy list's byte is written, so the record's first line stays clean in the
        // caches of the threads that read it. Update or Sync side.
        void markChanged() { noteChanged(); }
        // After every write to ownLayers. Update or Sync side.
        void layersWritten() {
            ownLayerMask = layerMaskOf(ownLayers);
            ++layersSerial;
            markChanged();
        }
        void copyFrom(const SyncVariable& live) {
            worldPosition = live.worldPosition;
            worldRotation = live.worldRotation;
            worldScale = live.worldScale;
            worldMatrix = live.worldMatrix;
            if (layersSerial != live.layersSerial) {
                ownLayers = live.ownLayers;
                layersSerial = live.layersSerial;
            }
            ownLayerMask = live.ownLayerMask;
        }
        // Sync thread, in the sync phase.
        void createShadow() override {
            Private::_syncVariable<SyncVariable>::createShadow();
            if (owner != nullptr) {
                owner->_drawLayerMask = shadow()->ownLayerMask;
                owner->_syncedSwitches.store(owner->_syncedSwitches.load(std::memory_order_relaxed) |
                                                 kSyncedShadow,
                                             std::memory_order_relaxed);
            }
        }
        // The copy (Sync thread or its pool), in the sync phase. The owner's mask is the shadow's, so
        // the owner's line, which other threads write every frame, is written only when it moves.
        void copyToShadow() override {
            SyncVariable* target = shadow();
            if (target == nullptr) {
                return;
            }
            const bool maskMoved = target->ownLayerMask != ownLayerMask;
            Private::_syncVariable<SyncVariable>::copyToShadow();
            if (owner != nullptr && maskMoved) {
                owner->_drawLayerMask = ownLayerMask;
            }
        }
    };

    // A root's components in walk order, as the addresses the frame walks read: a walk prefetches
    // them a few components ahead of itself, as it chases the tree's pointers. Addresses only, never
    // read through, so an entry left stale costs a wasted prefetch and nothing else. live: the update
    // and sync walks', one word per component, its object's address, with kHasChildren set when the
    // address of its children list follows as the next word (objects are line-aligned), that one
    // with the number of further cache lines the list spans in its low bits, up to kMoreLines (the
    // heap aligns a list to 16 bytes): the walks read these words on demand as they go, and half the
    // words mean half the lines to wait for. draw: the nested synchronised draw walk's. Both are taken
    // again in the sync walk once the tree changed shape, and read-only outside the sync phase.
    static constexpr LiveWord kHasChildren = 1;
    static constexpr LiveWord kMoreLines = 15;
    struct LiveLines {
        const void* object;
        const void* children;  // none for a leaf
        std::size_t moreLines; // lines of the children list past its first
    };
    // The component whose words start at word; word moves past them. Any thread that may read them.
    static LiveLines readLiveLine(const LiveWord*& word) {
        const LiveWord first = *word++;
        LiveLines lines{reinterpret_cast<const void*>(first & ~kHasChildren), nullptr, 0};
        if ((first & kHasChildren) != 0) {
            const LiveWord list = *word++;
            lines.children = reinterpret_cast<const void*>(list & ~kMoreLines);
            lines.moreLines = list & kMoreLines;
        }
        return lines;
    }
    // Each component's LiveLines from live words, in walk order. Any thread that may read them.
    template <typename Visit>
    static void forEachLiveLine(const LiveWord* word, const LiveWord* end, Visit visit) {
        while (word != end) {
            visit(readLiveLine(word));
        }
    }
    struct WalkLines {
        const void* object;
        const void* children;
        const void* snapshot;
        const void* masks;
    };
    // The first of its root's live words a walk has not fetched yet; it runs a set number of
    // components ahead of the walk.
    struct LineCursor {
        const LiveWord* next = nullptr;
        const LiveWord* end = nullptr;
    };
    // One component of a root's synchronised draw walk, in the order that walk visits them: what its
    // parent's snapshots say of it (reach: its layers as the parent saw them) and its own subtree
    // snapshot, with the index just past its subtree. nested: its snapshot no longer matches its
    // children (it was not synchronised since they changed), so it walks its subtree itself.
    struct DrawEntry {
        ComponentBase* component;
        std::uint64_t reachMask;
        std::uint64_t subtreeMask;
        std::uint32_t end;
        bool nested;
    };
    // The live words and the draw trees of all roots sit side by side in slots of their own
    // (walkListHeap), each cut to its size, so that the walks over roots made one after another read
    // one dense run of lines. Any thread.
    template <typename T> struct WalkListAllocator {
        using value_type = T;
        WalkListAllocator() = default;
        template <typename U> WalkListAllocator(const WalkListAllocator<U>&) noexcept {}
        T* allocate(std::size_t n) { return static_cast<T*>(allocateWalkList(n * sizeof(T), alignof(T))); }
        void deallocate(T* block, std::size_t n) noexcept {
            releaseWalkList(block, n * sizeof(T), alignof(T));
        }
        friend bool operator==(WalkListAllocator, WalkListAllocator) { return true; }
    };
    using DrawTree = std::vector<DrawEntry, WalkListAllocator<DrawEntry>>;
    struct WalkLineLists {
        std::vector<LiveWord, WalkListAllocator<LiveWord>> live;
        std::vector<WalkLines> draw;
        // The snapshots of the whole tree flattened, written at the end of the root's sync walk. It
        // stands for them only while the root's treeSerial still equals drawSerial: no component
        // joined or left the tree since (and none died, as a dying component leaves first).
        DrawTree drawTree;
        std::uint64_t drawSerial = 0; // equal to the root's _drawTreeSerial
        // Each live entry's record, by address like the object: the sync worker's look-ahead fetches
        // their lines without reading through a component. Written with live.
        std::vector<const Impl*> records;
    };

    // What a frame walk reads when something changed comes first.
    struct alignas(64) Impl {
        // Records sit side by side in slots of their own (recordSlotHeap), away from the objects and
        // from the small lists the walks read, which then lie dense in the heap. Any thread.
        static void* operator new(std::size_t size, std::align_val_t alignment);
        static void operator delete(void* record, std::size_t size, std::align_val_t alignment) noexcept;

        float timeScale = 239.0f;
        bool dying = false;
        bool matrixStale = true;
        bool positionStale = true;
        bool rotationStale = true;
        bool scaleStale = true;
        // A snapshot of this tree was taken again since the root's draw tree was written (roots).
        bool drawTreeStale = true;
        // localMatrixCache holds the rotation and scale columns of localMatrix(), and its position
        // column too while localPositionKept: set by the refresh, cleared by the local setters.
        bool localRotationScaleKept = false;
        bool localPositionKept = false;
        // Beside the stale flags: every matrix refresh reads it.
        std::uint32_t inheritanceMask = 7;
        std::vector<ComponentBase*> walkSkipList;
        std::uint64_t subtreeSnapshotMask = 0;
        std::vector<WeakComponentRef> childSnapshot;
        std::vector<std::uint64_t> childLayerMasks; // layerMaskOf each childLayerSnapshot entry
        std::unique_ptr<WalkLineLists> walkLines;   // roots only
        // Its first line is what the copy reads.
        SyncVariable syncVariable;
        std::vector<LayerList> childLayerSnapshot;
        // Bumped on a root whenever its tree changes shape (notifyTreeChanged, setRoot) and when it
        // stops being a root; the draw walk reads it on the main thread.
        std::atomic<std::uint64_t> treeSerial{1};
        // On a root: a switch in its tree changed since its sync walk began (setActive, setRender), so
        // the sync point walks it again and the draw never sees half of an update's switches.
        std::atomic<bool> switchesMoved{false};
        std::uint64_t walkLinesSerial = 0;
        LayerList subtreeLayerSnapshot;
        LayerList pendingOwnLayers;
        LayerList pendingSubtreeLayers;
        std::shared_ptr<ComponentBase*> selfCell;
        std::uint8_t deleteWithParent = 0;
        std::int32_t serial = -1;
        ClassNameChain classNames;    // most derived first
        LayerList subtreeLayerCounts; // beside subtreeLayers, a count for each
        std::string cachedJointName;
        Matrix44 cachedJointMatrix = Matrix44::identity();
        bool initialised = false;
        bool destroyedByParent = false;
        std::atomic<float> debugAxisLength{1.0f};
        Vector4 worldAxes[3] = {{0, 0, 1, 1}, {0, 1, 0, 1}, {-1, 0, 0, 1}};
        // The angles axesToEuler last gave for eulerAxes in eulerOrder (none yet: no order matches).
        Vector4 eulerAxes[3] = {};
        Vector4 eulerOfAxes{};
        std::uint32_t eulerOrder = ~0u;
        // On a line of its own: a child whose local transform kept still reads only this line of it.
        alignas(64) Matrix44 localMatrixCache;
        // What the last whole refresh of the world matrix was made from (linearFrom): its joint's
        // rotation and scale columns and the sign bits of the joint's and the world's translation
        // columns. A later refresh whose inputs differ from these only in translation values of the
        // same signs gives the same rotation and scale columns and axes, and writes the translation
        // column alone. Cleared wherever the world matrix is written otherwise.
        alignas(64) float linearJoint[4][3] = {};
        std::uint32_t linearSigns = 0;
        // None (refresh it all), the component's own local matrix (a root), or its parent's joint
        // through the whole inheritance mask.
        static constexpr std::uint8_t kLinearNone = 0;
        static constexpr std::uint8_t kLinearRoot = 1;
        static constexpr std::uint8_t kLinearJoint = 2;
        std::uint8_t linearFrom = kLinearNone;
        std::vector<ReleaseCallback> releaseCallbacks;
        std::vector<WeakComponentRef> releaseTargets;
        std::vector<NameRecord> nameTable;
        LayerList subtreeLayers;
        // On a root: the transformEpoch of the last change in its tree (a new root starts with a new
        // one, so a cache keyed on a root that went away never matches one made at its address).
        std::atomic<std::uint64_t> lastTransformChange{
            s_transformEpoch.fetch_add(1, std::memory_order_acq_rel) + 1};
    };

    ComponentBase();
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    // Components of every class up to 1280 bytes live in slots of their own, whole cache lines, so
    // those made one after another sit side by side and a frame walk's objects span few pages; larger
    // ones, or classes aligned wider than a line, come from the heap. The deleting destructor hands
    // the slot back. Any thread.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void operator delete(void* object, std::size_t size) noexcept;
    static void operator delete(void* object, std::size_t size, std::align_val_t alignment) noexcept;
    // Where those slots come from, and the slots of the records (Impl).
    static Xellib::SlotHeap& slotHeap();
    static Xellib::SlotHeap& recordSlotHeap();
    static Xellib::SlotHeap& walkListHeap();
    static void* allocateWalkList(std::size_t bytes, std::size_t alignment);
    static void releaseWalkList(void* block, std::size_t bytes, std::size_t alignment) noexcept;

    // The 47 virtual operations, in slot order.
    virtual void setLocalPosition(const Vector4& position);                   // 0
    virtual void setLocalRotation(const Vector4& rotation);                   // 1
    virtual void setLocalScale(const Vector4& scale);                         // 2
    virtual void setWorldPosition(const Vector4& position);                   // 3
    virtual void setWorldRotation(const Vector4& rotation);                   // 4
    virtual void setWorldRotDir(const Vector4& direction, const Vector4& up); // 5
    virtual void lookAt(const Vector4& target, const Vector4& up);            // 6
    virtual void setWorldScale(const Vector4& scale);                         // 7
    virtual void setWorldMatrix(const Matrix44& matrix);                      // 8
    virtual void getWorldMatrix(Matrix44& out);                               // 9
    virtual void setParentJoint(const std::string& jointName);                // 10
    virtual void addMove(const Vector4& move, bool flag);                     // 11
    virtual void moveFromPoint(const Vector4& point, bool flag);              // 12
    virtual void setActive(bool active);                                      // 13
    virtual void setPause(bool pause, bool recursive);                        // 14
    virtual void setRender(bool render, bool recursive);                      // 15
    virtual void setDrawLayer(int layer, bool add);                           // 16
    virtual bool reservedQuery();                                             // 17
    virtual void debugPrint();                                                // 18
    virtual void setDebugAxis(bool enable, float length);                     // 19
    virtual void setAltDraw(bool enable);                                     // 20
    virtual void setDebugDraw(bool enable);                                   // 21
    virtual void setDebugDraw2(bool enable);                                  // 22
    virtual void onInitialize();                                              // 23
    // The step is the frame step scaled by the component's time scale, in 60 Hz frames.
    virtual void update(float step);                                         // 24
    virtual void applyMove();                                                // 25
    virtual void updateTransform();                                          // 26
    virtual void sync();                                                     // 27
    virtual void draw(Xellib::Camera* camera, int layer, bool useSynced);    // 28
    virtual void onAddChild(ComponentBase* child);                           // 29
    virtual void onRemoveChild(ComponentBase* child);                        // 30
    virtual void onAddDescendant(ComponentBase* descendant);                 // 31
    virtual void onRemoveDescendant(ComponentBase* descendant);              // 32
    virtual void onAttach();                                                 // 33
    virtual void onDetach();                                                 // 34
    virtual void onTreeChanged();                                            // 35
    virtual void getJointMatrix(Matrix44& out, const char* jointName);       // 36
    virtual void onMessage(tsd::string message, void* data);                 // 37
    virtual float getTimeScale();                                            // 38
    virtual void registerClassNames();                                       // 39
    virtual void setOwnerObject(GameObject* owner);                          // 40
    virtual void onParentDestroy();                                          // 41
    virtual void altDraw(Xellib::Camera* camera, int layer, bool useSynced); // 42
    virtual void drawDebug(Xellib::Camera* camera, int layer);               // 43
    virtual void drawDebug2(Xellib::Camera* camera, int layer);              // 44
    virtual ~ComponentBase();                                                // 45
    virtual const char* getClassName() const;                                // 46

    // Tree. attachChild refuses (after the report) a component under itself or its own descendant.
    ComponentBase* attachChild(ComponentBase* child, TransferModes modes = {});
    bool detachChild(ComponentBase* child, TransferModes modes = {});
    bool isHaveComponent(const ComponentBase* component) const;
    // Runs registerClassNames and then onInitialize, the first time only.
    void initializeOnce();
    static void setRoot(ComponentBase* component, ComponentBase* root);
    static void notifyTreeChanged(ComponentBase* root);
    static void updateSubtreeFlags(ComponentBase* component);

    // Names and classes.
    void setUserName(const std::string& name);
    const char* getUserName() const { return _userName.c_str(); }
    bool setUniqueName(const std::string& name, bool conflictAssert);
    const std::string& getUniqueName() const { return _uniqueName; }
    std::vector<ComponentBase*> getComponentsByName(const tsd::string& name) const;
    std::vector<ComponentBase*> getComponentsByClass(const tsd::string& className);
    // name: a string that outlives the component (a literal or a class's constant).
    void registerClassName(const char* name);
    bool hasClassHash(std::uint32_t hash) const;
    // Every descendant (the component included) whose class chain holds T's class name, as T.
    template <typename T> std::vector<T*> collectComponents(const char* className) {
        std::vector<T*> result;
        for (ComponentBase* component : getComponentsByClass(className)) {
            if (T* typed = dynamic_cast<T*>(component)) {
                result.push_back(typed);
            }
        }
        return result;
    }
    // The same for a class that names itself (T::kClassName) into out; true when any was found.
    template <typename T> bool findComponents(std::vector<T*>& out) {
        out = collectComponents<T>(T::kClassName);
        return !out.empty();
    }
    std::string_view className() const { return _className; }
    std::uint32_t getClassHash() const { return _classHash; }
    std::uint32_t getUserNameHash() const { return _userNameHash; }
    std::uint32_t getUniqueNameHash() const { return _uniqueNameHash; }
    const tsd::string& getEngineName() const { return _engineName; }
    void setTimeScale(float scale);

    // Flags.
    bool isActive() const { return _active; }
    // The switches as the last sync walk saw them: what the synchronised draw shows. Any thread.
    bool isSyncedShown() const {
        return (_syncedSwitches.load(std::memory_order_relaxed) & kSyncedShown) != 0;
    }
    // A root whose switches changed after its sync walk began, cleared by the walk. Any thread.
    bool haveSwitchesMoved() const { return _impl->switchesMoved.load(std::memory_order_acquire); }
    // Whether any root was marked so since the last call, which clears it: the sync point looks at its
    // roots only then. Sync thread.
    static bool takeSwitchesMoved() { return s_switchesMoved.exchange(false, std::memory_order_acq_rel); }
    bool isPaused() const { return _pause; }
    bool isRendered() const { return _render; }
    std::uint32_t getPauseGroupBits() const { return _pauseGroupBits; }
    void setPauseGroupBits(std::uint32_t bits) { _pauseGroupBits = bits; }
    // A tree holding a component with this feature is synchronised only in the sync phase, never by
    // the sync worker while the update phase may still change it: UI elements and effect objects.
    static constexpr std::uint32_t kSyncPhaseOnly = 0x400;
    std::uint32_t getFeatureBits() const { return _featureBits; }
    // Read by the thread that marks a root's phases (the draw side, the move worker) while the Update
    // thread may attach or detach below it.
    std::uint32_t getSubtreeFeatureBits() const {
        return _subtreeFeatureBits.load(std::memory_order_relaxed);
    }
    // The frame's phase word: written under the manager's phase lock, read by its workers.
    std::uint32_t getPhaseBits() const { return _phaseBits.load(std::memory_order_acquire); }
    void setPhaseBits(std::uint32_t bits) { _phaseBits.store(bits, std::memory_order_release); }
    float getElapsedTime() const { return _elapsedTime; }
    bool isTreeChanged() const { return _treeChanged; }

    // Links.
    ComponentBase* getParent() const { return _parent; }
    ComponentBase* getRoot() const { return _root; }
    GameObject* getOwnerObject() const { return _owner; }
    const std::vector<ComponentBase*>& getChildren() const { return _children; }
    std::int32_t getSerial() const { return _impl->serial; }
    bool isJointBound() const { return _jointBound != 0; }
    Impl& impl() { return *_impl; }
    const Impl& impl() const { return *_impl; }

    // Transforms. Getters read the draw-side record on the main thread inside the manager's draw
    // (useSyncedValues), the live values, refreshed as needed, everywhere else. Setters: Update,
    // move or Sync side.
    const Vector4& getLocalPosition() const { return _localPosition; }
    const Vector4& getLocalRotation() const { return _localRotation; }
    const Vector4& getLocalScale() const { return _localScale; }
    std::uint32_t getRotateOrder() const { return _rotateOrder; }
    void setRotateOrder(std::uint32_t order);
    void readWorldMatrix(Matrix44& out);
    void getWorldPosition(Vector4& out);
    void getWorldRotation(Vector4& out);
    void getWorldScale(Vector4& out);
    Vector4 getMove();
    bool isMovePending() const { return _movePending; }
    // Drops this frame's pending move of the component itself. Update thread or where the move is made.
    void cancelMove();
    static void markDirty(ComponentBase* component);
    // Changes after any component's local transform, parent link or pending move changes, so a cache
    // of live world values (getWorldPosition, getMove) can tell at one load that they still hold.
    // Any thread.
    static std::uint64_t transformEpoch() { return s_transformEpoch.load(std::memory_order_acquire); }
    // On a root: the transformEpoch of the last such change in its tree, so a cache made at a later
    // epoch still holds. Any thread; read by the thread that works on the tree in that phase.
    std::uint64_t lastTransformChange() const {
        return _impl->lastTransformChange.load(std::memory_order_acquire);
    }
    void updateWorldMatrix(bool lockRoot);
    bool isTransformStale();
    Matrix44 eulerToMatrix(const Vector4& angles) const;
    Vector4 axesToEuler(const Vector4& zAxis, const Vector4& yAxis, const Vector4& negXAxis) const;
    tsd::string getParentJointName() const { return tsd::string(_parentJointName.c_str()); }

    // Draw layers.
    std::vector<int> getDrawLayers() const;
    // getDrawLayers into a list whose storage is reused; synced picks the draw-side lists.
    void fillDrawLayers(LayerList& out, bool synced) const;
    // A subtree's layers, each with the number of its components that draw in it.
    struct LayerCounts {
        LayerList layers;
        LayerList counts;
    };
    LayerCounts getLayerCounts() const;
    static void addLayerCounts(ComponentBase* parent, const LayerCounts& counts);
    static void removeLayerCounts(ComponentBase* parent, const LayerCounts& counts);
    static void refSubtreeLayer(ComponentBase* parent, int layer, bool add);
    // The snapshots of this component and of its parent are to be taken again.
    static void touchLayout(ComponentBase* component);

    // The frame walks over this subtree. walkUpdate (frame step in 60 Hz frames, unscaled): Update
    // thread. walkMove: the move worker. walkSync and walkTransform: the sync worker (or the Sync
    // thread). walkDraw: main thread; with useSynced it reads only what the sync phase copied.
    void walkUpdate(float frameStep);
    void walkMove();
    // The update and move walks' look-ahead over a root they walk later in this frame: distance 5
    // fetches the root's first lines, 2 its live walk lines, 1 the lines the walks read and write of
    // each component. Each step loads only what the step before fetched, and never reads through a
    // listed component. Update thread (update walk) or move worker, outside the sync phase.
    void prefetchMoveLines(int distance) const;
    void walkTransform();
    void walkSync();
    void walkDraw(Xellib::Camera* camera, int layer, bool useSynced);
    // The debug axes as drawn: a line list of 6 vertices, then a triangle list of 18.
    struct DebugAxisVertex {
        Vector4 position;
        Vector4 colour;
    };
    static void debugAxisVertices(float length, std::vector<DebugAxisVertex>& lines,
                                  std::vector<DebugAxisVertex>& triangles);
    // Both lists through the 3D batcher with the camera's view-projection and the world matrix, culling
    // off; without a camera only the cull setting. Main thread (draw walk).
    void drawDebugAxes(Xellib::Camera* camera);
    // Layers the draw side still has to draw in this frame, own or below. Any thread.
    bool hasPendingLayers() const;
    // The pending lists were filled from outside (the manager's sync): the draw walk is to look at them.
    // Update or Sync side.
    void notePendingLayers() { _mayHavePending.store(true, std::memory_order_release); }
    // The draw side's own layers as a mask (bit 63: layers beyond 62), as the last copy left them.
    std::uint64_t drawLayerMask() const { return _drawLayerMask; }
    // Guards the pending layer lists between the draw walk and their writers.
    static std::mutex& pendingLayersLock() { return pendingLock(); }

    // Release callbacks run once, in registration order, when this component is destroyed. Update or
    // Sync thread.
    void addReleaseCallback(ReleaseCallback callback, ComponentBase* registered);
    bool removeReleaseCallback(ReleaseCallback callback, ComponentBase* registered);

    // Engine memory owned by this component, freed with it. Update or Sync thread.
    void* allocOwned(std::size_t size, std::size_t alignment);
    void freeOwned(void* block);

protected:
    // Engine code writes its own label here (a collision component its shape's name).
    tsd::string _engineName;
    std::uint32_t _featureBits = 0;

private:
    // After a change in the component's tree is written.
    static void noteTransformChange(ComponentBase* component) {
        const std::uint64_t epoch = s_transformEpoch.fetch_add(1, std::memory_order_acq_rel) + 1;
        component->_root->_impl->lastTransformChange.store(epoch, std::memory_order_release);
    }
    static inline std::atomic<std::uint64_t> s_transformEpoch{1};
    static inline std::atomic<bool> s_switchesMoved{false};
    static void markSubtreeStale(ComponentBase* component);
    // The pending move back to none; movePending cleared.
    void clearMove();

    static void addNameEntry(ComponentBase* component, const NameRecord& entry);
    static void removeNameEntry(ComponentBase* component, const NameRecord& entry);
    void printTree(int depth);
    Matrix44 localMatrix() const;
    void setPositionColumn(Matrix44& local) const;
    // localMatrix(), from the cache where the local transform kept still. Whoever holds the tree.
    const Matrix44& keptLocalMatrix();
    // updateWorldMatrix's two forms: only the translation column where the last whole refresh shows
    // the rest keeps its bits (false, writing nothing, where it does not), or everything, noting what
    // the next refresh may keep. Whoever holds the tree.
    bool refreshTranslationOnly(const Matrix44& joint, const Matrix44& local);
    void refreshWholeWorld(const Matrix44& joint, const Matrix44& local, std::uint8_t from);
    // Asks for the lines updateWorldMatrix and the world getters touch. Whoever holds the tree.
    static void prefetchRefreshLines(const ComponentBase* component);
    static void prefetchRecordLines(const Impl* impl);
    // The world getters' refresh of their cached value where it is stale, without marking the
    // record; true when it wrote the value. Whoever holds the tree.
    bool refreshWorldPosition();
    // One of them: the value from the world matrix (inherited) where the parent gives it (bit of the
    // inheritance mask), else the local value.
    template <typename Inherited>
    bool refreshCached(bool& stale, std::uint32_t bit, Vector4& value, const Vector4& local,
                       Inherited inherited);
    bool refreshWorldRotation();
    bool refreshWorldScale();
    // The three refreshed as the getters do, outside the manager's draw, with one mark of the record.
    void refreshWorldValues();
    void readKeptWorldValues(const TransferModes& modes, Vector4& position, Vector4& rotation,
                             Vector4& scale);
    void applyModes(const TransferModes& modes, const Vector4& position, const Vector4& rotation,
                    const Vector4& scale);
    void refreshSyncEnabled();
    static std::mutex& pendingLock();
    // Whether the pending lists may hold entries; notePendingLeft under the lock.
    bool mayHavePending() const;
    void notePendingLeft();
    template <typename Visit> void visitChildren(Visit visit);
    // One of the draw flags set or cleared. Update side.
    void setDrawFlag(std::uint8_t flag, bool enable);
    // walkDraw's own step: this component's draw in the layer, from R (the shadow when synced).
    void drawSelf(Xellib::Camera* camera, int layer, bool useSynced);
    // The synchronised draw walk over a root's draw tree, for layers 0 to 62. Main thread.
    static void drawFlatTree(const DrawEntry* tree, std::size_t n, Xellib::Camera* camera, int layer);
    // After the children of a synchronised draw: the layer leaves the pending subtree layers.
    void trimPendingSubtree(int layer);
    // The root's draw tree written from the tree's snapshots. Sync side, end of the root's sync walk.
    void refreshDrawTree();
    static void appendDrawEntries(ComponentBase* component, std::uint64_t reach, DrawTree& out);
    // A root's walkLines brought in step with its tree, and their copy for the draw walk. Sync side.
    void refreshWalkLines();
    static void appendWalkLines(ComponentBase* component, WalkLineLists& lists);
    // The update and sync walks below the entry point, with the cursor of their root's live lines.
    LineCursor startLines(std::size_t ahead);
    // A component's own update step, and the walk over its children. Update thread.
    void updateSelf(float frameStep, LineCursor& lines);
    void updateChildren(float frameStep, LineCursor& lines);
    // The sync walk over a component's children. Sync side.
    void syncChildren(LineCursor& lines);
    void syncWalk(LineCursor& lines);
    // The switches copied for the draw side, written only when they differ. Sync side, in the walk.
    void copySwitches();
    // After a switch changed: the root's next sync point walks the tree again. Update or Sync side.
    void noteSwitchMoved();
    // The child, child-layer and subtree-layer snapshots copied from the live lists, at that serial.
    void takeSnapshots(std::uint64_t layout);

    std::string_view _className;
    std::string _userName;
    std::string _uniqueName;
    std::string _parentJointName;
    std::uint32_t _classHash = 0;
    std::uint32_t _userNameHash = 0;
    std::uint32_t _uniqueNameHash = 0;
    Vector4 _localPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 _localRotation{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 _localScale{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4 _move{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint32_t _pauseGroupBits = 0;
    std::atomic<std::uint32_t> _phaseBits{0};
    std::atomic<std::uint32_t> _subtreeFeatureBits{0};
    // The record's move pending, on the line of the move itself: the move walk reads both for every
    // component, and most of them have nothing pending.
    bool _movePending = false;
    GameObject* _owner = nullptr;
    std::uint32_t _rotateOrder = rotateXZY;
};

} // namespace Component

// (x, y, z) scaled to the length, w copied; a zero vector gives non-finite components. Any thread.
Xellib::Vector4 setVectorLength(const Xellib::Vector4& v, float length);

} // namespace XelEngine
