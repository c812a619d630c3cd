#include "Xellib/Source/System/FrameworkAsync.h"

#include "Platform/Windows/Kernel.h"
#include "Platform/Windows/Testing.h"
#include "Platform/Windows/User.h"
#include "Xellib/Source/System/Task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Xellib::FrameworkAsync;
using Xellib::Task;

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerMillisecond = kTicksPerSecond / 1000;

// The outside world of a frame: a fake performance counter that only Sleep and
// the tasks move, and a log of every service call in the order the threads made
// them.
struct World {
    std::atomic<std::int64_t> ticks{5 * kTicksPerSecond};
    std::atomic<bool> focus{true};
    std::atomic<bool> overlay{false};
    std::atomic<float> frameStep{1.0f};
    std::vector<std::uint32_t> sleeps;
    std::mutex lock;
    std::vector<std::string> calls;

    void record(std::string call) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(calls, {});
    }
    void advanceMilliseconds(double ms) { ticks += static_cast<std::int64_t>(ms * kTicksPerMillisecond); }
};

World* g_world = nullptr;

int threadKind() {
    return Xellib::Framework::getInstance()->currentThreadKind();
}

std::string withKind(const char* name) {
    return std::string(name) + "@" + std::to_string(threadKind());
}

const Xellib::FrameServices kFakeServices{
    .counter = [] { return g_world->ticks.load(); },
    .frequency = [] { return kTicksPerSecond; },
    .sleep =
        [](std::uint32_t ms) {
            g_world->record("Sleep(" + std::to_string(ms) + ")");
            g_world->sleeps.push_back(ms);
            g_world->advanceMilliseconds(ms);
        },
    .beginTimerPeriod =
        [](std::uint32_t ms) { g_world->record("timeBeginPeriod(" + std::to_string(ms) + ")"); },
    .endTimerPeriod = [](std::uint32_t ms) { g_world->record("timeEndPeriod(" + std::to_string(ms) + ")"); },
    .startGraphics = [] { g_world->record(withKind("startGraphics")); },
    .stopGraphics = [] { g_world->record(withKind("stopGraphics")); },
    .beginDraw = [] { g_world->record(withKind("beginDraw")); },
    .endDraw = [] { g_world->record(withKind("endDraw")); },
    .pumpMessage =
        [](std::uint32_t low, std::uint32_t high) {
            g_world->record(withKind("pump") + "(" + std::to_string(low) + "," + std::to_string(high) + ")");
        },
    .hasFocus = [] { return g_world->focus.load(); },
    .overlayShown = [] { return g_world->overlay.load(); },
    .quitRequested = [] { return false; },
    .hasSwapChain = [] { return true; },
    .flip = [] { g_world->record(withKind("flip")); },
    .frameStep = [] { return g_world->frameStep.load(); },
    .updateMouse = [] { g_world->record(withKind("mouse")); },
    .updatePads = [] { g_world->record(withKind("pads")); },
    .updatePostEffects =
        [](float step) {
            g_world->record(step == 0.016666668f ? withKind("postEffects") : "postEffects(bad step)");
        },
};

// A task that logs each operation with the kind of thread it ran on.
class Probe : public Task {
public:
    explicit Probe(std::string name) : _name(std::move(name)) {}
    ~Probe() override { g_world->record("~" + _name); }

    std::int32_t first() override {
        g_world->record(withKind((_name + ".first").c_str()));
        g_world->advanceMilliseconds(workMilliseconds);
        return Running;
    }
    std::int32_t update() override {
        g_world->record(withKind((_name + ".update").c_str()));
        g_world->advanceMilliseconds(workMilliseconds);
        return finishOnUpdate ? Finished : Running;
    }
    void sync() override { g_world->record(withKind((_name + ".sync").c_str())); }
    void draw() override { g_world->record(withKind((_name + ".draw").c_str())); }

    std::atomic<double> workMilliseconds{0.0};
    std::atomic<bool> finishOnUpdate{false};

private:
    std::string _name;
};

class FrameworkAsyncFrames : public ::testing::Test {
protected:
    FrameworkAsyncFrames() { g_world = &world; }
    ~FrameworkAsyncFrames() override {
        driver.finish();
        g_world = nullptr;
    }

    void startWith(Probe* rootTask) {
        root = rootTask;
        driver.start(root);
    }

    static std::size_t indexOf(const std::vector<std::string>& calls, const std::string& call) {
        return static_cast<std::size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
    }
    static bool contains(const std::vector<std::string>& calls, const std::string& call) {
        return indexOf(calls, call) < calls.size();
    }

    World world;
    FrameworkAsync driver{kFakeServices};
    Probe* root = nullptr;
};

