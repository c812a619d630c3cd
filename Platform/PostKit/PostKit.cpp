#include "Platform/PostKit/PostKit.h"

#ifdef _WIN32
#include <d3d11.h>

#include <cstdio>
#endif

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

#ifdef _WIN32
void PPFX::IPfxContext_Dx11::PassThrough() {
    ID3D11DeviceContext* context = _device.context;
    if (context == nullptr || _output == nullptr || _inputColor == nullptr) {
        return;
    }
    ID3D11Resource* from = nullptr;
    ID3D11Resource* to = nullptr;
    _inputColor->GetResource(&from);
    _output->GetResource(&to);
    D3D11_TEXTURE2D_DESC source{};
    D3D11_TEXTURE2D_DESC target{};
    D3D11_RESOURCE_DIMENSION fromKind = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    D3D11_RESOURCE_DIMENSION toKind = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    if (from != nullptr && to != nullptr) {
        from->GetType(&fromKind);
        to->GetType(&toKind);
    }
    if (fromKind == D3D11_RESOURCE_DIMENSION_TEXTURE2D && toKind == D3D11_RESOURCE_DIMENSION_TEXTURE2D) {
        static_cast<ID3D11Texture2D*>(from)->GetDesc(&source);
        static_cast<ID3D11Texture2D*>(to)->GetDesc(&target);
    }
    // A copy needs the same size and format; else the output keeps what was drawn into it.
    const bool same = from != to && source.Width != 0 && source.Width == target.Width &&
                      source.Height == target.Height && source.Format == target.Format &&
                      source.SampleDesc.Count == target.SampleDesc.Count;
    if (same) {
        context->CopySubresourceRegion(to, 0, 0, 0, 0, from, 0, nullptr);
    } else if (from != to && !_toldCannotPass) {
        _toldCannotPass = true;
        std::fprintf(stderr,
                     "sabrelune: post-effect stand-in: the input colour (%ux%u, format %d) cannot be copied "
                     "into the output (%ux%u, format %d); the output keeps the scene as drawn\n",
                     source.Width, source.Height, static_cast<int>(source.Format), target.Width,
                     target.Height, static_cast<int>(target.Format));
    }
    if (from != nullptr) {
        from->Release();
    }
    if (to != nullptr) {
        to->Release();
    }
}
#else
// The stand-in device holds no pictures to pass on: the recorded calls are all there is to see.
void PPFX::IPfxContext_Dx11::PassThrough() {}
#endif
