#pragma once

#include <atomic>
#include <mutex>

namespace Xellib {

// Test-only: every singleton registers its reset here when it is first created; module state that is
// not an object (a stand-in's log, a flag) registers its own reset once.
void registerSingletonReset(void (*reset)());
// Test-only: runs every registered reset, newest first; each singleton is created afresh on next use.
void resetSingletonsForTesting();
// Registers a reset of module state during static initialisation, as a file-scope object:
//     const Xellib::SingletonResetRegistration g_reset(&resetFlags);
// Registered before any singleton is created, such resets run after the singletons are destroyed.
struct SingletonResetRegistration {
    explicit SingletonResetRegistration(void (*reset)()) { registerSingletonReset(reset); }
};

// Holder for the system's "created on first use, kept until exit" objects. The object is never
// destroyed at exit (threads may still reach it while the process ends); only tests reset it.
// Usage: `Foo* Foo::getInstance() { return &Singleton<Foo>::instance(); }` with
// `friend class Xellib::Singleton<Foo>;` when the constructor is private.
// Threads: instance() from any thread; resetForTesting() only while no other thread uses T.
template <class T> class Singleton {
public:
    static T& instance() {
        if (T* object = s_object.load(std::memory_order_acquire)) {
            return *object;
        }
        return create();
    }

    // The live object or null, without creating it.
    static T* peek() { return s_object.load(std::memory_order_acquire); }

    static void resetForTesting() { delete s_object.exchange(nullptr, std::memory_order_acq_rel); }

private:
    // Each type is created under its own mutex: one shared by every type would join, through the
    // creations, the locks that unrelated constructors and their callers hold (a data pack's lock around
    // one creation, the component manager's camera lock inside another) into one lock order.
    static T& create() {
        std::lock_guard<std::mutex> lock(s_creation);
        T* object = s_object.load(std::memory_order_relaxed);
        if (object == nullptr) {
            object = new T();
            s_object.store(object, std::memory_order_release);
            if (!s_registered) {
                s_registered = true;
                registerSingletonReset(&Singleton::resetForTesting);
            }
        }
        return *object;
    }

    static inline std::mutex s_creation;
    static inline std::atomic<T*> s_object{nullptr};
    static inline bool s_registered = false;
};

} // namespace Xellib
