#include <algorithm>
#include <cstring>
#include <mutex>

#include "Platform/D3D11/ContextRecords.h"
#include "Platform/D3D11/Format.h"
#include "Platform/D3D11/StandIn.h"
#include "Platform/D3D11/Testing.h"
#include "Platform/Windows/User.h"

namespace {

struct Controls {
    std::mutex mutex;
    std::vector<D3D_DRIVER_TYPE> failing;
    std::vector<D3D_DRIVER_TYPE> attempted;
    D3D_FEATURE_LEVEL maxLevel = D3D_FEATURE_LEVEL_11_1;
};

Controls& controls() {
    static Controls c;
    return c;
}

UINT fullMipCount(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size /= 2) {
        ++levels;
    }
    return levels;
}

// Render-target and depth views are only made of 2D textures here.
bool textureDesc(ID3D11Resource* resource, D3D11_TEXTURE2D_DESC& out) {
    ID3D11Texture2D* texture = nullptr;
    if (resource == nullptr ||
        resource->QueryInterface(IID_ID3D11Texture2D, reinterpret_cast<void**>(&texture)) < 0) {
        return false;
    }
    out = texture->desc();
    texture->Release();
    return true;
}

template <class T> void store(T** out, T* object) {
    if (out != nullptr) {
        *out = object;
    } else if (object != nullptr) {
        object->Release();
    }
}

} // namespace

// ---- device children ----

void ID3D11DeviceChild::GetDevice(ID3D11Device** device) {
    if (device != nullptr) {
        _device->AddRef();
        *device = _device;
    }
}

bool ID3D11DeviceChild::implements(REFIID iid) const {
    return iid == IID_ID3D11DeviceChild || IUnknown::implements(iid);
}

void ID3D11Resource::GetType(D3D11_RESOURCE_DIMENSION* dimension) {
    if (dimension != nullptr) {
        *dimension = _dimension;
    }
}

bool ID3D11Resource::implements(REFIID iid) const {
    return iid == IID_ID3D11Resource || ID3D11DeviceChild::implements(iid);
}

ID3D11Texture2D::ID3D11Texture2D(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc)
    : ID3D11Resource(device, D3D11_RESOURCE_DIMENSION_TEXTURE2D), _desc(desc) {
    const std::uint32_t texel = Platform::D3D11::bytesPerTexel(desc.Format);
    const std::uint32_t side = Platform::D3D11::blockSide(desc.Format);
    for (UINT slice = 0; slice < desc.ArraySize; ++slice) {
        for (UINT mip = 0; mip < desc.MipLevels; ++mip) {
            _subresources.emplace_back(std::max(1u, desc.Width >> mip), std::max(1u, desc.Height >> mip),
                                       texel, side);
        }
    }
}

ID3D11Texture2D::Subresource::Subresource(UINT width, UINT height, UINT texelSize, UINT blockSide)
    : width(width), height(height), rowPitch((width + blockSide - 1) / blockSide * texelSize),
      rows((height + blockSide - 1) / blockSide), _texelSize(texelSize) {}

std::vector<std::uint8_t>& ID3D11Texture2D::Subresource::bytes() {
    materialise();
    return _bytes;
}

const std::vector<std::uint8_t>& ID3D11Texture2D::Subresource::bytes() const {
    materialise();
    return _bytes;
}

void ID3D11Texture2D::Subresource::fill(const std::uint8_t* texel) {
    std::memcpy(_texel, texel, _texelSize);
    _pending = true;
}

void ID3D11Texture2D::Subresource::materialise() const {
    if (!_pending) {
        return;
    }
    const std::size_t size = static_cast<std::size_t>(rowPitch) * rows;
    _bytes.resize(size);
    if (std::all_of(_texel, _texel + _texelSize, [](std::uint8_t b) { return b == 0; })) {
        std::memset(_bytes.data(), 0, size);
    } else {
        // One texel, then doubling copies: a fill at memory speed whatever the texel size.
        std::size_t done = std::min<std::size_t>(_texelSize, size);
        std::memcpy(_bytes.data(), _texel, done);
        while (done < size) {
            const std::size_t step = std::min(done, size - done);
            std::memcpy(_bytes.data() + done, _bytes.data(), step);
            done += step;
        }
    }
    _pending = false;
}

void ID3D11Texture2D::GetDesc(D3D11_TEXTURE2D_DESC* desc) {
    if (desc != nullptr) {
        *desc = _desc;
    }
}

