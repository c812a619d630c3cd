#pragma once
// Direct3D 11 part of the headless stand-in: device, immediate context, textures and views.
// Resources keep their bytes in memory, clears really write them, the context keeps its bound state
// and records each draw. Nothing is rasterised.

#include <cstdint>
#include <vector>

#include "Platform/D3D11/DXGI.h"
#include "Platform/D3D11/Unknown.h"

enum D3D_DRIVER_TYPE : std::uint32_t {
    D3D_DRIVER_TYPE_UNKNOWN = 0,
    D3D_DRIVER_TYPE_HARDWARE = 1,
    D3D_DRIVER_TYPE_REFERENCE = 2,
    D3D_DRIVER_TYPE_NULL = 3,
    D3D_DRIVER_TYPE_SOFTWARE = 4,
    D3D_DRIVER_TYPE_WARP = 5,
};

enum D3D_FEATURE_LEVEL : std::uint32_t {
    D3D_FEATURE_LEVEL_9_1 = 0x9100,
    D3D_FEATURE_LEVEL_9_2 = 0x9200,
    D3D_FEATURE_LEVEL_9_3 = 0x9300,
    D3D_FEATURE_LEVEL_10_0 = 0xA000,
    D3D_FEATURE_LEVEL_10_1 = 0xA100,
    D3D_FEATURE_LEVEL_11_0 = 0xB000,
    D3D_FEATURE_LEVEL_11_1 = 0xB100,
};

constexpr UINT D3D11_SDK_VERSION = 7;

enum D3D11_USAGE : std::uint32_t {
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};

constexpr UINT D3D11_BIND_VERTEX_BUFFER = 0x1;
constexpr UINT D3D11_BIND_INDEX_BUFFER = 0x2;
constexpr UINT D3D11_BIND_CONSTANT_BUFFER = 0x4;
constexpr UINT D3D11_BIND_SHADER_RESOURCE = 0x8;
constexpr UINT D3D11_BIND_RENDER_TARGET = 0x20;
constexpr UINT D3D11_BIND_DEPTH_STENCIL = 0x40;
constexpr UINT D3D11_CPU_ACCESS_WRITE = 0x10000;
constexpr UINT D3D11_CPU_ACCESS_READ = 0x20000;

constexpr UINT D3D11_CLEAR_DEPTH = 0x1;
constexpr UINT D3D11_CLEAR_STENCIL = 0x2;

constexpr UINT D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT = 8;
constexpr UINT D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE = 16;

enum D3D11_RESOURCE_DIMENSION : std::uint32_t {
    D3D11_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D11_RESOURCE_DIMENSION_BUFFER = 1,
    D3D11_RESOURCE_DIMENSION_TEXTURE1D = 2,
    D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3,
    D3D11_RESOURCE_DIMENSION_TEXTURE3D = 4,
};

enum D3D11_RTV_DIMENSION : std::uint32_t {
    D3D11_RTV_DIMENSION_UNKNOWN = 0,
    D3D11_RTV_DIMENSION_TEXTURE2D = 4,
};

enum D3D11_DSV_DIMENSION : std::uint32_t {
    D3D11_DSV_DIMENSION_UNKNOWN = 0,
    D3D11_DSV_DIMENSION_TEXTURE2D = 3,
};

enum D3D11_SRV_DIMENSION : std::uint32_t {
    D3D11_SRV_DIMENSION_UNKNOWN = 0,
    D3D11_SRV_DIMENSION_TEXTURE2D = 4,
};

enum D3D11_PRIMITIVE_TOPOLOGY : std::uint32_t {
    D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D11_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
    D3D11_PRIMITIVE_TOPOLOGY_LINELIST = 2,
    D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
};

struct D3D11_TEXTURE2D_DESC {
    UINT Width;
    UINT Height;
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem;
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};

struct D3D11_TEX2D_RTV {
    UINT MipSlice;
};
struct D3D11_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_RTV_DIMENSION ViewDimension;
    D3D11_TEX2D_RTV Texture2D;
};

struct D3D11_TEX2D_DSV {
    UINT MipSlice;
};
struct D3D11_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_DSV_DIMENSION ViewDimension;
    UINT Flags;
    D3D11_TEX2D_DSV Texture2D;
};

struct D3D11_TEX2D_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    D3D11_TEX2D_SRV Texture2D;
};

struct D3D11_VIEWPORT {
    float TopLeftX;
    float TopLeftY;
    float Width;
    float Height;
    float MinDepth;
    float MaxDepth;
};

class ID3D11Device;
class ID3D11DeviceContext;

class ID3D11DeviceChild : public IUnknown {
public:
    void GetDevice(ID3D11Device** device);

protected:
    explicit ID3D11DeviceChild(ID3D11Device* device) : _device(device) {}
    bool implements(REFIID iid) const override;

    ID3D11Device* _device; // the device outlives its children in this program; no reference held
};

