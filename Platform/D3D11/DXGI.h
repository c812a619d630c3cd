#pragma once
// DXGI part of the headless Direct3D 11 stand-in: formats, the swap chain and its factory.

#ifdef _WIN32
// The real interface; what follows stands in for it elsewhere.
#include <dxgi.h>
#else

#include <cstdint>
#include <deque>
#include <vector>

#include "Platform/D3D11/Unknown.h"

enum DXGI_FORMAT : std::uint32_t {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R32G32B32A32_TYPELESS = 1,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R32G32B32_FLOAT = 6,
    DXGI_FORMAT_R16G16B16A16_TYPELESS = 9,
    DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
    DXGI_FORMAT_R16G16B16A16_UNORM = 11,
    DXGI_FORMAT_R16G16B16A16_UINT = 12,
    DXGI_FORMAT_R16G16B16A16_SNORM = 13,
    DXGI_FORMAT_R16G16B16A16_SINT = 14,
    DXGI_FORMAT_R32G32_TYPELESS = 15,
    DXGI_FORMAT_R32G32_FLOAT = 16,
    DXGI_FORMAT_R10G10B10A2_UNORM = 24,
    DXGI_FORMAT_R11G11B10_FLOAT = 26,
    DXGI_FORMAT_R8G8B8A8_TYPELESS = 27,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB = 29,
    DXGI_FORMAT_R8G8B8A8_UINT = 30,
    DXGI_FORMAT_R8G8B8A8_SNORM = 31,
    DXGI_FORMAT_R16G16_TYPELESS = 33,
    DXGI_FORMAT_R16G16_FLOAT = 34,
    DXGI_FORMAT_R16G16_UNORM = 35,
    DXGI_FORMAT_R32_TYPELESS = 39,
    DXGI_FORMAT_D32_FLOAT = 40,
    DXGI_FORMAT_R32_FLOAT = 41,
    DXGI_FORMAT_R32_UINT = 42,
    DXGI_FORMAT_R24G8_TYPELESS = 44,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_R24_UNORM_X8_TYPELESS = 46,
    DXGI_FORMAT_R8G8_UNORM = 49,
    DXGI_FORMAT_R16_FLOAT = 54,
    DXGI_FORMAT_R16_UNORM = 56,
    DXGI_FORMAT_R16_UINT = 57,
    DXGI_FORMAT_R8_UNORM = 61,
    DXGI_FORMAT_A8_UNORM = 65,
    DXGI_FORMAT_BC1_TYPELESS = 70,
    DXGI_FORMAT_BC1_UNORM = 71,
    DXGI_FORMAT_BC1_UNORM_SRGB = 72,
    DXGI_FORMAT_BC2_TYPELESS = 73,
    DXGI_FORMAT_BC2_UNORM = 74,
    DXGI_FORMAT_BC2_UNORM_SRGB = 75,
    DXGI_FORMAT_BC3_TYPELESS = 76,
    DXGI_FORMAT_BC3_UNORM = 77,
    DXGI_FORMAT_BC3_UNORM_SRGB = 78,
    DXGI_FORMAT_BC4_TYPELESS = 79,
    DXGI_FORMAT_BC4_UNORM = 80,
    DXGI_FORMAT_BC4_SNORM = 81,
    DXGI_FORMAT_BC5_TYPELESS = 82,
    DXGI_FORMAT_BC5_UNORM = 83,
    DXGI_FORMAT_BC5_SNORM = 84,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
    DXGI_FORMAT_B8G8R8X8_UNORM = 88,
    DXGI_FORMAT_B8G8R8A8_TYPELESS = 90,
    DXGI_FORMAT_B8G8R8X8_TYPELESS = 92,
    DXGI_FORMAT_BC6H_TYPELESS = 94,
    DXGI_FORMAT_BC6H_UF16 = 95,
    DXGI_FORMAT_BC6H_SF16 = 96,
    DXGI_FORMAT_BC7_TYPELESS = 97,
    DXGI_FORMAT_BC7_UNORM = 98,
    DXGI_FORMAT_BC7_UNORM_SRGB = 99,
};

