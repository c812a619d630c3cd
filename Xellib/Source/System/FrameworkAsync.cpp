#include "Xellib/Source/System/FrameworkAsync.h"

#include "Platform/Windows/Kernel.h"
#include "Xellib/Source/DevTool/PerformanceTotal.h"
#include "Xellib/Source/System/RetireQueue.h"
#include "Xellib/Source/System/Task.h"
#include "Xellib/Source/System/WaitBell.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace Xellib {

namespace {

constexpr double kFrameMilliseconds = 16.666666666666668;
constexpr float kUpdateStep = 0.016666668f;

std::atomic<Task*> g_root{nullptr};
std::atomic<std::int64_t> g_lastFrameTime{0};
std::atomic<float> g_gameClock{0.0f};
std::atomic<bool> g_overlayState{false};

void recordTaskOrder(const Task* first, std::vector<const Task*>& out) {
    for (const Task* t = first; t != nullptr; t = t->nextSibling()) {
        out.push_back(t);
        if (const Task* child = t->firstChild()) {
            recordTaskOrder(child, out);
        }
    }
}

void prefetchTasks(const std::vector<const Task*>& order) {
    for (const Task* t : order) {
        // The walks read the base part, which may straddle two lines.
        __builtin_prefetch(t);
        __builtin_prefetch(reinterpret_cast<const char*>(t) + sizeof(Task) - 1);
    }
}

} // namespace

struct FrameworkAsync::Impl {
    explicit Impl(const FrameServices& s) : services(s) {}

    // Thread ids are never 0, so an id not yet written matches no thread.
    std::atomic<std::uint32_t> mainThreadId{0};
    std::atomic<std::uint32_t> updateThreadId{0};
    std::atomic<std::uint32_t> drawingThreadId{0};
    std::atomic<std::uint32_t> syncThreadId{0};
    std::thread updateThread;
    std::thread syncThread;
    // The phase the main thread handed out, or PhaseDone from the worker that finished it. Each
    // waiting thread has its own bell, so a hand-off wakes only the thread it is for. None spins: a
    // worker's next phase is a frame away, the main thread waits for a whole walk, and the scheduler
    // often runs the two ends of a hand-off on one core, where a spinning waiter holds up the thread
    // it waits for.
    std::atomic<std::uint32_t> phase{0};
    WaitBell updateBell{0};
    WaitBell syncBell{0};
    WaitBell mainBell{0};
    std::atomic<bool> running{true};
    // Set when the root finished itself: nothing runs any more, so the program must be let go.
    std::atomic<bool> rootLost{false};
    FrameServices services;
    // Where the tasks lay at the last reap, in walk order. Each walk starts cold after the frame's
    // gap; asking for every task at once lets the misses overlap instead of following the links one
    // by one. Written by the main thread after the reap, read by the walks of the next frame; a task
    // deleted since is only a stale hint. Recorded again only when the tree changed shape.
    std::vector<const Task*> taskOrder;
    bool taskOrderKept = false;
    std::uint64_t taskOrderShape = 0;

    std::int64_t now() const {
        const std::int64_t counter = services.counter();
        const std::int64_t frequency = services.frequency();
        return counter / frequency * 1000000000 + (counter % frequency) * 1000000000 / frequency;
    }

    // Main thread hands a phase to a worker; a worker hands PhaseDone back.
    void handOver(std::uint32_t next, WaitBell& bell) {
        phase.store(next, std::memory_order_release);
        bell.ring();
    }

    // Returns once the phase holds a bit of mask; only the thread that owns bell may wait on it.
    void waitFor(std::uint32_t mask, const WaitBell& bell) const {
        for (;;) {
            const std::uint32_t seen = bell.read();
            if ((phase.load(std::memory_order_acquire) & mask) != 0) {
                return;
            }
            bell.waitPast(seen);
        }
    }

    // A finished root is deleted by the reap walk; the driver must then forget it, and the program
    // must be let go. Main thread, while the workers wait.
    void reapRoot() {
        Task* root = g_root.load(std::memory_order_acquire);
        const bool rootFinished = root->state() == Task::Finished;
        root->reapTree();
        if (rootFinished) {
            taskOrder.clear();
            taskOrderKept = false;
            g_root.store(nullptr, std::memory_order_release);
            rootLost.store(true, std::memory_order_relaxed);
        } else if (const std::uint64_t shape = Task::linkChanges();
                   !taskOrderKept || shape != taskOrderShape) {
            taskOrder.clear();
            recordTaskOrder(root, taskOrder);
            taskOrderKept = true;
            taskOrderShape = shape;
        }
    }

