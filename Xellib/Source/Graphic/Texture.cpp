/*
 * Answers texture size queries and binds a record for drawing. Both size getters go through the
 * virtual getRecord, so a container that overrides it gets them for free. bindTextureRecord draws
 * through the current swap chain's context and does nothing without one.
 */
#include "Xellib/Source/Graphic/Texture.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/SwapChain.h"

namespace Xellib {

Texture::~Texture() = default;

std::uint32_t Texture::getHeight(std::int32_t index) const {
    const TextureRecord* record = getRecord(index);
    return record != nullptr ? record->height : 0;
}

std::uint32_t Texture::getWidth(std::int32_t index) const {
    const TextureRecord* record = getRecord(index);
    return record != nullptr ? record->width : 0;
}

void bindTextureRecord(const TextureRecord& record, std::int32_t slot) {
    SwapChain* chain = getCurrentSwapChain();
    ID3D11DeviceContext* context = chain != nullptr ? chain->getContext() : nullptr;
    if (context == nullptr || slot < 0) {
        return;
    }
    // May be null for a record that never loaded; Direct3D then unbinds the slot.
    ID3D11ShaderResourceView* view = record.boundView();
    context->VSSetShaderResources(static_cast<UINT>(slot), 1, &view);
    context->PSSetShaderResources(static_cast<UINT>(slot), 1, &view);
    RenderState::getInstance()->applySampler(slot, false);
}

} // namespace Xellib
