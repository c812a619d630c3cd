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
}

TMemory* TMemory::Current() {
    return g_memoryTask.load(std::memory_order_acquire);
}