    void stopWorkers() {
        running.store(false, std::memory_order_relaxed);
        phase.store(ShutDown, std::memory_order_release);
        updateBell.ring();
        syncBell.ring();
        if (updateThread.joinable()) {
            updateThread.join();
        }
        if (syncThread.joinable()) {
            syncThread.join();
        }
    }
};

FrameworkAsync::FrameworkAsync(const FrameServices& services) : _impl(std::make_unique<Impl>(services)) {
    setAsynchronousFlags(1);
    setInstance(this);
}

FrameworkAsync::~FrameworkAsync() {
    // Workers still waiting would end the process when their thread objects die.
    _impl->stopWorkers();
}

void FrameworkAsync::start(Task* root) {
    g_root.store(root, std::memory_order_release);
    _impl->rootLost.store(false, std::memory_order_relaxed);
    _impl->taskOrderKept = false;
    _impl->services.startGraphics();
    PerformanceTotal::getInstance().setDoubleBuffered(true);
    _impl->mainThreadId.store(GetCurrentThreadId(), std::memory_order_relaxed);
    // From here the draw of one frame runs beside the update of the next.
    setFrameRunning(true);
    _impl->updateThread = std::thread([this] { updateThreadMain(); });
    _impl->syncThread = std::thread([this] { syncThreadMain(); });
    g_lastFrameTime.store(_impl->now(), std::memory_order_relaxed);
}

void FrameworkAsync::frame() {
    if (g_root.load(std::memory_order_acquire) == nullptr) {
        return;
    }
    PerformanceTotal::getInstance().nextFrame();
    _impl->services.pumpMessage(0x103, 0);
    _impl->services.pumpMessage(0, 0x100);
    if (_impl->services.hasFocus() && !_impl->services.overlayShown()) {
        activeFrame();
    } else {
        inactiveFrame();
    }
}

void FrameworkAsync::drawPass() {
    Task* root = g_root.load(std::memory_order_acquire);
    _impl->drawingThreadId.store(_impl->mainThreadId.load(std::memory_order_relaxed),
                                 std::memory_order_relaxed);
    _impl->services.beginDraw();
    prefetchTasks(_impl->taskOrder);
    root->drawTree();
    _impl->services.endDraw();
    _impl->drawingThreadId.store(0, std::memory_order_relaxed);
}

void FrameworkAsync::activeFrame() {
    Impl& impl = *_impl;
    PerformanceTotal& meter = PerformanceTotal::getInstance();
    meter.startFrame();

    impl.handOver(UpdatePhase, impl.updateBell);
    drawPass();
    impl.waitFor(PhaseDone, impl.mainBell);

    impl.handOver(SyncPhase, impl.syncBell);
    if (impl.services.hasSwapChain()) {
        impl.services.flip();
    }
    g_gameClock.store(g_gameClock.load(std::memory_order_relaxed) + impl.services.frameStep() / 60.0f,
                      std::memory_order_relaxed);
    impl.waitFor(PhaseDone, impl.mainBell);

    // A frame that sleeps keeps its reference, so the next frame's measured time includes the sleep.
    const std::int64_t now = impl.now();
    const double elapsed =
        static_cast<double>(now - g_lastFrameTime.load(std::memory_order_relaxed)) / 1e9 * 1000.0;
    const std::uint32_t sleepMilliseconds =
        elapsed < kFrameMilliseconds ? static_cast<std::uint32_t>(kFrameMilliseconds - elapsed) : 0;
    if (sleepMilliseconds != 0) {
        impl.services.beginTimerPeriod(1);
        impl.services.sleep(sleepMilliseconds);
        impl.services.endTimerPeriod(1);
    } else {
        g_lastFrameTime.store(now, std::memory_order_relaxed);
    }

    meter.stop();
    impl.reapRoot();
}

void FrameworkAsync::inactiveFrame() {
    drawPass();
    if (_impl->services.hasSwapChain()) {
        _impl->services.flip();
    }
    _impl->reapRoot();
}

