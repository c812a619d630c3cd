/*
 * Implements a DXGI factory and swap chain over a D3D11 device, with presentation reduced to
 * timing and bookkeeping. A swap chain holds references to its factory and device and owns one
 * back buffer texture, built from the stored description. Creation fills in missing sizes, builds
 * the chain and then its buffer; resizing swaps that buffer for a new one once outside references
 * are gone. Present leaves the buffer untouched: it waits for a 60 Hz blank if asked, then records
 * the interval.
 */
#include "Platform/D3D11/DXGI.h"

#include "Platform/D3D11/D3D11.h"
#include "Platform/D3D11/StandIn.h"
#include "Platform/Windows/Kernel.h"
#include "Platform/Windows/User.h"

// The child keeps a counted reference to its parent, so a factory outlives the swap chains made
// from it.
IDXGIObject::IDXGIObject(IUnknown* parent) : _parent(parent) {
    if (_parent != nullptr) {
        _parent->AddRef();
    }
}

IDXGIObject::~IDXGIObject() {
    if (_parent != nullptr) {
        _parent->Release();
    }
}

// Each override tests its own id and then defers to its base, so a swap chain also answers to
// IID_IDXGIObject.
bool IDXGIObject::implements(REFIID iid) const {
    return iid == IID_IDXGIObject || IUnknown::implements(iid);
}

HRESULT IDXGIObject::GetParent(REFIID iid, void** parent) {
    if (parent == nullptr) {
        return E_POINTER;
    }
    // A factory is built with a null parent, so asking it for one ends here.
    if (_parent == nullptr) {
        *parent = nullptr;
        return E_NOINTERFACE;
    }
    return _parent->QueryInterface(iid, parent);
}

IDXGIFactory::IDXGIFactory() : IDXGIObject(nullptr) {}

bool IDXGIFactory::implements(REFIID iid) const {
    return iid == IID_IDXGIFactory || IDXGIObject::implements(iid);
}

HRESULT IDXGIFactory::MakeWindowAssociation(HWND window, UINT flags) {
    if ((flags & ~(DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_PRINT_SCREEN)) != 0) {
        return DXGI_ERROR_INVALID_CALL;
    }
    // A null window skips the check and clears the stored association.
    if (window != nullptr && !IsWindow(window)) {
        return DXGI_ERROR_INVALID_CALL;
    }
    _associatedWindow = window;
    _associationFlags = flags;
    return S_OK;
}

HRESULT IDXGIFactory::GetWindowAssociation(HWND* window) {
    if (window == nullptr) {
        return E_INVALIDARG;
    }
    *window = _associatedWindow;
    return S_OK;
}

HRESULT createStandInFactory(IDXGIFactory** out) {
    *out = new IDXGIFactory();
    return S_OK;
}

IDXGISwapChain::IDXGISwapChain(ID3D11Device* device, IDXGIFactory* factory, const DXGI_SWAP_CHAIN_DESC& desc)
    : IDXGIObject(factory), _device(device), _desc(desc) {
    _device->AddRef();
}

// The buffer goes before the device that made it; the base destructor then drops the factory.
IDXGISwapChain::~IDXGISwapChain() {
    if (_backBuffer != nullptr) {
        _backBuffer->Release();
    }
    _device->Release();
}

bool IDXGISwapChain::implements(REFIID iid) const {
    return iid == IID_IDXGISwapChain || IDXGIObject::implements(iid);
}

// Overwrites _backBuffer without releasing it, so a caller that already has a buffer must set it
// aside first. One texture is made whatever BufferCount says.
HRESULT IDXGISwapChain::makeBackBuffer() {
    D3D11_TEXTURE2D_DESC d{};
    d.Width = _desc.BufferDesc.Width;
    d.Height = _desc.BufferDesc.Height;
    d.MipLevels = 1;
    d.ArraySize = 1;
    d.Format = _desc.BufferDesc.Format;
    d.SampleDesc = _desc.SampleDesc;
    d.Usage = D3D11_USAGE_DEFAULT;
    d.BindFlags =
        ((_desc.BufferUsage & DXGI_USAGE_RENDER_TARGET_OUTPUT) != 0 ? D3D11_BIND_RENDER_TARGET : 0u) |
        ((_desc.BufferUsage & DXGI_USAGE_SHADER_INPUT) != 0 ? D3D11_BIND_SHADER_RESOURCE : 0u);
    return _device->CreateTexture2D(&d, nullptr, &_backBuffer);
}

