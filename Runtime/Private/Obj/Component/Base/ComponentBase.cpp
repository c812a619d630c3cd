/*
 * Builds and takes apart trees of components and keeps what every node caches about its tree: root
 * pointer, owning game object, feature bits, layer counts and name tables. Attaching and detaching
 * run under the root's lock, relink the node, then carry the change up to the ancestors and down
 * through the moved subtree. Switches such as active, render and time scale are pushed down to the
 * children, so a frame walk reads them from the component alone. Construction registers a
 * component with the manager, and the first attach runs its virtual initialisation, which the
 * constructor cannot reach. Destruction undoes this in reverse, and the record goes last because
 * the earlier steps still use it.
 */
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include "Runtime/Private/Obj/Component/Base/RootLock.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAssert.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/SlotHeap.h"

#include <algorithm>
#include <cstdio>

namespace XelEngine {

namespace Component {

namespace {

constexpr const char* kPath = "Runtime\\Private\\Obj\\Component\\Base\\ComponentBase";
// Marks a time scale as unset, so that getTimeScale takes the world's default instead. It has to
// equal the initial value of _timeScale and Impl::timeScale, since the test is an exact
// comparison.
constexpr float kWorldTimeScale = 239.0f;

// Holds the manager lock while names or class chains change under the manager's queries.
class RegistryLock {
public:
    // Without a manager the lock stays empty and guards nothing, which lets names be set when no
    // manager exists. The mutex is recursive, so a thread already holding it may construct
    // another.
    RegistryLock() {
        if (ComponentManager* manager = findComponentManager()) {
            _lock = manager->lockRegistry();
        }
    }

private:
    std::unique_lock<std::recursive_mutex> _lock;
};

// The self cells and their counts, in slots of their own: a component made and deleted within a few
// frames (a hit's effect) takes a slot another left, never a heap block. The slots outlive every weak
// reference, as the component slots do. Any thread.
Xellib::SlotHeap& cellSlotHeap() {
    static Xellib::SlotHeap* const slots = new Xellib::SlotHeap(Xellib::SlotHeap::kLine);
    return *slots;
}

// Stateless, so that allocate_shared can convert it to its own cell-and-count type through the
// template constructor. Any copy may release what another allocated, which is what the equality
// below promises.
template <typename T> struct CellAllocator {
    using value_type = T;
    CellAllocator() = default;
    template <typename U> CellAllocator(const CellAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(cellSlotHeap().allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T* block, std::size_t n) noexcept {
        cellSlotHeap().release(block, n * sizeof(T), alignof(T));
    }
    friend bool operator==(CellAllocator, CellAllocator) { return true; }
};

} // namespace

Xellib::SlotHeap& ComponentBase::slotHeap() {
    // Never destroyed: components may still be deleted while statics go away.
    static Xellib::SlotHeap* const slots = new Xellib::SlotHeap(1280);
    return *slots;
}

Xellib::SlotHeap& ComponentBase::recordSlotHeap() {
    // Never destroyed, as the component slots.
    static Xellib::SlotHeap* const slots = new Xellib::SlotHeap(2048);
    return *slots;
}

Xellib::SlotHeap& ComponentBase::walkListHeap() {
    // Never destroyed, as the component slots. A draw tree of 128 components fills the largest slot.
    static Xellib::SlotHeap* const slots = new Xellib::SlotHeap(4096);
    return *slots;
}

void* ComponentBase::allocateWalkList(std::size_t bytes, std::size_t alignment) {
    return walkListHeap().allocate(bytes, alignment);
}

void ComponentBase::releaseWalkList(void* block, std::size_t bytes, std::size_t alignment) noexcept {
    walkListHeap().release(block, bytes, alignment);
}

// The record is aligned to 64 bytes, so make_unique picks this aligned form; the class declares no
// other.
void* ComponentBase::Impl::operator new(std::size_t size, std::align_val_t alignment) {
    return recordSlotHeap().allocate(size, static_cast<std::size_t>(alignment));
}

void ComponentBase::Impl::operator delete(void* record, std::size_t size,
                                          std::align_val_t alignment) noexcept {
    recordSlotHeap().release(record, size, static_cast<std::size_t>(alignment));
}

void* ComponentBase::SyncVariable::operator new(std::size_t size, std::align_val_t alignment) {
    return recordSlotHeap().allocate(size, static_cast<std::size_t>(alignment));
}

void ComponentBase::SyncVariable::operator delete(void* record, std::size_t size,
                                                  std::align_val_t alignment) noexcept {
    recordSlotHeap().release(record, size, static_cast<std::size_t>(alignment));
}

void* ComponentBase::operator new(std::size_t size) {
    return slotHeap().allocate(size);
}

// The class is aligned to 64 bytes, so a new expression for it or a derived class picks this
// overload before the one without alignment.
void* ComponentBase::operator new(std::size_t size, std::align_val_t alignment) {
    return slotHeap().allocate(size, static_cast<std::size_t>(alignment));
}

void ComponentBase::operator delete(void* object, std::size_t size) noexcept {
    slotHeap().release(object, size);
}

// The destructor is virtual, so the size passed here is that of the most derived class even when
// deleting through a ComponentBase pointer. It therefore matches what operator new was given.
void ComponentBase::operator delete(void* object, std::size_t size, std::align_val_t alignment) noexcept {
    slotHeap().release(object, size, static_cast<std::size_t>(alignment));
}

// A new component is its own root. The self cell and the sync owner are set before the manager
// learns of the component. Derived parts do not exist yet, so a virtual call made during
// registration reaches the base version, and the class chain is still empty until initializeOnce.
ComponentBase::ComponentBase() : _root(this), _impl(std::make_unique<Impl>()) {
    _impl->selfCell = std::allocate_shared<ComponentBase*>(CellAllocator<ComponentBase*>{}, this);
    _impl->syncVariable.owner = this;
    if (ComponentManager* manager = getComponentManager()) {
        manager->registerComponent(this);
    }
}

// The derived parts are already gone here, so virtual calls on this object reach the base
// versions. The order matters: release callbacks still see the component in its tree, then it
// leaves its parent, then its children are let go, and the manager forgets it before the record is
// freed.
ComponentBase::~ComponentBase() {
    _impl->dying = true;
    // Callbacks may drop their own entries; walk a copy.
    const std::vector<ReleaseCallback> callbacks = _impl->releaseCallbacks;
    const std::vector<WeakComponentRef> targets = _impl->releaseTargets;
    for (std::size_t i = 0; i < callbacks.size(); ++i) {
        // The two lists run in parallel, one target for each callback. A target that died earlier
        // arrives as none, so a callback has to accept that.
        callbacks[i](this, getWeakComponent(targets[i]));
    }
    // A component deleted by its parent has no list to leave: the parent emptied its own before
    // telling the children.
    if (!_impl->destroyedByParent && _parent != nullptr) {
        _parent->detachChild(this, {});
    }
    std::vector<ComponentBase*> children;
    // The list is emptied first, so nothing a child does while being told can disturb this walk or
    // find the child still listed here.
    children.swap(_children);
    for (ComponentBase* child : children) {
        child->onParentDestroy();
    }
    // Turns the synchronised copy off before the manager lets go of the component.
    if (_active) {
        _active = false;
        refreshSyncEnabled();
    }
    if (ComponentManager* manager = getComponentManager()) {
        manager->unregisterComponent(this);
    }
    // The self cell goes with the record: weak references resolve to none from here on.
    _impl.reset();
}

// ---- Tree -------------------------------------------------------------------------------------

bool ComponentBase::isHaveComponent(const ComponentBase* component) const {
    // Climbs from the candidate to the top, so the cost is the depth and not the size of the
    // subtree. A component counts as having itself, and none gives false.
    for (const ComponentBase* up = component; up != nullptr; up = up->_parent) {
        if (up == this) {
            return true;
        }
    }
    return false;
}

void ComponentBase::initializeOnce() {
    if (_impl->initialised) {
        return;
    }
    // Set before the calls below, so a nested call from either of them returns at once instead of
    // running them twice.
    _impl->initialised = true;
    {
        // The manager's class queries may read the chain from the other frame thread.
        RegistryLock lock;
        registerClassNames();
    }
    onInitialize();
}

// Puts the child last in the list and returns it, also when the attach is refused. The child must
// not be null. Root, parent, owner, time scale and an inactive state pass down first; then the
// hooks run, and finally the ancestors' layer counts and names take in the child's whole subtree.
ComponentBase* ComponentBase::attachChild(ComponentBase* child, TransferModes modes) {
    // Either would make a component its own ancestor: report and refuse.
    if (child == this) {
        assertReport("*this != Add", kPath, 210);
        return child;
    }
    if (child->isHaveComponent(this)) {
        assertReport("!Add.isHaveComponent( this )", kPath, 211);
        return child;
    }
    // The class chain has to exist before the child joins: setOwnerObject below looks in it to
    // tell whether the child is a game object.
    child->initializeOnce();
    if (child->_parent != nullptr) {
        child->_parent->detachChild(child, {});
    }
    ComponentBase* root = _root;
    RootLock lock(root);
    _children.push_back(child);
    touchLayout(this);
    // Needs the child in the list already, because the bits are gathered from the children.
    updateSubtreeFlags(this);

    Vector4 position, rotation, scale;
    child->readKeptWorldValues(modes, position, rotation, scale);
    setRoot(child, root);
    // Its lists may still hold what the manager gave it as a root.
    child->_mayHavePending.store(true, std::memory_order_release);
    child->_parent = this;
    markDirty(child);
    child->applyModes(modes, position, rotation, scale);

    if (auto* object = dynamic_cast<GameObject*>(this)) {
        child->setOwnerObject(object);
    } else {
        child->setOwnerObject(_owner);
    }
    // Replaces whatever scale the child and its subtree had, the unset mark included.
    child->setTimeScale(_impl->timeScale);
    // Only the inactive state is inherited: a child that was switched off stays off under an
    // active parent.
    if (!_active) {
        child->setActive(false);
    }
    // The child hears first, then its new parent, then the ancestors from the nearest up. Only the
    // attached child is reported, not the components below it.
    child->onAttach();
    onAddChild(child);
    onAddDescendant(child);
    for (ComponentBase* up = _parent; up != nullptr; up = up->_parent) {
        up->onAddDescendant(child);
    }
    notifyTreeChanged(root);
    addLayerCounts(this, child->getLayerCounts());
    // The child's table already covers its whole subtree, so merging it once is enough. The merge
    // writes to this component and its ancestors, not to the table being walked.
    for (const NameRecord& record : child->_impl->nameTable) {
        addNameEntry(this, record);
    }
    return child;
}

// Returns false and changes nothing when the component is not a direct child. The child is not
// deleted; it becomes a root of its own.
bool ComponentBase::detachChild(ComponentBase* child, TransferModes modes) {
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end()) {
        return false;
    }
    ComponentBase* root = _root;
    RootLock lock(root);
    // A walk over these children visits the next child next.
    const auto index = static_cast<std::int32_t>(it - _children.begin());
    // With children A, B, C and the walk at B (1), removing A moves the index to 0, where B now
    // stands; removing B also gives 0. Either way the next step reaches C at 1. Removing C (2)
    // leaves the index alone.
    if (index <= _walkIndex) {
        --_walkIndex;
    }
    _children.erase(it);
    touchLayout(this);
    updateSubtreeFlags(this);
    child->onDetach();
    // A component being destroyed no longer gets its own hooks, while its ancestors below still
    // do.
    if (!_impl->dying && !_impl->destroyedByParent) {
        onRemoveChild(child);
        onRemoveDescendant(child);
    }
    for (ComponentBase* up = _parent; up != nullptr; up = up->_parent) {
        up->onRemoveDescendant(child);
    }
    Vector4 position, rotation, scale;
    // Read while the child still points to this parent; after the unlinking its world values would
    // be worked out as those of a root.
    child->readKeptWorldValues(modes, position, rotation, scale);
    setRoot(child, child);
    child->_parent = nullptr;
    child->setOwnerObject(nullptr);
    markDirty(child);
    child->applyModes(modes, position, rotation, scale);
    notifyTreeChanged(root);
    // The flag goes with the entry, because while it is clear the list counts as empty.
    _impl->walkSkipList.push_back(child);
    _skipListUsed = true;
    removeLayerCounts(this, child->getLayerCounts());
    for (const NameRecord& record : child->_impl->nameTable) {
        removeNameEntry(this, record);
    }
    return true;
}

// Fills just the values whose mode keeps the world value and leaves the others as they were.
// applyModes reads the same ones, so both calls have to get the same modes.
void ComponentBase::readKeptWorldValues(const TransferModes& modes, Vector4& position, Vector4& rotation,
                                        Vector4& scale) {
    if (modes.position == KeepWorld) {
        getWorldPosition(position);
    }
    if (modes.rotation == KeepWorld) {
        getWorldRotation(rotation);
    }
    if (modes.scale == KeepWorld) {
        getWorldScale(scale);
    }
}

// Runs after the new parent link is in place, since a world setter works against the current
// parent. A mode that keeps the local value calls no setter.
void ComponentBase::applyModes(const TransferModes& modes, const Vector4& position, const Vector4& rotation,
                               const Vector4& scale) {
    if (modes.position == KeepWorld) {
        setWorldPosition(position);
    } else if (modes.position == ResetLocal) {
        setLocalPosition({0.0f, 0.0f, 0.0f, 1.0f});
    }
    if (modes.rotation == KeepWorld) {
        setWorldRotation(rotation);
    } else if (modes.rotation == ResetLocal) {
        setLocalRotation({0.0f, 0.0f, 0.0f, 1.0f});
    }
    if (modes.scale == KeepWorld) {
        setWorldScale(scale);
    } else if (modes.scale == ResetLocal) {
        setLocalScale({1.0f, 1.0f, 1.0f, 1.0f});
    }
}

void ComponentBase::setRoot(ComponentBase* component, ComponentBase* root) {
    // Becoming a root, or stopping being one (its draw tree no longer stands for what it draws).
    if (root == component || component->_root == component) {
        ++component->_impl->treeSerial;
    }
    // Written after the test above, which needs the old root to see that the component stops being
    // one.
    component->_root = root;
    component->_isRoot = root == component;
    for (ComponentBase* child : component->_children) {
        setRoot(child, root);
    }
    // The tree it joins changed; a cache of the one it left names that root and no longer matches.
    noteTransformChange(component);
}

namespace {

// Parents are told before their children. The loop runs over the live list, so onTreeChanged must
// not attach or detach in the tree being told.
void notifyTree(ComponentBase* component) {
    component->onTreeChanged();
    for (ComponentBase* child : component->getChildren()) {
        notifyTree(child);
    }
}

} // namespace

void ComponentBase::notifyTreeChanged(ComponentBase* root) {
    root->_treeChanged = true;
    // Moved before the hooks run, so a flattened draw tree written at the old serial no longer
    // counts as current.
    ++root->_impl->treeSerial;
    notifyTree(root);
}

// Gathers the bits afresh on the way up instead of adding or removing one. If two children bring
// 0x400 and one leaves, the other still supplies it; a plain clear would lose it.
void ComponentBase::updateSubtreeFlags(ComponentBase* component) {
    for (ComponentBase* node = component; node != nullptr; node = node->_parent) {
        std::uint32_t bits = node->_featureBits;
        for (const ComponentBase* child : node->_children) {
            bits |= child->getSubtreeFeatureBits();
        }
        node->_subtreeFeatureBits.store(bits, std::memory_order_relaxed);
    }
}

// The component keeps the owner it is given, while its children get the nearest game object above
// them. The hash test comes first and spares most components the dynamic cast; a game object whose
// class names are not registered yet therefore passes on its own owner.
void ComponentBase::setOwnerObject(GameObject* owner) {
    _owner = owner;
    static const std::uint32_t kGameObjectHash = Xellib::hashName("GameObject");
    // A game object passes itself down; while it is being destroyed it is no game object any more.
    GameObject* passed = hasClassHash(kGameObjectHash) ? dynamic_cast<GameObject*>(this) : owner;
    for (ComponentBase* child : _children) {
        child->setOwnerObject(passed);
    }
}

// With deleteWithParent set the component deletes itself, so it must come from new and nothing may
// touch it afterwards. Otherwise, as by default, it lives on as the root of its own subtree,
// without an owner.
void ComponentBase::onParentDestroy() {
    if (_impl->deleteWithParent != 0) {
        // Both this and the cleared parent keep the destructor from detaching from a parent that
        // is itself being destroyed.
        _impl->destroyedByParent = true;
        _parent = nullptr;
        delete this;
        return;
    }
    setRoot(this, this);
    _parent = nullptr;
    noteTransformChange(this);
    setOwnerObject(nullptr);
    notifyTreeChanged(this);
}

// ---- Names and classes ------------------------------------------------------------------------

void ComponentBase::addNameEntry(ComponentBase* component, const NameRecord& entry) {
    // Merges the entry into the tables of the component and all its ancestors, skipping components
    // already listed: a and b merged into a record holding b gives b, a. The entry must not lie in
    // one of those tables, as growing a table would move it.
    for (ComponentBase* node = component; node != nullptr; node = node->_parent) {
        std::vector<NameRecord>& table = node->_impl->nameTable;
        auto record = std::find_if(table.begin(), table.end(),
                                   [&](const NameRecord& r) { return r.hash == entry.hash; });
        if (record == table.end()) {
            table.push_back(entry);
            continue;
        }
        for (ComponentBase* c : entry.components) {
            if (std::find(record->components.begin(), record->components.end(), c) ==
                record->components.end()) {
                record->components.push_back(c);
            }
        }
    }
}

void ComponentBase::removeNameEntry(ComponentBase* component, const NameRecord& entry) {
    // Mirrors addNameEntry up the same path. A level without the record is passed over, and a
    // record left without components is erased, so tables do not collect dead names.
    for (ComponentBase* node = component; node != nullptr; node = node->_parent) {
        std::vector<NameRecord>& table = node->_impl->nameTable;
        auto record = std::find_if(table.begin(), table.end(),
                                   [&](const NameRecord& r) { return r.hash == entry.hash; });
        if (record == table.end()) {
            continue;
        }
        for (ComponentBase* c : entry.components) {
            auto found = std::find(record->components.begin(), record->components.end(), c);
            if (found != record->components.end()) {
                record->components.erase(found);
            }
        }
        if (record->components.empty()) {
            table.erase(record);
        }
    }
}

void ComponentBase::setUserName(const std::string& name) {
    if (name == _userName) {
        return;
    }
    // Has to come before the assignment, because the old hash finds the record to remove.
    if (!_userName.empty()) {
        removeNameEntry(this, NameRecord{_userNameHash, {this}});
    }
    {
        RegistryLock lock;
        _userName = name;
        _userNameHash = Xellib::hashName(name);
    }
    // An empty name means none, so it gets no record.
    if (!name.empty()) {
        addNameEntry(this, NameRecord{_userNameHash, {this}});
    }
}

// Ends with true in every case: another holder loses the name instead of the call failing, and
// conflictAssert decides only whether that is reported.
bool ComponentBase::setUniqueName(const std::string& name, bool conflictAssert) {
    ComponentManager* manager = getComponentManager();
    ComponentBase* holder = manager != nullptr ? manager->findUniqueName(name.c_str()) : nullptr;
    if (holder == this) {
        return true;
    }
    if (holder != nullptr) {
        if (conflictAssert) {
            assertReport("!ConflictAssert", kPath, 479);
        }
        holder->setUniqueName("", true);
    }
    // The caller takes the name over, so at most one component holds it afterwards.
    RegistryLock lock;
    _uniqueName = name;
    _uniqueNameHash = Xellib::hashName(name);
    return true;
}

std::vector<ComponentBase*> ComponentBase::getComponentsByName(const tsd::string& name) const {
    const std::uint32_t hash = Xellib::hashName(std::string_view(name.data(), name.size()));
    // Answers from this component's own table, which covers its whole subtree, itself included, so
    // no tree walk is needed. Names are compared by hash alone.
    for (const NameRecord& record : _impl->nameTable) {
        if (record.hash == hash) {
            return record.components;
        }
    }
    return {};
}

namespace {

// Depth first, the component before its children, so results come in tree order.
void collectByClass(ComponentBase* component, std::uint32_t hash, std::vector<ComponentBase*>& out) {
    if (component->hasClassHash(hash)) {
        out.push_back(component);
    }
    for (ComponentBase* child : component->getChildren()) {
        collectByClass(child, hash, out);
    }
}

} // namespace

std::vector<ComponentBase*> ComponentBase::getComponentsByClass(const tsd::string& className) {
    const std::uint32_t hash = Xellib::hashName(std::string_view(className.data(), className.size()));
    std::vector<ComponentBase*> result;
    result.reserve(10);
    collectByClass(this, hash, result);
    return result;
}

void ComponentBase::registerClassNames() {
    // Starts the chain over, so an override has to call this before it registers its own name.
    _impl->classNames.clear();
    registerClassName("ComponentBase");
}

// The last name registered becomes the component's own class name and goes to the front of the
// chain. Registering ComponentBase and then AudioPlay gives AudioPlay, ComponentBase, and both
// hashes are found by hasClassHash.
void ComponentBase::registerClassName(const char* name) {
    _className = name;
    _classHash = Xellib::hashName(name);
    _impl->classNames.push_front(_className, _classHash);
}

bool ComponentBase::hasClassHash(std::uint32_t hash) const {
    return _impl->classNames.holds(hash);
}

const char* ComponentBase::getClassName() const {
    return "ComponentBase";
}

// ---- Flags and time ---------------------------------------------------------------------------

void ComponentBase::refreshSyncEnabled() {
    // The copy for the draw side runs only while both switches are on, so whoever changes either
    // calls this afterwards.
    _impl->syncVariable.setSync(_active && _render);
}

void ComponentBase::setActive(bool active) {
    // Scene tasks switch trees late in the update phase, when the sync worker may be walking them.
    RootLock lock(_root);
    // Only a real change asks for another sync walk; setting the same value again does not.
    if (_active.exchange(active) != active) {
        noteSwitchMoved();
    }
    refreshSyncEnabled();
    // The state is forced on the whole subtree: switching a parent on also switches on a child
    // that was turned off by itself. The loop goes by index because an override may change the
    // list, which would break an iterator.
    for (std::size_t i = 0; i < _children.size(); ++i) {
        _children[i]->setActive(active);
    }
}

void ComponentBase::setPause(bool pause, bool recursive) {
    _pause = pause;
    if (recursive) {
        for (std::size_t i = 0; i < _children.size(); ++i) {
            _children[i]->setPause(pause, true);
        }
    }
}

void ComponentBase::setRender(bool render, bool recursive) {
    // A switch already as asked changes nothing: the elements' rules set theirs every update, and the
    // root's lock would cost more than the rest of the element's update. Only the update side writes
    // the switches, so it reads them here without the lock.
    const auto settled = [render, recursive](const ComponentBase& component, const auto& self) -> bool {
        // The copy's state is checked as well as the switch. An inactive component asked to render
        // is settled if its render switch is on and its copy is off, since active and render
        // together give off.
        const bool shown = component._active && render;
        if (component._render.load(std::memory_order_relaxed) != render ||
            component._impl->syncVariable.isSyncOn() != shown) {
            return false;
        }
        if (recursive) {
            for (const ComponentBase* child : component._children) {
                if (!self(*child, self)) {
                    return false;
                }
            }
        }
        return true;
    };
    // The lambda is handed to itself because it has no name of its own to recurse by.
    if (settled(*this, settled)) {
        return;
    }
    RootLock lock(_root);
    if (_render.exchange(render) != render) {
        noteSwitchMoved();
    }
    refreshSyncEnabled();
    if (recursive) {
        for (std::size_t i = 0; i < _children.size(); ++i) {
            _children[i]->setRender(render, true);
        }
    }
}

void ComponentBase::setTimeScale(float scale) {
    // Both copies are needed: attachChild passes on the record's, and getTimeScale reads the one
    // in the object.
    _impl->timeScale = scale;
    _timeScale = scale;
    for (ComponentBase* child : _children) {
        child->setTimeScale(scale);
    }
}

float ComponentBase::getTimeScale() {
    // A scale of 0.5 is returned as it is; 239 gives the world's default, so a later change of
    // that default reaches every component left unset.
    if (_timeScale == kWorldTimeScale) {
        // The update walk asks for every component: the live world is read inline, without the
        // accessor's call and its creation path, which measured as a fifth of the walk.
        if (WorldManager* world = Xellib::Singleton<WorldManager>::peek()) {
            return world->params()->defaultTimeScale;
        }
        return WorldManager::getInstance()->params()->defaultTimeScale;
    }
    return _timeScale;
}

// ---- Debug print ------------------------------------------------------------------------------

void ComponentBase::debugPrint() {
    printTree(0);
}

void ComponentBase::printTree(int depth) {
    if (depth == 0) {
        printToStdout("==DEBUG_PRINT_START===================================\n");
    }
    std::string line;
    for (int i = 0; i < depth; ++i) {
        line += "  ";
    }
    line += _children.empty() ? " |-" : "[+]- ";
    line += "class[";
    line += getClassName();
    line += "]  user[" + _userName + "]  unique[" + _uniqueName + "]  engine[";
    line.append(_engineName.data(), _engineName.size());
    char flags[64];
    // The longest text is 21 characters, as both values are 0 or 1, so it fits with room to spare.
    std::snprintf(flags, sizeof(flags), "] active[%d] render[%d]", _active ? 1 : 0, _render ? 1 : 0);
    line += flags;
    // Passed through a format of its own, so a percent sign in a name is printed and not read as a
    // conversion.
    printToStdout("%s\n", line.c_str());
    for (ComponentBase* child : _children) {
        child->printTree(depth + 1);
    }
    if (depth == 0) {
        printToStdout("==DEBUG_PRINT_END=====================================\n");
    }
}

// ---- Hooks with no base behaviour ---------------------------------------------------------------

bool ComponentBase::reservedQuery() {
    return false;
}
void ComponentBase::setDebugAxis(bool enable, float length) {
    // Unlike the three switches below, this one stays on the component and does not go down to its
    // children.
    setDrawFlag(kDebugAxis, enable);
    _impl->debugAxisLength = length;
}
void ComponentBase::setAltDraw(bool enable) {
    setDrawFlag(kAltDraw, enable);
    for (ComponentBase* child : _children) {
        child->setAltDraw(enable);
    }
}
void ComponentBase::setDebugDraw(bool enable) {
    setDrawFlag(kDebugDraw, enable);
    for (ComponentBase* child : _children) {
        child->setDebugDraw(enable);
    }
}
void ComponentBase::setDebugDraw2(bool enable) {
    setDrawFlag(kDebugDraw2, enable);
    for (ComponentBase* child : _children) {
        child->setDebugDraw2(enable);
    }
}
void ComponentBase::setDrawFlag(std::uint8_t flag, bool enable) {
    // The flags share one byte, so a bit is changed in a single atomic step that keeps the others.
    // Clearing kDebugDraw (4) in 5 masks with 0xFB and leaves kAltDraw (1).
    if (enable) {
        _drawFlags.fetch_or(flag, std::memory_order_relaxed);
    } else {
        _drawFlags.fetch_and(static_cast<std::uint8_t>(~flag), std::memory_order_relaxed);
    }
}
void ComponentBase::onInitialize() {}
void ComponentBase::update(float) {
    // A joint can move without any setter of this component being called, so a bound component is
    // marked stale on each update. An override that does not call this loses that.
    if (_jointBound != 0 && _parent != nullptr) {
        markDirty(this);
    }
}
void ComponentBase::draw(Xellib::Camera*, int, bool) {}
void ComponentBase::onAddChild(ComponentBase*) {}
void ComponentBase::onRemoveChild(ComponentBase*) {}
void ComponentBase::onAddDescendant(ComponentBase*) {}
void ComponentBase::onRemoveDescendant(ComponentBase*) {}
void ComponentBase::onAttach() {}
void ComponentBase::onDetach() {}
void ComponentBase::onTreeChanged() {}
void ComponentBase::onMessage(tsd::string, void*) {}
void ComponentBase::altDraw(Xellib::Camera*, int, bool) {}
void ComponentBase::drawDebug(Xellib::Camera*, int) {}
void ComponentBase::drawDebug2(Xellib::Camera*, int) {}

} // namespace Component
} // namespace XelEngine
