#include "Xellib/Source/Graphic/Dx11Texture.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/SafeRelease.h"

#include <algorithm>
#include <vector>

namespace Xellib {

namespace {

constexpr std::uint32_t fourCc(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

constexpr std::uint32_t kDx10 = fourCc('D', 'X', '1', '0');
constexpr std::uint32_t kDdsHeaderSize = 128;
constexpr std::uint32_t kDx10HeaderSize = 148;
constexpr std::uint32_t kCubeCaps = 0xFE00;
constexpr std::uint32_t kFlagFourCc = 0x4;
constexpr std::uint32_t kFlagRgb = 0x40;
constexpr std::uint32_t kFlagsAlpha = 0x3;
constexpr std::uint32_t kQtexHeaderSize = 32;
constexpr UINT kAllMips = ~0u;
// A level the device is handed: its pitches are 32-bit, and the expanded copy is a third larger.
constexpr std::uint64_t kMaxLevelBytes = 0xBFFFFFFFu;

ID3D11Device* currentDevice() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getDevice() : nullptr;
}

struct DdsHeader {
    std::uint32_t height;
    std::uint32_t width;
    std::uint32_t depth;
    std::uint32_t mips; // 0 already taken as 1
    std::uint32_t flags;
    std::uint32_t fourCc;
    std::uint32_t bitCount;
    std::uint32_t masks[4];
    std::uint32_t caps2;
    bool dx10;
    std::uint32_t dx10Format;
    std::uint32_t dx10ArraySize;
    std::uint32_t dataOffset;