HRESULT createStandInSwapChain(ID3D11Device* device, IDXGIFactory* factory, const DXGI_SWAP_CHAIN_DESC& desc,
                               IDXGISwapChain** out) {
    DXGI_SWAP_CHAIN_DESC d = desc;
    // A zero size takes the window's size.
    if (d.BufferDesc.Width == 0 || d.BufferDesc.Height == 0) {
        // Each zero dimension is filled separately: 0x600 on an 800x500 window becomes 800x600. A
        // window size that is not positive gives 8.
        Platform::Windows::withWindow(d.OutputWindow, [&](Platform::Windows::WindowRecord& r) {
            if (d.BufferDesc.Width == 0) {
                d.BufferDesc.Width = r.width > 0 ? static_cast<UINT>(r.width) : 8;
            }
            if (d.BufferDesc.Height == 0) {
                d.BufferDesc.Height = r.height > 0 ? static_cast<UINT>(r.height) : 8;
            }
        });
    }
    if (d.BufferCount == 0 || d.SampleDesc.Count == 0) {
        return DXGI_ERROR_INVALID_CALL;
    }
    auto* chain = new IDXGISwapChain(device, factory, d);
    const HRESULT hr = chain->makeBackBuffer();
    if (hr < 0) {
        // Drops the reference held since construction; out is left unwritten.
        chain->Release();
        return hr;
    }
    *out = chain;
    return S_OK;
}

namespace {

constexpr std::int64_t kRefreshRate = 60;

// Counter value of the interval-th vertical blank after now; blanks fall on whole multiples of
// 1/60 s of the counter, so every frame of the program shares one grid.
std::int64_t blankAfter(std::int64_t now, std::int64_t frequency, UINT interval) {
    // Whole seconds and remainder are scaled apart so that now * 60 cannot overflow. With
    // frequency 10,000,000 and now 25,000,000, current is 2 * 60 + 30 = 150; interval 1 gives
    // blank 151, which converts back to 25,166,667. Rounding that down would map it to blank 150
    // again, and the next call would wait for the same blank.
    const std::int64_t current = now / frequency * kRefreshRate + now % frequency * kRefreshRate / frequency;
    const std::int64_t blank = current + interval;
    // Rounded up so that the counter has truly passed the blank.
    return blank / kRefreshRate * frequency +
           (blank % kRefreshRate * frequency + kRefreshRate - 1) / kRefreshRate;
}

} // namespace

HRESULT IDXGISwapChain::Present(UINT syncInterval, UINT flags) {
    if (syncInterval > 4) {
        return DXGI_ERROR_INVALID_CALL;
    }
    // Interval 0 skips the wait but is still counted and recorded below.
    if (syncInterval > 0) {
        LARGE_INTEGER now{};
        LARGE_INTEGER frequency{};
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        if (now.QuadPart >= 0) {
            Platform::Windows::waitForPerformanceCounter(
                blankAfter(now.QuadPart, frequency.QuadPart, syncInterval));
        }
    }
    ++_presentCount;
    _presentedIntervals.push_back(syncInterval);
    // The history keeps the latest kPresentRecords intervals, while _presentCount goes on
    // counting.
    if (_presentedIntervals.size() > kPresentRecords) {
        _presentedIntervals.pop_front();
    }
    return S_OK;
}

HRESULT IDXGISwapChain::GetBuffer(UINT buffer, REFIID iid, void** surface) {
    if (surface == nullptr) {
        return E_POINTER;
    }
    *surface = nullptr;
    // With the discard effect only buffer 0 can be reached.
    if (buffer != 0 || _backBuffer == nullptr) {
        return DXGI_ERROR_INVALID_CALL;
    }
    // A successful query adds a reference the caller must release before ResizeBuffers can
    // succeed.
    return _backBuffer->QueryInterface(iid, surface);
}

HRESULT IDXGISwapChain::ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format,
                                      UINT flags) {
    // Every outside reference to the back buffer (views included) must be gone first.
    if (_backBuffer != nullptr) {
        // The AddRef and Release pair reads the count: 1 is the chain's own reference, while one
        // held from GetBuffer makes it 2 and stops the resize.
        _backBuffer->AddRef();
        const ULONG references = _backBuffer->Release();
        if (references > 1) {
            return DXGI_ERROR_INVALID_CALL;
        }
    }
    // Zero or unknown arguments keep the current values, unlike creation, where a zero size is
    // taken from the window. Flags are always replaced.
    DXGI_SWAP_CHAIN_DESC next = _desc;
    if (bufferCount != 0) {
        next.BufferCount = bufferCount;
    }
    if (width != 0) {
        next.BufferDesc.Width = width;
    }
    if (height != 0) {
        next.BufferDesc.Height = height;
    }
    if (format != DXGI_FORMAT_UNKNOWN) {
        next.BufferDesc.Format = format;
    }
    next.Flags = flags;
    // The old texture stays alive until the new one exists, so a failure can restore both it and
    // the description. _desc must change first because makeBackBuffer reads it.
    ID3D11Texture2D* old = _backBuffer;
    _backBuffer = nullptr;
    const DXGI_SWAP_CHAIN_DESC previous = _desc;
    _desc = next;
    const HRESULT hr = makeBackBuffer();
    if (hr < 0) {
        _desc = previous;
        _backBuffer = old;
        return hr;
    }
    if (old != nullptr) {
        old->Release();
    }
    return S_OK;
}

HRESULT IDXGISwapChain::GetDesc(DXGI_SWAP_CHAIN_DESC* desc) {
    if (desc == nullptr) {
        return E_INVALIDARG;
    }
    *desc = _desc;
    return S_OK;
}