bool ID3D11Texture2D::implements(REFIID iid) const {
    return iid == IID_ID3D11Texture2D || ID3D11Resource::implements(iid);
}

ID3D11Texture3D::ID3D11Texture3D(ID3D11Device* device, const D3D11_TEXTURE3D_DESC& desc)
    : ID3D11Resource(device, D3D11_RESOURCE_DIMENSION_TEXTURE3D), _desc(desc) {
    const std::uint32_t texel = Platform::D3D11::bytesPerTexel(desc.Format);
    const std::uint32_t side = Platform::D3D11::blockSide(desc.Format);
    for (UINT mip = 0; mip < desc.MipLevels; ++mip) {
        const UINT w = std::max(1u, desc.Width >> mip);
        const UINT h = std::max(1u, desc.Height >> mip);
        const UINT d = std::max(1u, desc.Depth >> mip);
        Level level{(w + side - 1) / side * texel, 0, {}};
        level.depthPitch = level.rowPitch * ((h + side - 1) / side);
        level.bytes.assign(static_cast<std::size_t>(level.depthPitch) * d, 0);
        _levels.push_back(std::move(level));
    }
}

void ID3D11Texture3D::GetDesc(D3D11_TEXTURE3D_DESC* desc) {
    if (desc != nullptr) {
        *desc = _desc;
    }
}

bool ID3D11Texture3D::implements(REFIID iid) const {
    return iid == IID_ID3D11Texture3D || ID3D11Resource::implements(iid);
}

ID3D11View::ID3D11View(ID3D11Device* device, ID3D11Resource* resource)
    : ID3D11DeviceChild(device), _resource(resource) {
    _resource->AddRef();
}

ID3D11View::~ID3D11View() {
    _resource->Release();
}

void ID3D11View::GetResource(ID3D11Resource** resource) {
    if (resource != nullptr) {
        _resource->AddRef();
        *resource = _resource;
    }
}

bool ID3D11View::implements(REFIID iid) const {
    return iid == IID_ID3D11View || ID3D11DeviceChild::implements(iid);
}

ID3D11RenderTargetView::ID3D11RenderTargetView(ID3D11Device* device, ID3D11Resource* resource,
                                               const D3D11_RENDER_TARGET_VIEW_DESC& desc)
    : ID3D11View(device, resource), _desc(desc) {}

void ID3D11RenderTargetView::GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* desc) {
    if (desc != nullptr) {
        *desc = _desc;
    }
}

bool ID3D11RenderTargetView::implements(REFIID iid) const {
    return iid == IID_ID3D11RenderTargetView || ID3D11View::implements(iid);
}

ID3D11DepthStencilView::ID3D11DepthStencilView(ID3D11Device* device, ID3D11Resource* resource,
                                               const D3D11_DEPTH_STENCIL_VIEW_DESC& desc)
    : ID3D11View(device, resource), _desc(desc) {}

void ID3D11DepthStencilView::GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* desc) {
    if (desc != nullptr) {
        *desc = _desc;
    }
}

bool ID3D11DepthStencilView::implements(REFIID iid) const {
    return iid == IID_ID3D11DepthStencilView || ID3D11View::implements(iid);
}

ID3D11ShaderResourceView::ID3D11ShaderResourceView(ID3D11Device* device, ID3D11Resource* resource,
                                                   const D3D11_SHADER_RESOURCE_VIEW_DESC& desc)
    : ID3D11View(device, resource), _desc(desc) {}

void ID3D11ShaderResourceView::GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* desc) {
    if (desc != nullptr) {
        *desc = _desc;
    }
}

bool ID3D11ShaderResourceView::implements(REFIID iid) const {
    return iid == IID_ID3D11ShaderResourceView || ID3D11View::implements(iid);
}

// ---- device ----

ID3D11Device::ID3D11Device(D3D_DRIVER_TYPE driverType, D3D_FEATURE_LEVEL level)
    : _driverType(driverType), _featureLevel(level), _context(new ID3D11DeviceContext(this)),
      _states(std::make_shared<D3D11StateCache>()) {}

ID3D11Device::~ID3D11Device() {
    _context->Release();
}

bool ID3D11Device::implements(REFIID iid) const {
    return iid == IID_ID3D11Device || IUnknown::implements(iid);
}