class ID3D11Resource : public ID3D11DeviceChild {
public:
    void GetType(D3D11_RESOURCE_DIMENSION* dimension);

protected:
    ID3D11Resource(ID3D11Device* device, D3D11_RESOURCE_DIMENSION dimension)
        : ID3D11DeviceChild(device), _dimension(dimension) {}
    bool implements(REFIID iid) const override;

private:
    D3D11_RESOURCE_DIMENSION _dimension;
};

class ID3D11Texture2D : public ID3D11Resource {
public:
    void GetDesc(D3D11_TEXTURE2D_DESC* desc);

    // Stand-in storage: one byte block per subresource (mip + slice * mip count), rows packed. A clear
    // only records its texel; the bytes are written when someone asks for them, so a frame's clears of
    // large targets that nobody reads cost nothing.
    class Subresource {
    public:
        Subresource(UINT width, UINT height, UINT texelSize);

        UINT width;
        UINT height;
        UINT rowPitch;

        // The bytes, with a pending clear written out first.
        std::vector<std::uint8_t>& bytes();
        const std::vector<std::uint8_t>& bytes() const;
        // Makes every texel equal to the given one (at most 16 bytes).
        void fill(const std::uint8_t* texel);
        // The texel every byte repeats while a clear is pending, else null.
        const std::uint8_t* pendingTexel() const { return _pending ? _texel : nullptr; }

    private:
        void materialise() const;

        UINT _texelSize;
        mutable std::vector<std::uint8_t> _bytes;
        mutable bool _pending = true; // a new texture is cleared to zero
        std::uint8_t _texel[16] = {};
    };
    const D3D11_TEXTURE2D_DESC& desc() const { return _desc; }
    std::vector<Subresource>& subresources() { return _subresources; }
    const std::vector<Subresource>& subresources() const { return _subresources; }

private:
    friend class ID3D11Device;
    ID3D11Texture2D(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc);
    bool implements(REFIID iid) const override;

    D3D11_TEXTURE2D_DESC _desc;
    std::vector<Subresource> _subresources;
};

class ID3D11View : public ID3D11DeviceChild {
public:
    void GetResource(ID3D11Resource** resource);

    ID3D11Resource* resource() const { return _resource; }

protected:
    ID3D11View(ID3D11Device* device, ID3D11Resource* resource);
    ~ID3D11View() override;
    bool implements(REFIID iid) const override;

private:
    ID3D11Resource* _resource; // holds a reference
};

class ID3D11RenderTargetView : public ID3D11View {
public:
    void GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* desc);

    const D3D11_RENDER_TARGET_VIEW_DESC& desc() const { return _desc; }

private:
    friend class ID3D11Device;
    ID3D11RenderTargetView(ID3D11Device* device, ID3D11Resource* resource,
                           const D3D11_RENDER_TARGET_VIEW_DESC& desc);
    bool implements(REFIID iid) const override;

    D3D11_RENDER_TARGET_VIEW_DESC _desc;
};

class ID3D11DepthStencilView : public ID3D11View {
public:
    void GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* desc);

    const D3D11_DEPTH_STENCIL_VIEW_DESC& desc() const { return _desc; }

private:
    friend class ID3D11Device;
    ID3D11DepthStencilView(ID3D11Device* device, ID3D11Resource* resource,
                           const D3D11_DEPTH_STENCIL_VIEW_DESC& desc);
    bool implements(REFIID iid) const override;

    D3D11_DEPTH_STENCIL_VIEW_DESC _desc;
};

class ID3D11ShaderResourceView : public ID3D11View {
public:
    void GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* desc);

    const D3D11_SHADER_RESOURCE_VIEW_DESC& desc() const { return _desc; }

private:
    friend class ID3D11Device;
    ID3D11ShaderResourceView(ID3D11Device* device, ID3D11Resource* resource,
                             const D3D11_SHADER_RESOURCE_VIEW_DESC& desc);
    bool implements(REFIID iid) const override;

    D3D11_SHADER_RESOURCE_VIEW_DESC _desc;
};

// One draw call as the immediate context saw it.
struct D3D11DrawRecord {
    enum class Kind { Draw, DrawIndexed, DrawIndexedInstanced };
    Kind kind;
    UINT count; // vertices or indices per instance
    UINT instanceCount;
    UINT start; // first vertex or index
    INT baseVertex;
    UINT startInstance;
    D3D11_PRIMITIVE_TOPOLOGY topology;
    std::vector<ID3D11RenderTargetView*> renderTargets; // identities only, not held
    ID3D11DepthStencilView* depthStencil;
};

enum D3D11_QUERY {
    D3D11_QUERY_EVENT = 0,
    D3D11_QUERY_OCCLUSION = 1,
    D3D11_QUERY_TIMESTAMP = 2,
    D3D11_QUERY_TIMESTAMP_DISJOINT = 3,
};

struct D3D11_QUERY_DESC {
    D3D11_QUERY Query;
    UINT MiscFlags;
};

