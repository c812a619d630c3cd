#pragma once

#include <atomic>
#include <cstdint>

namespace Xellib {

class Task;

// The one frame driver of the program; tasks and engine code ask it which frame thread they run on.
class Framework {
public:
    Framework() = default;
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;
    virtual ~Framework();

    virtual const char* className() const { return "Framework"; }
    virtual void start(Task* root) = 0;
    virtual void finish() = 0;
    virtual void frame() = 0;
    virtual bool isQuitRequested() = 0;
    // 1 Update thread, 2 main thread while drawing, 3 Sync thread, 0 main thread otherwise, -1 any other.
    virtual int currentThreadKind() const = 0;

    // Any thread.
    std::uint32_t asynchronousFlags() const { return _asynchronous.load(std::memory_order_relaxed); }

    // The framework object in use, or null when none exists.
    static Framework* getInstance();

    // Asks the frame loop to end the run with an exit status; the first status asked for stays.
    // Any thread.
    static void requestQuit(int exitStatus);
    static bool isQuitAsked();
    // The status asked for, 0 when none was. Any thread.
    static int exitStatus();

protected:
    void setAsynchronousFlags(std::uint32_t flags) { _asynchronous.store(flags, std::memory_order_relaxed); }
    static void setInstance(Framework* framework);

private:
    std::atomic<std::uint32_t> _asynchronous{0};
};

} // namespace Xellib
