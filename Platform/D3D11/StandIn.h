#pragma once
// Internal constructors shared by the stand-in's sources.

#include "Platform/D3D11/D3D11.h"

HRESULT createStandInDevice(D3D_DRIVER_TYPE driverType, D3D_FEATURE_LEVEL level, ID3D11Device** out);
HRESULT createStandInFactory(IDXGIFactory** out);
HRESULT createStandInSwapChain(ID3D11Device* device, IDXGIFactory* factory, const DXGI_SWAP_CHAIN_DESC& desc,
                               IDXGISwapChain** out);

#include "Platform/D3D11/Testing.h"

namespace Platform::D3D11 {
// Counts the creation call and answers whether its failure switch is set. Any thread.
bool creationFails(Testing::Creation call);
void resetCreationControls();
} // namespace Platform::D3D11

#include <map>
#include <mutex>
#include <vector>

// The device's shared state objects by description. Objects hold the cache alive and take themselves
// out when their last reference goes; entries are weak, so the device keeps no reference.
struct D3D11StateCache {
    using Key = std::vector<std::uint32_t>;
    std::mutex mutex;
    std::map<Key, ID3D11BlendState*> blend;
    std::map<Key, ID3D11DepthStencilState*> depthStencil;
    std::map<Key, ID3D11RasterizerState*> rasterizer;
    std::map<Key, ID3D11SamplerState*> sampler;
};
