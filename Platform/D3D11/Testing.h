#pragma once
// Test controls of the Direct3D 11 / DXGI stand-in.

#include <vector>

#include "Platform/D3D11/D3D11.h"

namespace Platform::D3D11::Testing {

// Driver types whose device creation fails (as when no such driver exists); empty by default.
void setFailingDriverTypes(std::vector<D3D_DRIVER_TYPE> types);
// Driver types passed to D3D11CreateDeviceAndSwapChain since the last reset, in call order.
std::vector<D3D_DRIVER_TYPE> attemptedDriverTypes();
// Highest feature level the stand-in offers; 11.1 by default.
void setMaxFeatureLevel(D3D_FEATURE_LEVEL level);
// Interface objects alive right now (leak checks).
int liveObjectCount();
// The GPU clock timestamp queries record at End (ticks; 0 by default), its frequency (ticks per second;
// 1 GHz by default) and whether the disjoint queries ended from now on report a disjoint interval.
void setGpuClock(std::uint64_t ticks);
void setGpuFrequency(std::uint64_t ticksPerSecond);
void setGpuDisjoint(bool disjoint);
// While false, GetData answers S_FALSE for every query (results not back yet).
void setQueryDataReady(bool ready);
// The four GPU clock controls back to their defaults (part of reset).
void resetGpuClock();

// The device's creation calls, each with its own failure switch.
enum class Creation {
    Texture2D,
    RenderTargetView,
    DepthStencilView,
    ShaderResourceView,
    Buffer,
    BlendState,
    DepthStencilState,
    RasterizerState,
    SamplerState,
    VertexShader,
    PixelShader,
    ComputeShader,
    InputLayout,
    Texture3D,
};
// While set, every call of that kind fails with E_OUTOFMEMORY and hands out null. Any thread.
void setCreationFails(Creation call, bool fails);
// Successful and failed calls of that kind since the last reset (a shared state counts each time).
int creationCount(Creation call);

// Back to the defaults above, new contexts recording again; live objects are left alone.
void reset();

} // namespace Platform::D3D11::Testing
