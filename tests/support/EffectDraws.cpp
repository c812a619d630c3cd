#include "tests/support/EffectDraws.h"

#include "Runtime/Private/Effect/FxShader.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"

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

} // namespace TestSupport