void FrameworkAsync::updateThreadMain() {
    Impl& impl = *_impl;
    impl.updateThreadId.store(GetCurrentThreadId(), std::memory_order_relaxed);
    setCurrentThreadName("FrameworkAsync_Update");
    while (impl.running.load(std::memory_order_relaxed)) {
        impl.waitFor(UpdatePhase, impl.updateBell);
        if (!impl.running.load(std::memory_order_relaxed)) {
            break;
        }
        PerformanceBase& section = PerformanceTotal::getInstance().cpu();
        section.start();
        impl.services.updateMouse();
        impl.services.updatePads();
        impl.services.updatePostEffects(kUpdateStep);
        prefetchTasks(impl.taskOrder);
        g_root.load(std::memory_order_acquire)->updateTree();
        section.stop();
        impl.handOver(PhaseDone, impl.mainBell);
    }
}

void FrameworkAsync::syncThreadMain() {
    Impl& impl = *_impl;
    impl.syncThreadId.store(GetCurrentThreadId(), std::memory_order_relaxed);
    setCurrentThreadName("FrameworkAsync_Sync");
    while (impl.running.load(std::memory_order_relaxed)) {
        impl.waitFor(SyncPhase, impl.syncBell);
        if (!impl.running.load(std::memory_order_relaxed)) {
            break;
        }
        PerformanceBase& section = PerformanceTotal::getInstance().sync();
        section.start();
        prefetchTasks(impl.taskOrder);
        g_root.load(std::memory_order_acquire)->syncTree();
        section.stop();
        impl.handOver(PhaseDone, impl.mainBell);
    }
}

void FrameworkAsync::finish() {
    _impl->stopWorkers();
    // No draw runs any more: what waits for a sync point goes now, and the tree below frees at once.
    releaseRetiredAtSync();
    setFrameRunning(false);
    if (Task* root = g_root.load(std::memory_order_acquire)) {
        root->setState(Task::Finished);
        if (Task* child = root->firstChild()) {
            child->reapTree();
        }
        if (Task* sibling = root->nextSibling()) {
            sibling->reapTree();
        }
        root->destroyChildren();
        delete root;
        g_root.store(nullptr, std::memory_order_release);
    }
    _impl->services.stopGraphics();
}

// Frames without a root pump no messages, so a close request could never arrive: losing the root
// after start counts as one.
bool FrameworkAsync::isQuitRequested() {
    return _impl->rootLost.load(std::memory_order_relaxed) || Framework::isQuitAsked() ||
           _impl->services.quitRequested();
}

int FrameworkAsync::currentThreadKind() const {
    // Asked all over the program; a thread's id never changes, and asking the system is a call each time.
    thread_local const std::uint32_t id = GetCurrentThreadId();
    if (id == _impl->updateThreadId.load(std::memory_order_relaxed)) {
        return 1;
    }
    if (id == _impl->drawingThreadId.load(std::memory_order_relaxed)) {
        return 2;
    }
    if (id == _impl->syncThreadId.load(std::memory_order_relaxed)) {
        return 3;
    }
    if (id == _impl->mainThreadId.load(std::memory_order_relaxed)) {
        return 0;
    }
    return -1;
}

void setCurrentThreadName(const char* name) {
#ifdef _WIN32
    // Debuggers show the whole name; the names are ASCII. Looked up, as Windows before 10 lacks the call.
    using Describe = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto describe = reinterpret_cast<Describe>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (describe != nullptr) {
        const std::wstring wide(name, name + std::char_traits<char>::length(name));
        describe(GetCurrentThread(), wide.c_str());
    }
#else
    Platform::Windows::setCurrentThreadName(name);
#endif
}

float gameClock() {
    return g_gameClock.load(std::memory_order_relaxed);
}

std::int64_t lastFrameTime() {
    return g_lastFrameTime.load(std::memory_order_relaxed);
}

Task* rootTask() {
    return g_root.load(std::memory_order_acquire);
}

bool overlayState() {
    return g_overlayState.load(std::memory_order_relaxed);
}

void setOverlayState(bool shown) {
    g_overlayState.store(shown, std::memory_order_relaxed);
}

} // namespace Xellib