HRESULT ID3D11Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc,
                                      const D3D11_SUBRESOURCE_DATA* initialData, ID3D11Texture2D** texture) {
    if (texture != nullptr) {
        *texture = nullptr;
    }
    if (Platform::D3D11::creationFails(Platform::D3D11::Testing::Creation::Texture2D)) {
        return E_OUTOFMEMORY;
    }
    if (desc == nullptr || desc->Width == 0 || desc->Height == 0 || desc->ArraySize == 0 ||
        desc->SampleDesc.Count == 0 || Platform::D3D11::bytesPerTexel(desc->Format) == 0) {
        return E_INVALIDARG;
    }
    if (desc->Usage == D3D11_USAGE_IMMUTABLE && initialData == nullptr) {
        return E_INVALIDARG;
    }
    if (desc->Usage == D3D11_USAGE_DEFAULT && desc->CPUAccessFlags != 0) {
        return E_INVALIDARG;
    }
    if ((desc->BindFlags & D3D11_BIND_DEPTH_STENCIL) != 0 &&
        (desc->BindFlags & D3D11_BIND_RENDER_TARGET) != 0) {
        return E_INVALIDARG;
    }
    if (texture == nullptr) {
        return S_FALSE; // validation only
    }
    D3D11_TEXTURE2D_DESC d = *desc;
    if (d.MipLevels == 0) {
        d.MipLevels = fullMipCount(d.Width, d.Height);
    }
    auto* t = new ID3D11Texture2D(this, d);
    if (initialData != nullptr) {
        for (std::size_t i = 0; i < t->subresources().size(); ++i) {
            auto& s = t->subresources()[i];
            const auto* src = static_cast<const std::uint8_t*>(initialData[i].pSysMem);
            if (src == nullptr) {
                t->Release();
                return E_INVALIDARG;
            }
            for (UINT row = 0; row < s.rows; ++row) {
                std::memcpy(s.bytes().data() + static_cast<std::size_t>(row) * s.rowPitch,
                            src + static_cast<std::size_t>(row) * initialData[i].SysMemPitch, s.rowPitch);
            }
        }
    }
    *texture = t;
    return S_OK;
}

HRESULT ID3D11Device::CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc,
                                      const D3D11_SUBRESOURCE_DATA* initialData, ID3D11Texture3D** texture) {
    if (texture != nullptr) {
        *texture = nullptr;
    }
    if (Platform::D3D11::creationFails(Platform::D3D11::Testing::Creation::Texture3D)) {
        return E_OUTOFMEMORY;
    }
    if (desc == nullptr || desc->Width == 0 || desc->Height == 0 || desc->Depth == 0 ||
        Platform::D3D11::bytesPerTexel(desc->Format) == 0 ||
        (desc->Usage == D3D11_USAGE_DEFAULT && desc->CPUAccessFlags != 0) ||
        (desc->Usage == D3D11_USAGE_IMMUTABLE && initialData == nullptr)) {
        return E_INVALIDARG;
    }
    if (texture == nullptr) {
        return S_FALSE;
    }
    D3D11_TEXTURE3D_DESC d = *desc;
    if (d.MipLevels == 0) {
        d.MipLevels = fullMipCount(std::max(d.Width, d.Depth), d.Height);
    }
    auto* t = new ID3D11Texture3D(this, d);
    if (initialData != nullptr) {
        for (std::size_t i = 0; i < t->_levels.size(); ++i) {
            auto& level = t->_levels[i];
            const auto* src = static_cast<const std::uint8_t*>(initialData[i].pSysMem);
            if (src == nullptr) {
                t->Release();
                return E_INVALIDARG;
            }
            const UINT rows = level.depthPitch / level.rowPitch;
            const std::size_t slices = level.bytes.size() / level.depthPitch;
            for (std::size_t z = 0; z < slices; ++z) {
                for (UINT row = 0; row < rows; ++row) {
                    std::memcpy(level.bytes.data() + z * level.depthPitch + std::size_t{row} * level.rowPitch,
                                src + z * initialData[i].SysMemSlicePitch +
                                    std::size_t{row} * initialData[i].SysMemPitch,
                                level.rowPitch);
                }
            }
        }
    }
    *texture = t;
    return S_OK;
}

