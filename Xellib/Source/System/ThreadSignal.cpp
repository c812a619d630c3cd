#include "Xellib/Source/System/ThreadSignal.h"

void ThreadSignal::notify() {
    std::lock_guard<std::mutex> notifyGuard(_notifyLock);
    {
        std::lock_guard<std::mutex> waitGuard(_waitLock);
        _signalled = true;
    }
    _condition.notify_all();
}

void ThreadSignal::wait(std::uint32_t mask) {
    std::unique_lock<std::mutex> lock(_waitLock);
    _condition.wait(lock, [&] { return _signalled && (load() & mask) != 0; });
}
