#include "Platform/PostKit/PostKit.h"

namespace PPFX {

namespace {
CPfxMemoryAllocator* g_allocator = nullptr;
IPfxContext_Dx11* g_last = nullptr;
std::int32_t g_instantiated = 0;
} // namespace

void SetMemoryAllocator(CPfxMemoryAllocator* allocator) {
    g_allocator = allocator;
}

CPfxMemoryAllocator* GetMemoryAllocator() {
    return g_allocator;
}

PfxInitDesc GetDefaultInitDesc() {
    return PfxInitDesc{};
}

IPfxContext_Dx11* IPfxContext::Instantiate() {
    g_last = new IPfxContext_Dx11();
    ++g_instantiated;
    return g_last;
}

IPfxContext_Dx11* Testing::lastContext() {
    return g_last;
}

std::int32_t Testing::instantiated() {
    return g_instantiated;
}

void Testing::reset() {
    g_allocator = nullptr;
    g_last = nullptr;
    g_instantiated = 0;
}

} // namespace PPFX

void PPFX::IPfxContext_Dx11::Release() {
    if (g_last == this) {
        g_last = nullptr;
    }
    delete this;
}