    bool cube() const { return caps2 == kCubeCaps; }
};

bool readDdsHeader(const std::uint8_t* image, std::uint64_t size, DdsHeader& h) {
    if (image == nullptr || size < kDdsHeaderSize) {
        return false;
    }
    h.height = loadU32(image + 12);
    h.width = loadU32(image + 16);
    h.depth = loadU32(image + 24);
    h.mips = std::max(1u, loadU32(image + 28));
    h.flags = loadU32(image + 80);
    h.fourCc = loadU32(image + 84);
    h.bitCount = loadU32(image + 88);
    for (int i = 0; i < 4; ++i) {
        h.masks[i] = loadU32(image + 92 + 4 * i);
    }
    h.caps2 = loadU32(image + 112);
    h.dx10 = (h.flags & kFlagFourCc) != 0 && h.fourCc == kDx10;
    if (h.dx10 && size < kDx10HeaderSize) {
        return false;
    }
    h.dx10Format = h.dx10 ? loadU32(image + 128) : 0;
    h.dx10ArraySize = h.dx10 ? loadU32(image + 140) : 0;
    h.dataOffset = h.dx10 ? kDx10HeaderSize : kDdsHeaderSize;
    return true;
}

std::uint32_t channelShift(std::uint32_t mask) {
    switch (mask) {
    case 0xFF00u:
        return 8;
    case 0xFF0000u:
        return 16;
    case 0xFF000000u:
        return 24;
    default:
        return 0;
    }
}

std::uint32_t formatOf(const DdsHeader& h) {
    if ((h.flags & kFlagFourCc) != 0) {
        switch (h.fourCc) {
        case 113:
            return DXGI_FORMAT_R16G16B16A16_FLOAT;
        case 116:
            return DXGI_FORMAT_R32G32B32A32_FLOAT;
        case kDx10:
            return h.dx10Format;
        case fourCc('D', 'X', 'T', '1'):
            return DXGI_FORMAT_BC1_UNORM;
        case fourCc('D', 'X', 'T', '3'):
            return DXGI_FORMAT_BC2_UNORM;
        case fourCc('D', 'X', 'T', '5'):
            return DXGI_FORMAT_BC3_UNORM;
        default:
            return 0;
        }
    }
    std::uint32_t code = 0;
    if ((h.flags & kFlagRgb) != 0) {
        code |= std::uint32_t{'R'} << channelShift(h.masks[0]);
        code |= std::uint32_t{'G'} << channelShift(h.masks[1]);
        code |= std::uint32_t{'B'} << channelShift(h.masks[2]);
    }
    if ((h.flags & kFlagsAlpha) != 0) {
        code |= std::uint32_t{'A'} << channelShift(h.masks[3]);
    }
    switch (code) {
    case fourCc('A', 0, 0, 0):
        return DXGI_FORMAT_A8_UNORM;
    case fourCc('B', 'G', 'R', 0):
    case fourCc('B', 'G', 'R', 'A'):
        return DXGI_FORMAT_B8G8R8A8_UNORM;
    case fourCc('R', 'G', 'B', 'A'):
        return DXGI_FORMAT_R8G8B8A8_UNORM;
    default:
        return 0;
    }
}

// How a format's levels are stored: bytes per texel (per 4x4 block when side is 4); 24-bit images are
// read as three bytes a texel and expanded to four.
struct Storage {
    std::uint32_t bytes;
    std::uint32_t side;
    bool expand;
};

Storage storageOf(std::uint32_t format, std::uint32_t bitCount) {
    if (format == 2) {
        return {16, 1, false};
    }
    if (format == 10) {
        return {8, 1, false};
    }
    if (format == 65) {
        return {1, 1, false};
    }
    if ((format >= 70 && format <= 72) || (format >= 79 && format <= 81)) {
        return {8, 4, false};
    }
    if ((format >= 73 && format <= 78) || (format >= 82 && format <= 84) || (format >= 94 && format <= 99)) {
        return {16, 4, false};
    }
    switch (bitCount) {
    case 24:
        return {4, 1, true};
    case 16:
        return {2, 1, false};
    case 8:
        return {1, 1, false};
    default:
        return {4, 1, false};
    }
}

// The bytes a texel of an uncompressed format takes on the device, where the size table above can say
// less (by the bit count): an image stored narrower would be read past its end. 0 where it cannot.
std::uint32_t deviceTexelBytes(std::uint32_t format) {
    if (format >= 1 && format <= 4) {
        return 16;
    }
    if (format >= 5 && format <= 8) {
        return 12;
    }
    if (format >= 9 && format <= 22) {
        return 8;
    }
    if ((format >= 23 && format <= 47) || (format >= 87 && format <= 93)) {
        return 4;
    }
    return 0;
}

// Levels down to 1x1: a larger mip count has levels no device makes.
std::uint32_t fullMipCount(std::uint64_t largestSide) {
    std::uint32_t levels = 1;
    for (; largestSide > 1; largestSide >>= 1) {
        ++levels;
    }
    return levels;
}

std::uint32_t levelSide(std::uint32_t value, std::uint32_t level) {
    return std::max(1u, level < 32 ? value >> level : 0u);
}

struct LevelShape {
    std::uint64_t rowPitch;
    std::uint64_t rows;
    std::uint64_t bytes() const { return rowPitch * rows; }
};

LevelShape shapeOf(std::uint64_t w, std::uint64_t h, std::uint32_t bytes, std::uint32_t side) {
    return {(w + side - 1) / side * bytes, (h + side - 1) / side};
}

// The initial data of every subresource (face by face, level by level; volume levels hold d slices),
// checked against the image first; 24-bit images are expanded into a registry block the caller frees.
struct InitialData {
    std::vector<D3D11_SUBRESOURCE_DATA> subresources;
    std::uint8_t* expanded = nullptr;

