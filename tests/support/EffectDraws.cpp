#include "tests/support/EffectDraws.h"

#include "Runtime/Private/Effect/FxShader.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"

#include <algorithm>
#include <cstddef>

namespace TestSupport {

bool usesShader(const D3D11DrawRecord& draw, std::uint32_t code, std::uint32_t variant) {
    const Xellib::VsBinary* vs = Xellib::Shader::getInstance()->findVertex(code, variant);
    return vs != nullptr && vs->getShader() == draw.state.vertexShader;
}

bool isEffectDraw(const D3D11DrawRecord& draw) {
    for (std::int32_t i = 0; i < Fx::fxShaderDx11::kFixedCount; ++i) {
        const Fx::ShaderPair pair = Fx::fxShaderDx11::fixedEntry(i);
        if (usesShader(draw, pair.code, pair.variant)) {
            return true;
        }
    }
    const Fx::fxShaderDx11* fx = Fx::fxShaderDx11::getInstance();
    for (std::size_t i = 0; i < fx->listBSize() + fx->listFSize(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        const Fx::ShaderPair* pair = i < fx->listBSize()
                                         ? fx->listBEntry(index)
                                         : fx->listFEntry(index - static_cast<std::int32_t>(fx->listBSize()));
        if (pair != nullptr && usesShader(draw, pair->code, pair->variant)) {
            return true;
        }
    }
    return false;
}

bool samplesTexel(const D3D11DrawRecord& draw, const std::array<std::uint8_t, 4>& texel) {
    for (ID3D11ShaderResourceView* view : draw.state.ps.resources) {
        const auto* texture =
            dynamic_cast<const ID3D11Texture2D*>(view != nullptr ? view->resource() : nullptr);
        if (texture == nullptr || texture->subresources().empty()) {
            continue;
        }
        // A texture still cleared is read from its clear texel, so the look writes nothing.
        const ID3D11Texture2D::Subresource& top = texture->subresources().front();
        const std::uint8_t* first = top.pendingTexel();
        if (first == nullptr) {
            first = top.bytes().size() >= texel.size() ? top.bytes().data() : nullptr;
        }
        if (first != nullptr && std::equal(texel.begin(), texel.end(), first)) {
            return true;
        }
    }
    return false;
}

} // namespace TestSupport
