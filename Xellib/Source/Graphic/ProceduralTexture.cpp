#include "Xellib/Source/Graphic/ProceduralTexture.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/Dx11Texture.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/Memory.h"

#include <new>

namespace Xellib {

namespace {

ID3D11DeviceContext* currentContext() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getContext() : nullptr;
}

// Write-discard map of the record's texture: the volume when the record says so.
std::uint8_t* mapRecord(const TextureRecord& record, std::uint32_t& rowPitch) {
    ID3D11DeviceContext* context = currentContext();
    ID3D11Resource* texture = record.secondResourceFlag != 0
                                  ? static_cast<ID3D11Resource*>(record.secondResource)
                                  : static_cast<ID3D11Resource*>(record.resource);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (context == nullptr || texture == nullptr ||
        checkD3D(context->Map(texture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), "Map") < 0) {
        return nullptr;
    }
    rowPitch = mapped.RowPitch;
    return static_cast<std::uint8_t*>(mapped.pData);
}

} // namespace

void ProceduralTexture::Impl::construct(std::uint32_t width, std::uint32_t height) {
    release();
    rowPitch = nullptr;
    void* block = CpuMemAlign(16, sizeof(TextureRecord) + 16, "Graphic\\Texture",
                              "Xellib::ProceduralTexture::Impl::construct", 749);
    if (block == nullptr) {
        return;
    }
    ownedBlocks[0] = block;
    records = new (block) TextureRecord();
    count = 1;
    rowPitch = new (static_cast<std::uint8_t*>(block) + sizeof(TextureRecord)) std::uint32_t(0);
    // The row pitch is learnt at the first lock: mapping belongs to the drawing thread, and this may
    // run on the Update thread while the main thread draws on the immediate context.
    createDynamicTexture(*records, width, height);
}

ProceduralTexture::ProceduralTexture() : _impl(std::make_unique<Impl>()) {}

ProceduralTexture::~ProceduralTexture() = default;

std::uint8_t* ProceduralTexture::lock(std::uint32_t* rowPitch) {
    if (_impl->count == 0) {
        return nullptr;
    }
    std::uint32_t pitch = 0;
    std::uint8_t* data = mapRecord(*_impl->records, pitch);
    if (data != nullptr) {
        *_impl->rowPitch = pitch;
        if (rowPitch != nullptr) {
            *rowPitch = pitch;
        }
    }
    return data;
}

} // namespace Xellib
