#pragma once
// Direct3D 11 part of the headless stand-in: device, immediate context, textures and views.
// Resources keep their bytes in memory, clears really write them, the context keeps its bound state
// and records each draw. Nothing is rasterised.

#ifdef _WIN32
// The real interface; what follows stands in for it elsewhere.
#include <d3d11.h>
#else

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Platform/D3D11/DXGI.h"
#include "Platform/D3D11/RecordRing.h"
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
constexpr UINT D3D11_RESOURCE_MISC_TEXTURECUBE = 0x4;

constexpr UINT D3D11_CLEAR_DEPTH = 0x1;
constexpr UINT D3D11_CLEAR_STENCIL = 0x2;

constexpr UINT D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT = 8;
constexpr UINT D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE = 16;
constexpr UINT D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT = 14;
constexpr UINT D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT = 16;
constexpr UINT D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT = 32;
// Real Direct3D has 128 resource slots; the stand-in keeps the first 32 and ignores calls beyond.
constexpr UINT D3D11_STANDIN_SHADER_RESOURCE_SLOT_COUNT = 32;
constexpr UINT D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT = 4096; // float4 elements
constexpr float D3D11_FLOAT32_MAX = 3.402823466e+38f;
constexpr UINT D3D11_DEFAULT_SAMPLE_MASK = 0xFFFFFFFFu;
constexpr std::uint8_t D3D11_COLOR_WRITE_ENABLE_ALL = 0xF;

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
    D3D11_SRV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_SRV_DIMENSION_TEXTURE3D = 8,
    D3D11_SRV_DIMENSION_TEXTURECUBE = 9,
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

struct D3D11_TEXTURE3D_DESC {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    DXGI_FORMAT Format;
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
struct D3D11_TEX2D_ARRAY_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEXCUBE_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D11_TEX3D_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    union {
        D3D11_TEX2D_SRV Texture2D;
        D3D11_TEX2D_ARRAY_SRV Texture2DArray;
        D3D11_TEXCUBE_SRV TextureCube;
        D3D11_TEX3D_SRV Texture3D;
    };
};

struct D3D11_VIEWPORT {
    float TopLeftX;
    float TopLeftY;
    float Width;
    float Height;
    float MinDepth;
    float MaxDepth;
};

using D3D11_RECT = RECT;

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
        // Block-compressed formats store rows of 4x4 blocks: texelSize is then a block's size.
        Subresource(UINT width, UINT height, UINT texelSize, UINT blockSide = 1);

        UINT width;
        UINT height;
        UINT rowPitch;
        UINT rows; // rows of storage: height, or block rows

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

// Stand-in storage: one packed byte block per mip level (slices of rows).
class ID3D11Texture3D : public ID3D11Resource {
public:
    void GetDesc(D3D11_TEXTURE3D_DESC* desc);

    struct Level {
        UINT rowPitch;
        UINT depthPitch;
        std::vector<std::uint8_t> bytes;
    };
    const D3D11_TEXTURE3D_DESC& desc() const { return _desc; }
    const std::vector<Level>& levels() const { return _levels; }

private:
    friend class ID3D11Device;
    ID3D11Texture3D(ID3D11Device* device, const D3D11_TEXTURE3D_DESC& desc);
    bool implements(REFIID iid) const override;