constexpr HRESULT DXGI_ERROR_INVALID_CALL = static_cast<HRESULT>(0x887A0001u);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004u);

using DXGI_USAGE = UINT;
constexpr DXGI_USAGE DXGI_USAGE_SHADER_INPUT = 0x10;
constexpr DXGI_USAGE DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;

constexpr UINT DXGI_SWAP_EFFECT_DISCARD = 0;
constexpr UINT DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 2;
constexpr UINT DXGI_MWA_NO_WINDOW_CHANGES = 1;
constexpr UINT DXGI_MWA_NO_ALT_ENTER = 2;
constexpr UINT DXGI_MWA_NO_PRINT_SCREEN = 4;

struct DXGI_RATIONAL {
    UINT Numerator;
    UINT Denominator;
};

struct DXGI_MODE_DESC {
    UINT Width;
    UINT Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    UINT ScanlineOrdering;
    UINT Scaling;
};

struct DXGI_SAMPLE_DESC {
    UINT Count;
    UINT Quality;
};

struct DXGI_SWAP_CHAIN_DESC {
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    DXGI_USAGE BufferUsage;
    UINT BufferCount;
    HWND OutputWindow;
    BOOL Windowed;
    UINT SwapEffect;
    UINT Flags;
};

class ID3D11Device;
class ID3D11Texture2D;

class IDXGIObject : public IUnknown {
public:
    HRESULT GetParent(REFIID iid, void** parent);

protected:
    explicit IDXGIObject(IUnknown* parent);
    ~IDXGIObject() override;
    bool implements(REFIID iid) const override;

private:
    IUnknown* _parent; // holds a reference
};

class IDXGIFactory : public IDXGIObject {
public:
    HRESULT MakeWindowAssociation(HWND window, UINT flags);
    HRESULT GetWindowAssociation(HWND* window);

    // Stand-in state.
    UINT associationFlags() const { return _associationFlags; }

private:
    friend HRESULT createStandInFactory(IDXGIFactory** out);
    IDXGIFactory();
    bool implements(REFIID iid) const override;

    HWND _associatedWindow = nullptr;
    UINT _associationFlags = 0;
};

// Headless: presenting counts and, with a sync interval of N, waits for the N-th next blank of a 60 Hz
// display on the performance counter; Alt+Enter never reaches it, so association flags are only kept.
class IDXGISwapChain : public IDXGIObject {
public:
    HRESULT Present(UINT syncInterval, UINT flags);
    HRESULT GetBuffer(UINT buffer, REFIID iid, void** surface);
    HRESULT ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags);
    HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc);

    // Stand-in state.
    std::uint64_t presentCount() const { return _presentCount; }
    // The intervals of the last kPresentRecords presents, oldest first: a long run keeps no more.
    static constexpr std::size_t kPresentRecords = 4096;
    const std::deque<UINT>& presentedIntervals() const { return _presentedIntervals; }
    ID3D11Device* device() const { return _device; }

private:
    friend HRESULT createStandInSwapChain(ID3D11Device* device, IDXGIFactory* factory,
                                          const DXGI_SWAP_CHAIN_DESC& desc, IDXGISwapChain** out);
    IDXGISwapChain(ID3D11Device* device, IDXGIFactory* factory, const DXGI_SWAP_CHAIN_DESC& desc);
    ~IDXGISwapChain() override;
    bool implements(REFIID iid) const override;
    HRESULT makeBackBuffer();

    ID3D11Device* _device; // holds a reference
    DXGI_SWAP_CHAIN_DESC _desc;
    ID3D11Texture2D* _backBuffer = nullptr; // holds a reference
    std::uint64_t _presentCount = 0;
    std::deque<UINT> _presentedIntervals;
};

#endif // _WIN32
