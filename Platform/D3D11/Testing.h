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
// Back to the defaults above; live objects are left alone.
void reset();

} // namespace Platform::D3D11::Testing
