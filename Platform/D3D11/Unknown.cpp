#include "Platform/D3D11/Unknown.h"

#include "Platform/D3D11/Testing.h"

namespace {
constexpr IID makeIid(DWORD n) {
    return IID{0x5AB1E000u + n, 0xD311, 0x0011, {0, 0, 0, 0, 0, 0, 0, 1}};
}
std::atomic<int> liveObjects{0};
} // namespace

const IID IID_IUnknown = makeIid(0);
const IID IID_ID3D11DeviceChild = makeIid(1);
const IID IID_ID3D11Resource = makeIid(2);
const IID IID_ID3D11Texture2D = makeIid(3);
const IID IID_ID3D11View = makeIid(4);
const IID IID_ID3D11RenderTargetView = makeIid(5);
const IID IID_ID3D11DepthStencilView = makeIid(6);
const IID IID_ID3D11ShaderResourceView = makeIid(7);
const IID IID_ID3D11Device = makeIid(8);
const IID IID_ID3D11DeviceContext = makeIid(9);
const IID IID_IDXGIObject = makeIid(10);
const IID IID_IDXGIFactory = makeIid(11);
const IID IID_IDXGISwapChain = makeIid(12);
const IID IID_ID3D11Buffer = makeIid(13);
const IID IID_ID3D11BlendState = makeIid(14);
const IID IID_ID3D11DepthStencilState = makeIid(15);
const IID IID_ID3D11RasterizerState = makeIid(16);
const IID IID_ID3D11SamplerState = makeIid(17);
const IID IID_ID3D11VertexShader = makeIid(18);
const IID IID_ID3D11PixelShader = makeIid(19);
const IID IID_ID3D11ComputeShader = makeIid(20);
const IID IID_ID3D11InputLayout = makeIid(21);
const IID IID_ID3D11Texture3D = makeIid(22);

IUnknown::IUnknown() {
    liveObjects.fetch_add(1, std::memory_order_relaxed);
}

IUnknown::~IUnknown() {
    liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

bool IUnknown::implements(REFIID iid) const {
    return iid == IID_IUnknown;
}

HRESULT IUnknown::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (!implements(iid)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *object = this;
    return S_OK;
}

ULONG IUnknown::AddRef() {
    return _references.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool IUnknown::tryAddRef() {
    ULONG count = _references.load(std::memory_order_relaxed);
    while (count != 0) {
        if (_references.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) {
            return true;
        }
    }
    return false;
}

ULONG IUnknown::Release() {
    const ULONG left = _references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        delete this;
    }
    return left;
}

namespace Platform::D3D11::Testing {
int liveObjectCount() {
    return liveObjects.load(std::memory_order_relaxed);
}
} // namespace Platform::D3D11::Testing
