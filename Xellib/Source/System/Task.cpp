#include "Xellib/Source/System/Task.h"

#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/Framework.h"
#include "Xellib/Source/System/Singleton.h"
#include "Xellib/Source/System/SlotHeap.h"
#include "Xellib/Source/System/ThreadScratch.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Xellib {

namespace {

// Tasks of up to 512 bytes; never destroyed, as tasks may still be deleted while statics go away.
SlotHeap& taskSlots() {
    static SlotHeap* const slots = new SlotHeap(512);
    return *slots;
}

std::atomic<std::uint64_t> g_linkChanges{0};

void noteLinkChange() {
    g_linkChanges.fetch_add(1, std::memory_order_relaxed);
}

// Reaping and deleting run later siblings before earlier ones; the chain is gathered first so the
// order holds without recursing once per sibling. The chain from head, or its finished tasks, into a
// list the caller keeps.
void collectChain(Task* head, bool onlyFinished, std::vector<Task*>& chain) {
    chain.clear();
    for (Task* t = head; t != nullptr; t = t->nextSibling()) {
        if (!onlyFinished || t->state() == Task::Finished) {
            chain.push_back(t);
        }
    }
}
// The tags of the lists a reap and a subtree's deletion keep from one use to the next.
struct ReapedChain;
struct DeletedChain;

// Messages of throws the sync and draw walks caught, kept until the update walk answers them.
struct OffUpdateThrows {
    std::mutex mutex;
    std::unordered_map<const Task*, std::string> messages;
};

OffUpdateThrows& offUpdateThrows() {
    return Singleton<OffUpdateThrows>::instance();
}

std::string takeOffUpdateMessage(const Task* task) {
    OffUpdateThrows& throws = offUpdateThrows();
    std::lock_guard lock(throws.mutex);
    const auto found = throws.messages.find(task);
    if (found == throws.messages.end()) {
        return {};
    }
    std::string message = std::move(found->second);
    throws.messages.erase(found);
    return message;
}

std::string className(const Task& task) {
    const char* mangled = typeid(task).name();
    int status = -1;
    const std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && readable != nullptr ? readable.get() : mangled;
}

} // namespace

Task::~Task() {
    noteLinkChange();
    if (_thrownOffUpdate.load(std::memory_order_acquire)) {
        takeOffUpdateMessage(this);
    }
}

void* Task::operator new(std::size_t size) {
    return taskSlots().allocate(size);
}

void Task::operator delete(void* task, std::size_t size) noexcept {
    taskSlots().release(task, size);
}

std::uint64_t Task::linkChanges() {
    return g_linkChanges.load(std::memory_order_relaxed);
}

std::int32_t Task::first() {
    setState(FirstPending);
    return FirstPending;
}

std::int32_t Task::update() {
    return state();
}

void Task::sync() {}

void Task::draw() {}

std::int32_t Task::event(std::int32_t) {
    return state();
}

std::int32_t Task::takeOut() {
    return Finished;
}

std::string Task::shownScreen() const {
    return {};
}

bool Task::reportsToParent() const {
    return false;
}

void Task::childTakenOut(Task& child) {
    if (_childTakenOut.empty()) {
        _childTakenOut = "its child " + className(child) + " was taken out";
    }
}

template <typename Operation> std::int32_t Task::guarded(Operation&& operation) {
    try {
        return operation();
    } catch (const std::exception& error) {
        return caughtAndReported(error.what());
    } catch (...) {
        return caughtAndReported("a throw of no standard type");
    }
}

std::int32_t Task::caughtAndReported(const std::string& message) {
    const std::int32_t s = caught(message);
    if (s == Finished && _parent != nullptr && reportsToParent()) {
        // Set before the parent hears, so a parent that looks at its children sees this one ended.
        setState(Finished);
        try {
            _parent->childTakenOut(*this);
        } catch (...) {
            _parent->Task::childTakenOut(*this);
        }
    }
    return s;
}

std::int32_t Task::caught(const std::string& message) {
    std::string line = "task " + className(*this);
    try {
        if (const std::string screen = shownScreen(); !screen.empty()) {
            line += " (screen \"" + screen + "\")";
        }
    } catch (...) {
        // The line goes out without the screen's name.
    }
    line += " taken out: " + message;
    DebugLog::getInstance().printError(tsd::string(line.c_str()));
    try {
        return takeOut();
    } catch (const std::exception& error) {
        DebugLog::getInstance().printError(tsd::string(
            ("task " + className(*this) + " finished, its take-out threw: " + error.what()).c_str()));
    } catch (...) {
        DebugLog::getInstance().printError(
            tsd::string(("task " + className(*this) + " finished, its take-out threw").c_str()));
    }
    return Finished;
}

void Task::caughtOffUpdate(const char* operation, const char* message) {
    if (_thrownOffUpdate.load(std::memory_order_relaxed)) {
        return;
    }
    {
        OffUpdateThrows& throws = offUpdateThrows();
        std::lock_guard lock(throws.mutex);
        throws.messages[this] = std::string(message) + " (out of its " + operation + ")";
    }
    // Released after the message, which the update walk takes once it sees the flag.
    _thrownOffUpdate.store(true, std::memory_order_release);
}

void Task::postEvent(std::int32_t argument) {
    _eventArgument.store(argument, std::memory_order_relaxed);
    // Released after the argument, so a poster on another thread never exposes a stale argument.
    _eventPending.store(true, std::memory_order_release);
}

void Task::appendChild(Task* child) {
    noteLinkChange();
    child->_parent = this;
    child->_priority = 16;
    Task* last = firstChild();
    if (last == nullptr) {
        _firstChild.store(child, std::memory_order_release);
        return;
    }
    while (Task* next = last->nextSibling()) {
        last = next;
    }
    last->_nextSibling.store(child, std::memory_order_release);
}

