/*
 * Checks that singletons are built once on first use, may be built from inside one another and are
 * torn down by a reset. The objects live for the whole process, so cases that depend on a fresh
 * start call the reset first. Counted tallies its constructions and destructions, and the other
 * two types reach it from their constructors.
 */
#include "Xellib/Source/System/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_built{0};
std::atomic<int> g_destroyed{0};

class Counted {
public:
    Counted() { ++g_built; }
    ~Counted() { ++g_destroyed; }
    int value = 0;
};

// Reaches another singleton from its constructor, as Hardware does with its swap chain settings.
class Outer {
public:
    Outer() : inner(&Xellib::Singleton<Counted>::instance()) {}
    Counted* inner;
};

// Waits in its constructor for another thread's first use of another singleton, as a constructor that
// takes a lock waits for the thread holding it, which may be creating something else meanwhile.
class WaitsForAnother {
public:
    // The launch policy forces a second thread. If one lock covered the creation of all types,
    // that thread would be stuck until this constructor ended; the 10-second limit turns the
    // deadlock into a false flag.
    WaitsForAnother()
        : other(std::async(std::launch::async, [] { return &Xellib::Singleton<Counted>::instance(); })) {
        createdMeanwhile = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
    std::future<Counted*> other;
    bool createdMeanwhile = false;
};

int g_flag = 0;
// Registers a function that the reset runs, so plain module state is cleared along with the
// objects.
const Xellib::SingletonResetRegistration g_resetSingletonTest([] { g_flag = 0; });

TEST(Singleton, ThreadsRacingForTheFirstUseShareOneObject) {
    Xellib::resetSingletonsForTesting();
    g_built = 0;
    std::vector<Counted*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &Xellib::Singleton<Counted>::instance(); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(g_built, 1);
    for (Counted* c : seen)
        EXPECT_EQ(c, seen[0]);
}

TEST(Singleton, ResetDestroysEveryObjectAndModuleStateAndTheNextUseBuildsAfresh) {
    Xellib::Singleton<Counted>::instance().value = 7;
    Xellib::Singleton<Outer>::instance();
    g_flag = 1;
    g_destroyed = 0;
    Xellib::resetSingletonsForTesting();
    // Outer got its pointer from the same Counted, so there is one object to destroy, not two.
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(Xellib::Singleton<Counted>::peek(), nullptr);
    EXPECT_EQ(Xellib::Singleton<Outer>::peek(), nullptr);
    EXPECT_EQ(g_flag, 0);
    EXPECT_EQ(Xellib::Singleton<Counted>::instance().value, 0);
}

TEST(Singleton, AConstructorMayReachAnotherSingleton) {
    Outer& outer = Xellib::Singleton<Outer>::instance();
    EXPECT_EQ(outer.inner, Xellib::Singleton<Counted>::peek());
}

TEST(Singleton, ACreationDoesNotHoldUpAnotherThreadCreatingAnotherType) {
    Xellib::resetSingletonsForTesting();
    WaitsForAnother& waiting = Xellib::Singleton<WaitsForAnother>::instance();
    EXPECT_TRUE(waiting.createdMeanwhile);
    EXPECT_EQ(waiting.other.get(), Xellib::Singleton<Counted>::peek());
}

} // namespace