HRESULT ID3D11Device::CreateRenderTargetView(ID3D11Resource* resource,
                                             const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                             ID3D11RenderTargetView** view) {
    if (view != nullptr) {
        *view = nullptr;
    }
    if (Platform::D3D11::creationFails(Platform::D3D11::Testing::Creation::RenderTargetView)) {
        return E_OUTOFMEMORY;
    }
    D3D11_TEXTURE2D_DESC td{};
    if (!textureDesc(resource, td)) {
        return E_INVALIDARG;
    }
    if ((td.BindFlags & D3D11_BIND_RENDER_TARGET) == 0) {
        return E_INVALIDARG;
    }
    D3D11_RENDER_TARGET_VIEW_DESC d{td.Format, D3D11_RTV_DIMENSION_TEXTURE2D, {0}};
    if (desc != nullptr) {
        d = *desc;
        if (d.Format == DXGI_FORMAT_UNKNOWN) {
            d.Format = td.Format;
        }
    }
    if (d.Texture2D.MipSlice >= td.MipLevels || Platform::D3D11::bytesPerTexel(d.Format) == 0) {
        return E_INVALIDARG;
    }
    if (view == nullptr) {
        return S_FALSE;
    }
    *view = new ID3D11RenderTargetView(this, resource, d);
    return S_OK;
}

HRESULT ID3D11Device::CreateDepthStencilView(ID3D11Resource* resource,
                                             const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                             ID3D11DepthStencilView** view) {
    if (view != nullptr) {
        *view = nullptr;
    }
    if (Platform::D3D11::creationFails(Platform::D3D11::Testing::Creation::DepthStencilView)) {
        return E_OUTOFMEMORY;
    }
    D3D11_TEXTURE2D_DESC td{};
    if (!textureDesc(resource, td)) {
        return E_INVALIDARG;
    }
    if ((td.BindFlags & D3D11_BIND_DEPTH_STENCIL) == 0) {
        return E_INVALIDARG;
    }
    D3D11_DEPTH_STENCIL_VIEW_DESC d{td.Format, D3D11_DSV_DIMENSION_TEXTURE2D, 0, {0}};
    if (desc != nullptr) {
        d = *desc;
    }
    if (td.Format == DXGI_FORMAT_R24G8_TYPELESS && desc == nullptr) {
        return E_INVALIDARG; // a typeless texture needs a typed view
    }
    if (d.Format != DXGI_FORMAT_D24_UNORM_S8_UINT && d.Format != DXGI_FORMAT_D32_FLOAT) {
        return E_INVALIDARG;
    }
    if (d.Texture2D.MipSlice >= td.MipLevels) {
        return E_INVALIDARG;
    }
    if (view == nullptr) {
        return S_FALSE;
    }
    *view = new ID3D11DepthStencilView(this, resource, d);
    return S_OK;
}

HRESULT ID3D11Device::CreateShaderResourceView(ID3D11Resource* resource,
                                               const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                               ID3D11ShaderResourceView** view) {
    if (view != nullptr) {
        *view = nullptr;
    }
    if (Platform::D3D11::creationFails(Platform::D3D11::Testing::Creation::ShaderResourceView)) {
        return E_OUTOFMEMORY;
    }
    // A view of a 2D texture (plain, array or cube) or of a 3D texture.
    D3D11_TEXTURE2D_DESC td{};
    D3D11_SHADER_RESOURCE_VIEW_DESC d{};
    ID3D11Texture3D* volume = nullptr;
    if (textureDesc(resource, td)) {
        d = D3D11_SHADER_RESOURCE_VIEW_DESC{td.Format, D3D11_SRV_DIMENSION_TEXTURE2D, {0, td.MipLevels}};
        if ((td.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE) != 0) {
            d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
        } else if (td.ArraySize > 1) {
            d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
            d.Texture2DArray = {0, td.MipLevels, 0, td.ArraySize};
        }
    } else if (resource != nullptr &&
               resource->QueryInterface(IID_ID3D11Texture3D, reinterpret_cast<void**>(&volume)) >= 0) {
        td.Format = volume->desc().Format;
        td.BindFlags = volume->desc().BindFlags;
        td.MipLevels = volume->desc().MipLevels;
        d = D3D11_SHADER_RESOURCE_VIEW_DESC{td.Format, D3D11_SRV_DIMENSION_TEXTURE3D, {0, td.MipLevels}};
        volume->Release();
    } else {
        return E_INVALIDARG;
    }
    if ((td.BindFlags & D3D11_BIND_SHADER_RESOURCE) == 0) {
        return E_INVALIDARG;
    }
    if (desc != nullptr) {
        d = *desc;
        if (d.Format == DXGI_FORMAT_UNKNOWN) {
            d.Format = td.Format;
        }
        const bool volumeView = d.ViewDimension == D3D11_SRV_DIMENSION_TEXTURE3D;
        const bool cubeView = d.ViewDimension == D3D11_SRV_DIMENSION_TEXTURECUBE;
        if (volumeView != (volume != nullptr) ||
            (cubeView && (td.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE) == 0)) {
            return E_INVALIDARG;
        }
    }
    if (Platform::D3D11::bytesPerTexel(d.Format) == 0 || d.Format == DXGI_FORMAT_R24G8_TYPELESS) {
        return E_INVALIDARG;
    }
    if (view == nullptr) {
        return S_FALSE;
    }
    *view = new ID3D11ShaderResourceView(this, resource, d);
    return S_OK;
}

