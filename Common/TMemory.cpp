#include "Common/TMemory.h"

#include <atomic>

namespace {
std::atomic<TMemory*> g_memoryTask{nullptr};
} // namespace

TMemory::TMemory() {
    g_memoryTask.store(this, std::memory_order_release);
}

TMemory::~TMemory() {
    TMemory* self = this;
    g_memoryTask.compare_exchange_strong(self, nullptr);
    // Releases queued by the destructors of tasks torn down with this one end with it too.
    if (Task* late = firstChild()) {
        late->deleteSubtree();
    }
}

TMemory* TMemory::Current() {
    return g_memoryTask.load(std::memory_order_acquire);
}