    D3D11_TEXTURE3D_DESC _desc;
    std::vector<Level> _levels;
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

// ---- buffers, states, shaders and input layouts ----

enum D3D11_MAP : std::uint32_t {
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE = 2,
    D3D11_MAP_READ_WRITE = 3,
    D3D11_MAP_WRITE_DISCARD = 4,
    D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};

struct D3D11_MAPPED_SUBRESOURCE {
    void* pData;
    UINT RowPitch;
    UINT DepthPitch;
};

struct D3D11_BOX {
    UINT left;
    UINT top;
    UINT front;
    UINT right;
    UINT bottom;
    UINT back;
};

struct D3D11_BUFFER_DESC {
    UINT ByteWidth;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
    UINT StructureByteStride;
};

enum D3D11_BLEND : std::uint32_t {
    D3D11_BLEND_ZERO = 1,
    D3D11_BLEND_ONE = 2,
    D3D11_BLEND_SRC_COLOR = 3,
    D3D11_BLEND_INV_SRC_COLOR = 4,
    D3D11_BLEND_SRC_ALPHA = 5,
    D3D11_BLEND_INV_SRC_ALPHA = 6,
    D3D11_BLEND_DEST_ALPHA = 7,
    D3D11_BLEND_INV_DEST_ALPHA = 8,
    D3D11_BLEND_DEST_COLOR = 9,
    D3D11_BLEND_INV_DEST_COLOR = 10,
};

enum D3D11_BLEND_OP : std::uint32_t {
    D3D11_BLEND_OP_ADD = 1,
    D3D11_BLEND_OP_SUBTRACT = 2,
    D3D11_BLEND_OP_REV_SUBTRACT = 3,
    D3D11_BLEND_OP_MIN = 4,
    D3D11_BLEND_OP_MAX = 5,
};

struct D3D11_RENDER_TARGET_BLEND_DESC {
    BOOL BlendEnable;
    D3D11_BLEND SrcBlend;
    D3D11_BLEND DestBlend;
    D3D11_BLEND_OP BlendOp;
    D3D11_BLEND SrcBlendAlpha;
    D3D11_BLEND DestBlendAlpha;
    D3D11_BLEND_OP BlendOpAlpha;
    std::uint8_t RenderTargetWriteMask;
};

struct D3D11_BLEND_DESC {
    BOOL AlphaToCoverageEnable;
    BOOL IndependentBlendEnable;
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

enum D3D11_COMPARISON_FUNC : std::uint32_t {
    D3D11_COMPARISON_NEVER = 1,
    D3D11_COMPARISON_LESS = 2,
    D3D11_COMPARISON_EQUAL = 3,
    D3D11_COMPARISON_LESS_EQUAL = 4,
    D3D11_COMPARISON_GREATER = 5,
    D3D11_COMPARISON_NOT_EQUAL = 6,
    D3D11_COMPARISON_GREATER_EQUAL = 7,
    D3D11_COMPARISON_ALWAYS = 8,
};

enum D3D11_DEPTH_WRITE_MASK : std::uint32_t {
    D3D11_DEPTH_WRITE_MASK_ZERO = 0,
    D3D11_DEPTH_WRITE_MASK_ALL = 1,
};

enum D3D11_STENCIL_OP : std::uint32_t {
    D3D11_STENCIL_OP_KEEP = 1,
    D3D11_STENCIL_OP_ZERO = 2,
    D3D11_STENCIL_OP_REPLACE = 3,
    D3D11_STENCIL_OP_INCR_SAT = 4,
    D3D11_STENCIL_OP_DECR_SAT = 5,
    D3D11_STENCIL_OP_INVERT = 6,
    D3D11_STENCIL_OP_INCR = 7,
    D3D11_STENCIL_OP_DECR = 8,
};

struct D3D11_DEPTH_STENCILOP_DESC {
    D3D11_STENCIL_OP StencilFailOp;
    D3D11_STENCIL_OP StencilDepthFailOp;
    D3D11_STENCIL_OP StencilPassOp;
    D3D11_COMPARISON_FUNC StencilFunc;
};

struct D3D11_DEPTH_STENCIL_DESC {
    BOOL DepthEnable;
    D3D11_DEPTH_WRITE_MASK DepthWriteMask;
    D3D11_COMPARISON_FUNC DepthFunc;
    BOOL StencilEnable;
    std::uint8_t StencilReadMask;
    std::uint8_t StencilWriteMask;
    D3D11_DEPTH_STENCILOP_DESC FrontFace;
    D3D11_DEPTH_STENCILOP_DESC BackFace;
};

enum D3D11_FILL_MODE : std::uint32_t {
    D3D11_FILL_WIREFRAME = 2,
    D3D11_FILL_SOLID = 3,
};

enum D3D11_CULL_MODE : std::uint32_t {
    D3D11_CULL_NONE = 1,
    D3D11_CULL_FRONT = 2,
    D3D11_CULL_BACK = 3,
};

struct D3D11_RASTERIZER_DESC {
    D3D11_FILL_MODE FillMode;
    D3D11_CULL_MODE CullMode;
    BOOL FrontCounterClockwise;
    INT DepthBias;
    float DepthBiasClamp;
    float SlopeScaledDepthBias;
    BOOL DepthClipEnable;
    BOOL ScissorEnable;
    BOOL MultisampleEnable;
    BOOL AntialiasedLineEnable;
};

enum D3D11_FILTER : std::uint32_t {
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0x00,
    D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x01,
    D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    D3D11_FILTER_ANISOTROPIC = 0x55,
};

enum D3D11_TEXTURE_ADDRESS_MODE : std::uint32_t {
    D3D11_TEXTURE_ADDRESS_WRAP = 1,
    D3D11_TEXTURE_ADDRESS_MIRROR = 2,
    D3D11_TEXTURE_ADDRESS_CLAMP = 3,
    D3D11_TEXTURE_ADDRESS_BORDER = 4,
    D3D11_TEXTURE_ADDRESS_MIRROR_ONCE = 5,
};

struct D3D11_SAMPLER_DESC {
    D3D11_FILTER Filter;
    D3D11_TEXTURE_ADDRESS_MODE AddressU;
    D3D11_TEXTURE_ADDRESS_MODE AddressV;
    D3D11_TEXTURE_ADDRESS_MODE AddressW;
    float MipLODBias;
    UINT MaxAnisotropy;
    D3D11_COMPARISON_FUNC ComparisonFunc;
    float BorderColor[4];
    float MinLOD;
    float MaxLOD;
};

enum D3D11_INPUT_CLASSIFICATION : std::uint32_t {
    D3D11_INPUT_PER_VERTEX_DATA = 0,
    D3D11_INPUT_PER_INSTANCE_DATA = 1,
};

struct D3D11_INPUT_ELEMENT_DESC {
    const char* SemanticName;
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D11_INPUT_CLASSIFICATION InputSlotClass;
    UINT InstanceDataStepRate;
};

class ID3D11ClassLinkage;
class ID3D11ClassInstance;

class ID3D11Buffer : public ID3D11Resource {
public:
    void GetDesc(D3D11_BUFFER_DESC* desc);