void Task::updateOne() {
    std::int32_t s = state();
    if (s == New) {
        const Framework* framework = Framework::getInstance();
        _asynchronous = (framework != nullptr && (framework->asynchronousFlags() & 1u) != 0) ? 1 : 0;
        s = FirstPending;
        setState(s);
    }
    if (s != Finished && _thrownOffUpdate.load(std::memory_order_acquire)) {
        s = caughtAndReported(takeOffUpdateMessage(this));
        _thrownOffUpdate.store(false, std::memory_order_relaxed);
        setState(s);
    } else if (s == FirstPending) {
        s = guarded([this] { return first(); });
        setState(s);
    } else if (s == Running) {
        s = guarded([this] { return update(); });
        setState(s);
    }
    if (s == Running || s == Idle) {
        if (Task* child = firstChild()) {
            child->updateTree();
        }
        if (!_childTakenOut.empty()) {
            std::string message = std::move(_childTakenOut);
            _childTakenOut.clear();
            s = caughtAndReported(message);
            setState(s);
            if (s != Running && s != Idle) {
                return;
            }
        }
        if (eventPending()) {
            // Cleared after the call: an event the task posts to itself from event() is dropped.
            const std::int32_t argument = eventArgument();
            setState(guarded([this, argument] { return event(argument); }));
            _eventPending.store(false, std::memory_order_relaxed);
        }
    }
}

void Task::updateTree() {
    for (Task* t = this; t != nullptr; t = t->nextSibling()) {
        t->updateOne();
    }
    // Copied only after every later sibling has run, so a change a later sibling makes to an
    // earlier one is what the draw walk sees.
    for (Task* t = this; t != nullptr; t = t->nextSibling()) {
        if (t->_asynchronous == 0) {
            t->_syncedState.store(t->state(), std::memory_order_relaxed);
        }
    }
}

void Task::drawTree() {
    for (Task* t = this; t != nullptr; t = t->nextSibling()) {
        // A task whose sync or draw threw is not drawn until the update walk has answered it.
        if (t->_thrownOffUpdate.load(std::memory_order_relaxed)) {
            continue;
        }
        const std::int32_t synced = t->_syncedState.load(std::memory_order_relaxed);
        if (synced == Running) {
            try {
                t->draw();
            } catch (const std::exception& error) {
                t->caughtOffUpdate("draw", error.what());
                continue;
            } catch (...) {
                t->caughtOffUpdate("draw", "a throw of no standard type");
                continue;
            }
        }
        if (synced == Running || synced == Idle) {
            if (Task* child = t->firstChild()) {
                child->drawTree();
            }
        }
    }
}

void Task::syncTree() {
    for (Task* t = this; t != nullptr; t = t->nextSibling()) {
        try {
            t->sync();
        } catch (const std::exception& error) {
            t->caughtOffUpdate("sync", error.what());
        } catch (...) {
            t->caughtOffUpdate("sync", "a throw of no standard type");
        }
        t->_syncedState.store(t->state(), std::memory_order_relaxed);
        if (Task* child = t->firstChild()) {
            child->syncTree();
        }
    }
}

void Task::reapTree() {
    bool anyFinished = false;
    for (Task* t = this; t != nullptr; t = t->nextSibling()) {
        if (Task* child = t->firstChild()) {
            child->reapTree();
        }
        anyFinished = anyFinished || t->state() == Finished;
    }
    if (!anyFinished) {
        return;
    }
    ThreadScratch<std::vector<Task*>, ReapedChain> kept;
    std::vector<Task*>& finished = kept.get();
    collectChain(this, true, finished);
    for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
        (*it)->destroyChildren();
        delete *it;
    }
}

void Task::setStateBits(std::int32_t set, std::int32_t clear) {
    for (Task* t = this; t != nullptr; t = t->nextSibling()) {
        t->setState((t->state() & ~clear) | set);
        if (Task* child = t->firstChild()) {
            child->setStateBits(set, clear);
        }
    }
}

void Task::killTree() {
    for (Task* t = this; t != nullptr; t = t->nextSibling()) {
        t->setState(Finished);
        if (Task* child = t->firstChild()) {
            child->killTree();
        }
    }
}

void Task::suspendTree() {
    setStateBits(Suspended, 0);
}

void Task::resumeTree() {
    setStateBits(0, Suspended);
}

void Task::destroyChildren() {
    noteLinkChange();
    if (Task* child = firstChild()) {
        child->deleteSubtree();
        // Keeps a task that lives on from pointing at freed children.
        _firstChild.store(nullptr, std::memory_order_release);
    }
    if (_parent != nullptr) {
        Task* next = nextSibling();
        if (_parent->firstChild() == this) {
            _parent->_firstChild.store(next, std::memory_order_release);
        } else {
            for (Task* t = _parent->firstChild(); t != nullptr; t = t->nextSibling()) {
                if (t->nextSibling() == this) {
                    t->_nextSibling.store(next, std::memory_order_release);
                    break;
                }
            }
        }
    }
}

void Task::deleteSubtree() {
    ThreadScratch<std::vector<Task*>, DeletedChain> kept;
    std::vector<Task*>& chain = kept.get();
    collectChain(this, false, chain);
    // Later siblings' subtrees first: what a later task made from an earlier one's children (a scene's
    // sounds on the application audio's tracks) goes while those still live.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Task* t = *it;
        if (Task* child = t->firstChild()) {
            child->deleteSubtree();
            // A later sibling's destructor may still reach this task (hand it a child): it must not
            // find the freed ones.
            t->_firstChild.store(nullptr, std::memory_order_release);
        }
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        delete *it;
    }
}

} // namespace Xellib