TEST_F(FrameworkAsyncFrames, DoesNothingWithoutARootTask) {
    driver.frame();
    EXPECT_TRUE(world.take().empty());
    EXPECT_EQ(Xellib::rootTask(), nullptr);
}

TEST_F(FrameworkAsyncFrames, AnswersTheThreadKindOfEachPass) {
    EXPECT_EQ(driver.currentThreadKind(), -1); // no thread recorded yet
    startWith(new Probe("root"));
    EXPECT_EQ(world.take(), (std::vector<std::string>{"startGraphics@-1"}));
    EXPECT_EQ(driver.currentThreadKind(), 0);

    driver.frame();
    driver.frame();
    const auto calls = world.take();
    for (const char* expected :
         {"pump@0(259,0)", "pump@0(0,256)", "beginDraw@2", "root.draw@2", "endDraw@2", "mouse@1", "pads@1",
          "postEffects@1", "root.first@1", "root.update@1", "root.sync@3", "flip@0"}) {
        EXPECT_TRUE(contains(calls, expected)) << expected;
    }

    int otherKind = 0;
    std::thread([&] { otherKind = driver.currentThreadKind(); }).join();
    EXPECT_EQ(otherKind, -1);
    EXPECT_EQ(driver.currentThreadKind(), 0);
}

TEST_F(FrameworkAsyncFrames, WorkersNameThemselves) {
    std::string updateName;
    std::string syncName;
    struct Namer : Probe {
        Namer(std::string& u, std::string& s) : Probe("namer"), _update(u), _sync(s) {}
        std::int32_t update() override {
            _update = Platform::Windows::currentThreadName();
            return Running;
        }
        void sync() override { _sync = Platform::Windows::currentThreadName(); }
        std::string& _update;
        std::string& _sync;
    };
    startWith(new Namer(updateName, syncName));
    driver.frame();
    driver.frame();
    EXPECT_EQ(updateName, "FrameworkAsync_Update");
    EXPECT_EQ(syncName, "FrameworkAsync_Sync");
}

TEST_F(FrameworkAsyncFrames, RunsUpdateThenSyncThenReapWithinOneFrame) {
    startWith(new Probe("root"));
    auto* leaving = new Probe("leaving");
    root->appendChild(leaving);
    driver.frame();
    world.take();
    world.frameStep = 2.0f;
    const float clockBefore = Xellib::gameClock();

    leaving->finishOnUpdate = true;
    driver.frame();
    const auto calls = world.take();
    const std::size_t update = indexOf(calls, "leaving.update@1");
    const std::size_t sync = indexOf(calls, "leaving.sync@3");
    const std::size_t reaped = indexOf(calls, "~leaving");
    ASSERT_LT(reaped, calls.size());
    EXPECT_LT(indexOf(calls, "pump@0(0,256)"), indexOf(calls, "beginDraw@2"));
    EXPECT_LT(indexOf(calls, "postEffects@1"), update);
    EXPECT_LT(update, sync);
    EXPECT_LT(indexOf(calls, "endDraw@2"), sync);
    EXPECT_LT(update, indexOf(calls, "flip@0"));
    EXPECT_LT(sync, reaped);
    EXPECT_LT(indexOf(calls, "flip@0"), reaped);
    // The clock is process-wide and keeps what earlier cases added, so the frame's step is checked
    // as the float sum it is, not as a difference whose rounding grows with the clock.
    EXPECT_EQ(Xellib::gameClock(), clockBefore + 2.0f / 60.0f);
    EXPECT_EQ(root->firstChild(), nullptr);
}