    // Stand-in storage. A draw record shares the block it saw; the next write goes to another block.
    const D3D11_BUFFER_DESC& desc() const { return _desc; }
    const std::vector<std::uint8_t>& bytes() const { return *_bytes; }
    std::shared_ptr<const std::vector<std::uint8_t>> snapshot() const { return _bytes; }
    bool isMapped() const { return _mapped; }

private:
    friend class ID3D11Device;
    friend class ID3D11DeviceContext;
    ID3D11Buffer(ID3D11Device* device, const D3D11_BUFFER_DESC& desc);
    bool implements(REFIID iid) const override;
    // What a write leaves of the bytes before it.
    enum class Prior {
        Kept,        // a partial write or a no-overwrite map
        Undefined,   // a discarding map, as on a real device
        Overwritten, // the caller writes every byte
    };
    // A private block to write into: the current one when nothing else holds it, else one from the pool
    // (or a new one without a pool).
    std::vector<std::uint8_t>& writable(Prior prior, Platform::D3D11::BytesPool* pool);

    D3D11_BUFFER_DESC _desc;
    std::shared_ptr<std::vector<std::uint8_t>> _bytes;
    bool _mapped = false;
};

// State objects are shared: an identical description hands back the same object with one more reference.
struct D3D11StateCache;

// Shared by the four state objects: the description and the cache the object leaves when it dies.
template <class Desc> class D3D11SharedState : public ID3D11DeviceChild {
public:
    void GetDesc(Desc* desc) {
        if (desc != nullptr) {
            *desc = _desc;
        }
    }
    const Desc& desc() const { return _desc; }

protected:
    D3D11SharedState(ID3D11Device* device, const Desc& desc, std::shared_ptr<D3D11StateCache> cache)
        : ID3D11DeviceChild(device), _desc(desc), _cache(std::move(cache)) {}

    Desc _desc;
    std::shared_ptr<D3D11StateCache> _cache;
};

#define XEL_STANDIN_STATE_CLASS(Class, Desc)                                                                 \
    class Class : public D3D11SharedState<Desc> {                                                            \
        friend class ID3D11Device;                                                                           \
        using D3D11SharedState::D3D11SharedState;                                                            \
        ~Class() override;                                                                                   \
        bool implements(REFIID iid) const override;                                                          \
    };
XEL_STANDIN_STATE_CLASS(ID3D11BlendState, D3D11_BLEND_DESC)
XEL_STANDIN_STATE_CLASS(ID3D11DepthStencilState, D3D11_DEPTH_STENCIL_DESC)
XEL_STANDIN_STATE_CLASS(ID3D11RasterizerState, D3D11_RASTERIZER_DESC)
XEL_STANDIN_STATE_CLASS(ID3D11SamplerState, D3D11_SAMPLER_DESC)
#undef XEL_STANDIN_STATE_CLASS

// Shaders keep a copy of the byte code they were made from.
class ID3D11ShaderStandIn : public ID3D11DeviceChild {
public:
    const std::vector<std::uint8_t>& bytecode() const { return _bytecode; }

protected:
    ID3D11ShaderStandIn(ID3D11Device* device, const void* bytecode, SIZE_T size);

private:
    std::vector<std::uint8_t> _bytecode;
};

class ID3D11VertexShader : public ID3D11ShaderStandIn {
    friend class ID3D11Device;
    using ID3D11ShaderStandIn::ID3D11ShaderStandIn;
    bool implements(REFIID iid) const override;
};

class ID3D11PixelShader : public ID3D11ShaderStandIn {
    friend class ID3D11Device;
    using ID3D11ShaderStandIn::ID3D11ShaderStandIn;
    bool implements(REFIID iid) const override;
};

class ID3D11ComputeShader : public ID3D11ShaderStandIn {
    friend class ID3D11Device;
    using ID3D11ShaderStandIn::ID3D11ShaderStandIn;
    bool implements(REFIID iid) const override;
};

class ID3D11InputLayout : public ID3D11DeviceChild {
public:
    // The elements as given, with the semantic names copied.
    struct Element {
        std::string semanticName;
        D3D11_INPUT_ELEMENT_DESC desc;
    };
    const std::vector<Element>& elements() const { return _elements; }

private:
    friend class ID3D11Device;
    ID3D11InputLayout(ID3D11Device* device, const D3D11_INPUT_ELEMENT_DESC* elements, UINT count);
    bool implements(REFIID iid) const override;