    ~InitialData() {
        if (expanded != nullptr) {
            MemFree(expanded);
        }
    }
};

bool buildInitialData(const DdsHeader& h, std::uint32_t format, std::uint64_t faces, bool volume,
                      const std::uint8_t* image, std::uint64_t size, InitialData& out) {
    if (h.width == 0 || h.height == 0 || faces == 0) {
        return false;
    }
    const std::uint64_t largestSide = std::max({h.width, h.height, volume ? h.depth : 1u});
    if (h.mips > fullMipCount(largestSide)) {
        return false;
    }
    const Storage storage = storageOf(format, h.bitCount);
    if (storage.bytes < deviceTexelBytes(format)) {
        return false;
    }
    const std::uint32_t sourceBytes = storage.expand ? 3 : storage.bytes;
    std::uint64_t offset = h.dataOffset;
    std::uint64_t expandedSize = 0;
    for (std::uint64_t face = 0; face < faces; ++face) {
        for (std::uint32_t level = 0; level < h.mips; ++level) {
            const std::uint64_t slices = volume ? levelSide(h.depth, level) : 1;
            const LevelShape source =
                shapeOf(levelSide(h.width, level), levelSide(h.height, level), sourceBytes, storage.side);
            // Bounded before multiplying: 2^31 x 2^31 texels would wrap to 0 bytes even in 64 bits.
            if (source.rows > kMaxLevelBytes / source.rowPitch || slices > kMaxLevelBytes / source.bytes()) {
                return false;
            }
            const std::uint64_t bytes = source.bytes() * slices;
            if (!fitsInImage(offset, bytes, size)) {
                return false;
            }
            offset += bytes;
            expandedSize += bytes / 3 * 4;
        }
    }
    const std::uint8_t* data = image + h.dataOffset;
    if (storage.expand) {
        out.expanded = static_cast<std::uint8_t*>(
            CpuMemAlloc(static_cast<std::size_t>(expandedSize), "Private\\Graphic\\Dx11Texture",
                        "`anonymous-namespace'::CreateTextureFromMemory", 379));
        if (out.expanded == nullptr) {
            return false;
        }
        const std::uint64_t texels = (offset - h.dataOffset) / 3;
        for (std::uint64_t t = 0; t < texels; ++t) {
            std::copy_n(data + 3 * t, 3, out.expanded + 4 * t);
            out.expanded[4 * t + 3] = 0xFF;
        }
        data = out.expanded;
    }
    std::uint64_t at = 0;
    for (std::uint64_t face = 0; face < faces; ++face) {
        for (std::uint32_t level = 0; level < h.mips; ++level) {
            const std::uint64_t slices = volume ? levelSide(h.depth, level) : 1;
            const LevelShape shape =
                shapeOf(levelSide(h.width, level), levelSide(h.height, level), storage.bytes, storage.side);
            out.subresources.push_back(
                D3D11_SUBRESOURCE_DATA{data + at, static_cast<UINT>(shape.rowPitch),
                                       volume ? static_cast<UINT>(shape.bytes()) : 0u});
            at += shape.bytes() * slices;
        }
    }
    return true;
}

// The typeless form an empty texture is created with; its view keeps the requested format.
std::uint32_t typelessOf(std::uint32_t format) {
    switch (format) {
    case 13:
        return 9;
    case 16:
        return 15;
    case 31:
        return 27;
    case 34:
        return 33;
    case 41:
        return 39;
    case 46:
        return 44;
    case 88:
        return 92;
    default:
        return format;
    }
}

void resetViewChoice(TextureRecord& record, std::uint32_t width, std::uint32_t height) {
    record.width = width;
    record.height = height;
    record.viewSelector = 0;
    record.viewIndex = 0;
    record.viewCount = 1;
}

void createEmpty(TextureRecord& record, std::uint32_t width, std::uint32_t height, std::uint32_t format,
                 D3D11_USAGE usage, UINT bind, UINT cpu) {
    if (ID3D11Device* device = currentDevice()) {
        const D3D11_TEXTURE2D_DESC desc{
            width, height, 1, 1, static_cast<DXGI_FORMAT>(typelessOf(format)), {1, 0}, usage, bind, cpu, 0};
        if (checkD3D(device->CreateTexture2D(&desc, nullptr, &record.resource), "CreateTexture2D") >= 0) {
            const D3D11_SHADER_RESOURCE_VIEW_DESC view{
                static_cast<DXGI_FORMAT>(format), D3D11_SRV_DIMENSION_TEXTURE2D, {0, 1}};
            checkD3D(device->CreateShaderResourceView(record.resource, &view, &record.view),
                     "CreateShaderResourceView");
        }
    }
    resetViewChoice(record, width, height);
}

} // namespace

std::uint32_t chooseDdsFormat(const std::uint8_t* image, std::uint64_t size) {
    DdsHeader h{};
    return readDdsHeader(image, size, h) ? formatOf(h) : 0;
}

std::int32_t CreateTextureFromMemory(ID3D11Device* device, const std::uint8_t* image, std::uint64_t size,
                                     ID3D11Texture2D** texture) {
    DdsHeader h{};
    if (texture != nullptr) {
        *texture = nullptr;
    }
    if (device == nullptr || !readDdsHeader(image, size, h)) {
        return kDdsFail;
    }
    const std::uint32_t format = formatOf(h);
    const std::uint64_t faces = h.cube() ? 6 : (h.dx10 ? h.dx10ArraySize : 1);
    InitialData data;
    if (format == 0 || !buildInitialData(h, format, faces, false, image, size, data)) {
        return kDdsFail;
    }
    const D3D11_TEXTURE2D_DESC desc{h.width,
                                    h.height,
                                    h.mips,
                                    static_cast<UINT>(faces),
                                    static_cast<DXGI_FORMAT>(format),
                                    {1, 0},
                                    D3D11_USAGE_DEFAULT,
                                    D3D11_BIND_SHADER_RESOURCE,
                                    0,
                                    h.cube() ? static_cast<UINT>(D3D11_RESOURCE_MISC_TEXTURECUBE) : 0u};
    return checkD3D(device->CreateTexture2D(&desc, data.subresources.data(), texture), "CreateTexture2D");
}

std::int32_t CreateVolumeTextureFromMemory(ID3D11Device* device, const std::uint8_t* image,
                                           std::uint64_t size, ID3D11Texture3D** texture) {
    DdsHeader h{};
    if (texture != nullptr) {
        *texture = nullptr;
    }
    if (device == nullptr || !readDdsHeader(image, size, h) || h.depth == 0) {
        return kDdsFail;
    }
    const std::uint32_t format = formatOf(h);
    InitialData data;
    if (format == 0 || !buildInitialData(h, format, 1, true, image, size, data)) {
        return kDdsFail;
    }
    const D3D11_TEXTURE3D_DESC desc{h.width,
                                    h.height,
                                    h.depth,
                                    h.mips,
                                    static_cast<DXGI_FORMAT>(format),
                                    D3D11_USAGE_DEFAULT,
                                    D3D11_BIND_SHADER_RESOURCE,
                                    0,
                                    0};
    return checkD3D(device->CreateTexture3D(&desc, data.subresources.data(), texture), "CreateTexture3D");
}

void loadDdsTexture(TextureRecord& record, const std::uint8_t* image, std::uint64_t size) {
    DdsHeader h{};
    ID3D11Device* device = currentDevice();
    if (!readDdsHeader(image, size, h)) {
        return;
    }
    if (device != nullptr && h.depth > 1) {
        record.secondResourceFlag = 1;
        if (CreateVolumeTextureFromMemory(device, image, size, &record.secondResource) >= 0) {
            const D3D11_SHADER_RESOURCE_VIEW_DESC view{
                DXGI_FORMAT_UNKNOWN, D3D11_SRV_DIMENSION_TEXTURE3D, {0, kAllMips}};
            checkD3D(device->CreateShaderResourceView(record.secondResource, &view, &record.view),
                     "CreateShaderResourceView");
        }
    } else if (device != nullptr && CreateTextureFromMemory(device, image, size, &record.resource) >= 0) {
        D3D11_TEXTURE2D_DESC td{};
        record.resource->GetDesc(&td);
        D3D11_SHADER_RESOURCE_VIEW_DESC view{td.Format, D3D11_SRV_DIMENSION_TEXTURE2D, {0, kAllMips}};
        if (h.cube()) {
            view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
        } else if (h.dx10 && h.dx10ArraySize > 1) {
            view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
            view.Texture2DArray = {0, kAllMips, 0, h.dx10ArraySize};
        }
        checkD3D(device->CreateShaderResourceView(record.resource, &view, &record.view),
                 "CreateShaderResourceView");
    }
    resetViewChoice(record, h.width, h.height);
    record.depth = h.depth;
}

void loadImageTexture(TextureRecord& record, const std::uint8_t* block, std::uint64_t size) {
    ID3D11Device* device = currentDevice();
    if (block == nullptr || size < kQtexHeaderSize) {
        return;
    }
    const std::uint32_t format = loadU32(block);
    const std::uint32_t width = loadU32(block + 4);
    const std::uint32_t height = loadU32(block + 8);
    const std::uint32_t pitch = loadU32(block + 12);
    // No level would leave the device reading initial data that is not there.
    const std::uint32_t mips = std::max<std::uint32_t>(1, loadU16(block + 16));
    const std::uint32_t slices = loadU16(block + 18);
    const std::uint64_t levelZero = loadU32(block + 24);
    const bool cube = (loadU32(block + 28) & 1u) != 0;
    const std::uint32_t arraySize = cube ? 6 : 1;
    resetViewChoice(record, width, height);
    if (device == nullptr || slices < arraySize || width == 0 || height == 0 ||
        mips > fullMipCount(std::max(width, height))) {
        return;
    }
    // Every level keeps level 0's row pitch; a level's share is (size of level 0) >> level.
    std::uint64_t sliceBytes = 0;
    for (std::uint32_t j = 0; j < mips; ++j) {
        sliceBytes += j < 64 ? levelZero >> j : 0;
    }
    const Storage storage = storageOf(format, 32);
    const std::uint64_t available = size - kQtexHeaderSize;
    std::vector<D3D11_SUBRESOURCE_DATA> data;
    for (std::uint32_t s = 0; s < arraySize; ++s) {
        std::uint64_t offset = s * sliceBytes;
        for (std::uint32_t j = 0; j < mips; ++j) {
            // What a device reads of the level: its rows at the shared pitch.
            const LevelShape shape =
                shapeOf(levelSide(width, j), levelSide(height, j), storage.bytes, storage.side);
            if (!fitsInImage(offset, (shape.rows - 1) * pitch + shape.rowPitch, available)) {
                return;
            }
            data.push_back(D3D11_SUBRESOURCE_DATA{block + kQtexHeaderSize + offset, pitch, 0});
            offset += j < 64 ? levelZero >> j : 0;
        }
    }
    const D3D11_TEXTURE2D_DESC desc{width,
                                    height,
                                    mips,
                                    arraySize,
                                    static_cast<DXGI_FORMAT>(format),
                                    {1, 0},
                                    D3D11_USAGE_DEFAULT,
                                    D3D11_BIND_SHADER_RESOURCE,
                                    0,
                                    cube ? static_cast<UINT>(D3D11_RESOURCE_MISC_TEXTURECUBE) : 0u};
    if (checkD3D(device->CreateTexture2D(&desc, data.data(), &record.resource), "CreateTexture2D") >= 0) {
        const D3D11_SHADER_RESOURCE_VIEW_DESC view{static_cast<DXGI_FORMAT>(format),
                                                   cube ? D3D11_SRV_DIMENSION_TEXTURECUBE
                                                        : D3D11_SRV_DIMENSION_TEXTURE2D,
                                                   {0, kAllMips}};
        checkD3D(device->CreateShaderResourceView(record.resource, &view, &record.view),
                 "CreateShaderResourceView");
    }
}

void createDynamicTexture(TextureRecord& record, std::uint32_t width, std::uint32_t height) {
    createEmpty(record, width, height, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_USAGE_DYNAMIC,
                D3D11_BIND_SHADER_RESOURCE, D3D11_CPU_ACCESS_WRITE);
}

void createDepthTexture(TextureRecord& record, std::uint32_t width, std::uint32_t height) {
    createEmpty(record, width, height, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, D3D11_USAGE_DEFAULT,
                D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 0);
}

void createRenderTexture(TextureRecord& record, std::uint32_t width, std::uint32_t height,
                         std::uint32_t format) {
    createEmpty(record, width, height, format, D3D11_USAGE_DEFAULT,
                D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0);
}

void releaseTexture(TextureRecord& record) {
    safeRelease(record.view);
    for (ID3D11ShaderResourceView*& view : record.alternateViews) {
        safeRelease(view);
    }
    if (record.borrowed == 0) {
        safeRelease(record.resource);
        safeRelease(record.secondResource);
    }
    record.resource = nullptr;
    record.secondResource = nullptr;
}

} // namespace Xellib