void ID3D11Device::GetImmediateContext(ID3D11DeviceContext** context) {
    if (context != nullptr) {
        _context->AddRef();
        *context = _context;
    }
}

HRESULT createStandInDevice(D3D_DRIVER_TYPE driverType, D3D_FEATURE_LEVEL level, ID3D11Device** out) {
    *out = new ID3D11Device(driverType, level);
    return S_OK;
}

HRESULT D3D11CreateDeviceAndSwapChain(void* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                                      const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount,
                                      UINT sdkVersion, const DXGI_SWAP_CHAIN_DESC* swapChainDesc,
                                      IDXGISwapChain** swapChain, ID3D11Device** device,
                                      D3D_FEATURE_LEVEL* featureLevel, ID3D11DeviceContext** context) {
    auto& c = controls();
    D3D_FEATURE_LEVEL maxLevel;
    bool fails;
    {
        std::lock_guard lock(c.mutex);
        c.attempted.push_back(driverType);
        fails = std::find(c.failing.begin(), c.failing.end(), driverType) != c.failing.end();
        maxLevel = c.maxLevel;
    }
    // Whatever fails leaves every output cleared.
    if (swapChain != nullptr) {
        *swapChain = nullptr;
    }
    if (device != nullptr) {
        *device = nullptr;
    }
    if (context != nullptr) {
        *context = nullptr;
    }
    if (sdkVersion != D3D11_SDK_VERSION || adapter != nullptr ||
        (driverType == D3D_DRIVER_TYPE_SOFTWARE) != (software != nullptr) ||
        driverType == D3D_DRIVER_TYPE_UNKNOWN) {
        return E_INVALIDARG;
    }
    if (swapChainDesc != nullptr && (swapChain == nullptr || swapChainDesc->OutputWindow == nullptr ||
                                     !IsWindow(swapChainDesc->OutputWindow))) {
        return DXGI_ERROR_INVALID_CALL;
    }
    if (fails) {
        return DXGI_ERROR_UNSUPPORTED;
    }
    static const D3D_FEATURE_LEVEL defaults[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                 D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3,
                                                 D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};
    if (featureLevels == nullptr) {
        featureLevels = defaults;
        featureLevelCount = sizeof defaults / sizeof defaults[0];
    }
    const D3D_FEATURE_LEVEL* chosen = std::find_if(featureLevels, featureLevels + featureLevelCount,
                                                   [&](D3D_FEATURE_LEVEL l) { return l <= maxLevel; });
    if (chosen == featureLevels + featureLevelCount) {
        return E_INVALIDARG;
    }
    ID3D11Device* d = nullptr;
    createStandInDevice(driverType, *chosen, &d);
    if (swapChainDesc != nullptr) {
        IDXGIFactory* factory = nullptr;
        createStandInFactory(&factory);
        const HRESULT hr = createStandInSwapChain(d, factory, *swapChainDesc, swapChain);
        factory->Release();
        if (hr < 0) {
            d->Release();
            return hr;
        }
    }
    if (featureLevel != nullptr) {
        *featureLevel = *chosen;
    }
    if (context != nullptr) {
        d->GetImmediateContext(context);
    }
    store(device, d);
    return S_OK;
}

namespace Platform::D3D11::Testing {

void setFailingDriverTypes(std::vector<D3D_DRIVER_TYPE> types) {
    std::lock_guard lock(controls().mutex);
    controls().failing = std::move(types);
}

std::vector<D3D_DRIVER_TYPE> attemptedDriverTypes() {
    std::lock_guard lock(controls().mutex);
    return controls().attempted;
}

void setMaxFeatureLevel(D3D_FEATURE_LEVEL level) {
    std::lock_guard lock(controls().mutex);
    controls().maxLevel = level;
}

void reset() {
    std::lock_guard lock(controls().mutex);
    controls().failing.clear();
    controls().attempted.clear();
    controls().maxLevel = D3D_FEATURE_LEVEL_11_1;
    resetGpuClock();
    resetCreationControls();
    setContextsRecord(true);
}

} // namespace Platform::D3D11::Testing
