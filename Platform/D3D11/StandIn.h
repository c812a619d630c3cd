#pragma once
// Internal constructors shared by the stand-in's sources.

#include "Platform/D3D11/D3D11.h"

HRESULT createStandInDevice(D3D_DRIVER_TYPE driverType, D3D_FEATURE_LEVEL level, ID3D11Device** out);
HRESULT createStandInFactory(IDXGIFactory** out);
HRESULT createStandInSwapChain(ID3D11Device* device, IDXGIFactory* factory, const DXGI_SWAP_CHAIN_DESC& desc,
                               IDXGISwapChain** out);