    std::vector<Element> _elements;
};

// What the immediate context has bound. Pointers are identities here; the context itself holds one
// reference to each bound object.
struct D3D11VertexBufferBinding {
    ID3D11Buffer* buffer;
    UINT stride;
    UINT offset;
};

struct D3D11StageBindings {
    std::array<ID3D11Buffer*, D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT> constantBuffers{};
    std::array<ID3D11ShaderResourceView*, D3D11_STANDIN_SHADER_RESOURCE_SLOT_COUNT> resources{};
    std::array<ID3D11SamplerState*, D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT> samplers{};
};

struct D3D11PipelineState {
    ID3D11InputLayout* inputLayout = nullptr;
    std::array<D3D11VertexBufferBinding, 2> vertexBuffers{}; // the two input slots the program uses
    ID3D11Buffer* indexBuffer = nullptr;
    DXGI_FORMAT indexFormat = DXGI_FORMAT_UNKNOWN;
    UINT indexOffset = 0;
    ID3D11VertexShader* vertexShader = nullptr;
    ID3D11PixelShader* pixelShader = nullptr;
    ID3D11ComputeShader* computeShader = nullptr;
    D3D11StageBindings vs;
    D3D11StageBindings ps;
    ID3D11BlendState* blendState = nullptr;
    std::array<float, 4> blendFactor{1.0f, 1.0f, 1.0f, 1.0f};
    UINT sampleMask = D3D11_DEFAULT_SAMPLE_MASK;
    ID3D11DepthStencilState* depthStencilState = nullptr;
    UINT stencilRef = 0;
    ID3D11RasterizerState* rasterizerState = nullptr;
};

// One call on the immediate context, in call order. `objects` are identities; `values` the call's
// plain arguments (slots, counts, strides, offsets, reference values) in argument order.
struct D3D11Call {
    enum class Kind {
        IASetInputLayout,
        IASetVertexBuffers,
        IASetIndexBuffer,
        IASetPrimitiveTopology,
        VSSetShader,
        PSSetShader,
        CSSetShader,
        VSSetConstantBuffers,
        PSSetConstantBuffers,
        VSSetShaderResources,
        PSSetShaderResources,
        VSSetSamplers,
        PSSetSamplers,
        OMSetBlendState,
        OMSetDepthStencilState,
        OMSetRenderTargets,
        RSSetState,
        RSSetViewports,
        RSSetScissorRects,
        Map,
        Unmap,
        UpdateSubresource,
        ClearRenderTargetView,
        ClearDepthStencilView,
        ClearState,
        Draw,
        DrawInstanced,
        DrawIndexed,
        DrawIndexedInstanced,
    };
    Kind kind;
    std::vector<const void*> objects;
    std::vector<std::uint32_t> values;
};

// One draw call as the immediate context saw it: its arguments, the whole bound state and the contents
// of every bound constant buffer at that moment.
struct D3D11DrawRecord {
    enum class Kind { Draw, DrawIndexed, DrawIndexedInstanced, DrawInstanced };
    using Contents = std::shared_ptr<const std::vector<std::uint8_t>>;
    Kind kind;
    UINT count; // vertices or indices per instance
    UINT instanceCount;
    UINT start; // first vertex or index
    INT baseVertex;
    UINT startInstance;
    D3D11_PRIMITIVE_TOPOLOGY topology;
    std::vector<ID3D11RenderTargetView*> renderTargets; // identities only, not held
    ID3D11DepthStencilView* depthStencil;
    D3D11PipelineState state;
    std::array<Contents, D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT> vsConstants;
    std::array<Contents, D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT> psConstants;
    // What vertex slot 0's buffer held at the draw, from its start: a dynamic buffer up to the last vertex
    // the draw read, any other whole.
    Contents vertices0;
};

using D3D11DrawRecords = Platform::D3D11::RecordRing<D3D11DrawRecord>;
using D3D11Calls = Platform::D3D11::RecordRing<D3D11Call>;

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

// Main thread only, like the real immediate context.
class ID3D11DeviceContext : public ID3D11DeviceChild {
public:
    void ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]);
    void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, float depth, std::uint8_t stencil);
    void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depth);
    void OMGetRenderTargets(UINT count, ID3D11RenderTargetView** views, ID3D11DepthStencilView** depth);
    void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports);
    void RSGetViewports(UINT* count, D3D11_VIEWPORT* viewports);
    void RSSetScissorRects(UINT count, const D3D11_RECT* rects);
    void RSGetScissorRects(UINT* count, D3D11_RECT* rects);
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology);
    void Draw(UINT vertexCount, UINT startVertex);
    void DrawInstanced(UINT vertexCount, UINT instanceCount, UINT startVertex, UINT startInstance);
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

    void IASetInputLayout(ID3D11InputLayout* layout);
    void IASetVertexBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                            const UINT* offsets);
    void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset);
    void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances, UINT instanceCount);
    void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances, UINT instanceCount);
    void CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* instances, UINT instanceCount);
    void VSSetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers);
    void PSSetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers);
    void VSSetShaderResources(UINT startSlot, UINT count, ID3D11ShaderResourceView* const* views);
    void PSSetShaderResources(UINT startSlot, UINT count, ID3D11ShaderResourceView* const* views);
    // The views bound from startSlot on, each with a reference the caller releases (null where none).
    void VSGetShaderResources(UINT startSlot, UINT count, ID3D11ShaderResourceView** views);
    void PSGetShaderResources(UINT startSlot, UINT count, ID3D11ShaderResourceView** views);
    void VSSetSamplers(UINT startSlot, UINT count, ID3D11SamplerState* const* samplers);
    void PSSetSamplers(UINT startSlot, UINT count, ID3D11SamplerState* const* samplers);
    void OMSetBlendState(ID3D11BlendState* state, const float blendFactor[4], UINT sampleMask);
    void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef);
    void RSSetState(ID3D11RasterizerState* state);
    // Write-discard and no-overwrite on dynamic buffers, write-discard on subresources of dynamic 2D
    // textures, each with CPU write access.
    HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                D3D11_MAPPED_SUBRESOURCE* mapped);
    void Unmap(ID3D11Resource* resource, UINT subresource);
    // Buffers of default usage; the box's left and right are byte offsets.
    void UpdateSubresource(ID3D11Resource* resource, UINT subresource, const D3D11_BOX* box, const void* data,
                           UINT rowPitch, UINT depthPitch);

    // Stand-in state.
    const std::vector<ID3D11RenderTargetView*>& boundRenderTargets() const { return _renderTargets; }
    ID3D11DepthStencilView* boundDepthStencil() const { return _depthStencil; }
    const std::vector<D3D11_VIEWPORT>& viewports() const { return _viewports; }
    const std::vector<D3D11_RECT>& scissorRects() const { return _scissorRects; }
    D3D11_PRIMITIVE_TOPOLOGY topology() const { return _topology; }
    const D3D11PipelineState& pipeline() const { return _pipeline; }
    // The newest records, oldest first; the oldest are dropped beyond a few thousand draws and tens of
    // thousands of calls, so a long headless run stays bounded. Clearing keeps their storage for the next
    // frame's records. Tests switch recording off or clear it through Testing.h.
    const D3D11DrawRecords& draws() const { return _draws; }
    const D3D11Calls& calls() const { return _calls; }
    std::uint64_t clearStateCount() const { return _clearStateCount; }
    void clearRecords();
    void setRecording(bool on) { _recording = on; }