TEST_F(FrameworkAsyncFrames, PacesToSixtyHertz) {
    struct Case {
        double workMilliseconds;
        std::vector<std::uint32_t> sleeps;
        double referenceMilliseconds; // pacing reference after the frame, from the
                                      // start time
    };
    const Case cases[] = {
        {10.0, {6}, 0.0},  // sleeps, keeps the old reference
        {10.0, {}, 26.0},  // measured from the old reference: 10 + 6 + 10, no sleep
        {16.2, {}, 42.2},  // less than a whole millisecond left: no sleep, reference moves
        {0.0, {16}, 42.2}, // idle frame sleeps almost a whole frame
        {0.0, {}, 58.2},   // 16 ms since the reference: under a millisecond left
        {40.0, {}, 98.2},  // a long frame never sleeps
    };
    startWith(new Probe("root"));
    const std::int64_t start = Xellib::lastFrameTime();
    EXPECT_EQ(start, 5'000'000'000);
    for (const Case& c : cases) {
        root->workMilliseconds = c.workMilliseconds;
        world.sleeps.clear();
        world.take();
        driver.frame();
        EXPECT_EQ(world.sleeps, c.sleeps) << "work " << c.workMilliseconds;
        EXPECT_NEAR((Xellib::lastFrameTime() - start) / 1e6, c.referenceMilliseconds, 1e-6)
            << "work " << c.workMilliseconds;
        if (!c.sleeps.empty()) {
            const auto calls = world.take();
            const std::size_t sleep = indexOf(calls, "Sleep(" + std::to_string(c.sleeps[0]) + ")");
            EXPECT_EQ(indexOf(calls, "timeBeginPeriod(1)") + 1, sleep);
            EXPECT_EQ(indexOf(calls, "timeEndPeriod(1)"), sleep + 1);
        }
    }
}

TEST_F(FrameworkAsyncFrames, InactiveFrameOnlyDrawsPresentsAndReaps) {
    struct Case {
        const char* name;
        bool focus;
        bool overlay;
    };
    for (const Case& c : {Case{"focus lost", false, false}, Case{"overlay shown", true, true}}) {
        SCOPED_TRACE(c.name);
        auto* task = new Probe("task");
        if (root == nullptr) {
            startWith(new Probe("root"));
        }
        root->appendChild(task);
        driver.frame();
        driver.frame();
        world.take();

        world.focus = c.focus;
        world.overlay = c.overlay;
        const float clock = Xellib::gameClock();
        task->killTree();
        world.sleeps.clear();
        driver.frame();
        EXPECT_EQ(world.take(),
                  (std::vector<std::string>{"pump@0(259,0)", "pump@0(0,256)", "beginDraw@2", "root.draw@2",
                                            "task.draw@2", "endDraw@2", "flip@0", "~task"}));
        EXPECT_TRUE(world.sleeps.empty());
        EXPECT_EQ(Xellib::gameClock(), clock);
        world.focus = true;
        world.overlay = false;
    }
}

TEST_F(FrameworkAsyncFrames, FinishStopsTheWorkersDeletesTheTreeThenShutsGraphicsDown) {
    startWith(new Probe("root"));
    auto* suspended = new Probe("suspended");
    root->appendChild(suspended);
    suspended->appendChild(new Probe("below"));
    driver.frame();
    suspended->suspendTree();
    driver.frame();
    world.take();

    driver.finish();
    const auto calls = world.take();
    EXPECT_EQ(calls, (std::vector<std::string>{"~below", "~suspended", "~root", "stopGraphics@0"}));
    EXPECT_EQ(Xellib::rootTask(), nullptr);
    driver.frame();
    EXPECT_TRUE(world.take().empty());
}

TEST_F(FrameworkAsyncFrames, ForgetsARootThatFinishedItselfAndLetsTheProgramQuit) {
    EXPECT_FALSE(driver.isQuitRequested());
    startWith(new Probe("root"));
    driver.frame();
    EXPECT_FALSE(driver.isQuitRequested());
    root->finishOnUpdate = true;
    driver.frame();
    EXPECT_TRUE(contains(world.take(), "~root"));
    EXPECT_EQ(Xellib::rootTask(), nullptr);
    // No frame pumps messages any more, so the close message could never arrive.
    EXPECT_TRUE(driver.isQuitRequested());
    driver.frame();
    EXPECT_TRUE(world.take().empty());
}

// The real message pump: two filtered single removals, so keyboard messages 0x101-0x102 wait and at most
// two messages run per frame, on the main thread outside the draw pass.
TEST(FrameworkAsync, TakesAtMostTwoWindowMessagesPerFrame) {
    World world;
    g_world = &world;
    static std::vector<std::string>* dispatched = nullptr;
    std::vector<std::string> seen;
    dispatched = &seen;
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message >= WM_KEYDOWN) {
            dispatched->push_back(std::to_string(message) + "@" + std::to_string(threadKind()));
        }
        return DefWindowProcA(window, message, wParam, lParam);
    };
    windowClass.lpszClassName = "FramePumpTest";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    HWND window =
        CreateWindowExA(0, "FramePumpTest", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    Xellib::FrameServices services = kFakeServices;
    services.pumpMessage = Xellib::FrameServices::platform().pumpMessage;
    FrameworkAsync realPump(services);
    realPump.start(new Probe("root"));
    for (UINT message : {WM_USER, WM_KEYDOWN, WM_CHAR, WM_USER + 1}) {
        PostMessageA(window, message, 0, 0);
    }
    realPump.frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"1024@0", "256@0"}));
    realPump.frame();
    realPump.frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"1024@0", "256@0", "1025@0"}));
    EXPECT_EQ(Platform::Windows::Testing::pendingMessageCount(), 1u);
    realPump.finish();
    Platform::Windows::Testing::resetUser();
    dispatched = nullptr;
    g_world = nullptr;
}

} // namespace