struct D3D11_QUERY_DATA_TIMESTAMP_DISJOINT {
    std::uint64_t Frequency;
    BOOL Disjoint;
};

constexpr UINT D3D11_ASYNC_GETDATA_DONOTFLUSH = 0x1;

// A GPU query. Stand-in: a timestamp query records the stand-in GPU clock at End; a disjoint query
// records the clock frequency and the disjoint flag the tests set. Data is ready after End unless
// tests hold it back.
class ID3D11Query : public ID3D11DeviceChild {
public:
    void GetDesc(D3D11_QUERY_DESC* desc);

private:
    friend class ID3D11Device;
    friend class ID3D11DeviceContext;
    ID3D11Query(ID3D11Device* device, const D3D11_QUERY_DESC& desc)
        : ID3D11DeviceChild(device), _desc(desc) {}

    D3D11_QUERY_DESC _desc;
    bool _begun = false;
    bool _ended = false;
    std::uint64_t _timestamp = 0;
    D3D11_QUERY_DATA_TIMESTAMP_DISJOINT _disjoint{};
};

class ID3D11DeviceContext : public ID3D11DeviceChild {
public:
    void ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]);
    void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, float depth, std::uint8_t stencil);
    void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depth);
    void OMGetRenderTargets(UINT count, ID3D11RenderTargetView** views, ID3D11DepthStencilView** depth);
    void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports);
    void RSGetViewports(UINT* count, D3D11_VIEWPORT* viewports);
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology);
    void Draw(UINT vertexCount, UINT startVertex);
    void DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex);
    void DrawIndexedInstanced(UINT indexCount, UINT instanceCount, UINT startIndex, INT baseVertex,
                              UINT startInstance);
    // Unbinds everything and returns every state to its default.
    void ClearState();
    void Flush() {}
    void Begin(ID3D11Query* query);
    void End(ID3D11Query* query);
    // S_OK with the data copied when ready; S_FALSE while not; E_INVALIDARG for a wrong size.
    HRESULT GetData(ID3D11Query* query, void* data, UINT size, UINT flags);

    // Stand-in state.
    const std::vector<ID3D11RenderTargetView*>& boundRenderTargets() const { return _renderTargets; }
    ID3D11DepthStencilView* boundDepthStencil() const { return _depthStencil; }
    const std::vector<D3D11_VIEWPORT>& viewports() const { return _viewports; }
    D3D11_PRIMITIVE_TOPOLOGY topology() const { return _topology; }
    const std::vector<D3D11DrawRecord>& draws() const { return _draws; }
    std::uint64_t clearStateCount() const { return _clearStateCount; }

private:
    friend class ID3D11Device;
    explicit ID3D11DeviceContext(ID3D11Device* device);
    ~ID3D11DeviceContext() override;
    bool implements(REFIID iid) const override;
    void unbindTargets();
    void record(D3D11DrawRecord::Kind kind, UINT count, UINT instances, UINT start, INT baseVertex,
                UINT startInstance);

    std::vector<ID3D11RenderTargetView*> _renderTargets; // each holds a reference
    ID3D11DepthStencilView* _depthStencil = nullptr;     // holds a reference
    std::vector<D3D11_VIEWPORT> _viewports;
    D3D11_PRIMITIVE_TOPOLOGY _topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    std::vector<D3D11DrawRecord> _draws;
    std::uint64_t _clearStateCount = 0;
};

class ID3D11Device : public IUnknown {
public:
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            ID3D11Texture2D** texture);
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                   ID3D11RenderTargetView** view);
    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   ID3D11DepthStencilView** view);
    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     ID3D11ShaderResourceView** view);
    void GetImmediateContext(ID3D11DeviceContext** context);
    HRESULT CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query);
    D3D_FEATURE_LEVEL GetFeatureLevel() { return _featureLevel; }

    // Stand-in state.
    D3D_DRIVER_TYPE driverType() const { return _driverType; }

private:
    friend HRESULT createStandInDevice(D3D_DRIVER_TYPE driverType, D3D_FEATURE_LEVEL level,
                                       ID3D11Device** out);
    ID3D11Device(D3D_DRIVER_TYPE driverType, D3D_FEATURE_LEVEL level);
    ~ID3D11Device() override;
    bool implements(REFIID iid) const override;

    D3D_DRIVER_TYPE _driverType;
    D3D_FEATURE_LEVEL _featureLevel;
    ID3D11DeviceContext* _context; // holds a reference
};

// Tries nothing by itself: the caller picks the driver type. A swap-chain description and its outputs
// are optional; device and context outputs may be null.
HRESULT D3D11CreateDeviceAndSwapChain(void* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                                      const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount,
                                      UINT sdkVersion, const DXGI_SWAP_CHAIN_DESC* swapChainDesc,
                                      IDXGISwapChain** swapChain, ID3D11Device** device,
                                      D3D_FEATURE_LEVEL* featureLevel, ID3D11DeviceContext** context);