private:
    friend class ID3D11Device;
    explicit ID3D11DeviceContext(ID3D11Device* device);
    ~ID3D11DeviceContext() override;
    bool implements(REFIID iid) const override;
    void unbindTargets();
    void unbindPipeline();
    void record(D3D11DrawRecord::Kind kind, UINT count, UINT instances, UINT start, INT baseVertex,
                UINT startInstance);
    // The next call slot with its lists emptied, or null while not recording.
    D3D11Call* logged(D3D11Call::Kind kind);
    void log(D3D11Call::Kind kind, std::initializer_list<const void*> objects,
             std::initializer_list<std::uint32_t> values);
    D3D11DrawRecord::Contents verticesRead(const ID3D11Buffer& vertices, D3D11DrawRecord::Kind kind,
                                           UINT count, UINT start, INT baseVertex);
    // Lets the record's blocks go to the pool (those nothing else holds).
    void releaseContents(D3D11DrawRecord& record);

    std::vector<ID3D11RenderTargetView*> _renderTargets; // each holds a reference
    ID3D11DepthStencilView* _depthStencil = nullptr;     // holds a reference
    std::vector<D3D11_VIEWPORT> _viewports;
    std::vector<D3D11_RECT> _scissorRects;
    D3D11_PRIMITIVE_TOPOLOGY _topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    D3D11PipelineState _pipeline; // each non-null object holds a reference
    // Enough for several frames of a busy scene.
    D3D11DrawRecords _draws{4096};
    D3D11Calls _calls{65536};
    // Blocks the draw records copy dynamic vertices into and buffers write into while records share their
    // old bytes.
    Platform::D3D11::BytesPool _bytesPool;
    bool _recording = true;
    std::uint64_t _clearStateCount = 0;
};

// Creation calls may come from any thread (the resource loader builds textures and materials).
class ID3D11Device : public IUnknown {
public:
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            ID3D11Texture2D** texture);
    HRESULT CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            ID3D11Texture3D** texture);
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                   ID3D11RenderTargetView** view);
    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   ID3D11DepthStencilView** view);
    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     ID3D11ShaderResourceView** view);
    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                         ID3D11Buffer** buffer);
    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state);
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state);
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state);
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state);
    HRESULT CreateVertexShader(const void* bytecode, SIZE_T size, ID3D11ClassLinkage* linkage,
                               ID3D11VertexShader** shader);
    HRESULT CreatePixelShader(const void* bytecode, SIZE_T size, ID3D11ClassLinkage* linkage,
                              ID3D11PixelShader** shader);
    HRESULT CreateComputeShader(const void* bytecode, SIZE_T size, ID3D11ClassLinkage* linkage,
                                ID3D11ComputeShader** shader);
    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode,
                              SIZE_T size, ID3D11InputLayout** layout);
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
    std::shared_ptr<D3D11StateCache> _states;
};

// Tries nothing by itself: the caller picks the driver type. A swap-chain description and its outputs
// are optional; device and context outputs may be null.
HRESULT D3D11CreateDeviceAndSwapChain(void* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                                      const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount,
                                      UINT sdkVersion, const DXGI_SWAP_CHAIN_DESC* swapChainDesc,
                                      IDXGISwapChain** swapChain, ID3D11Device** device,
                                      D3D_FEATURE_LEVEL* featureLevel, ID3D11DeviceContext** context);

#endif // _WIN32
