#include "tests/support/BatchDraws.h"

#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/ShaderCode.h"

namespace TestSupport {

namespace {
constexpr std::uint8_t kBytecode[4] = {'B', 'T', 'C', 'H'};
constexpr std::uint32_t kVariants[3] = {0x1, 0x101, 0x10101};
} // namespace

void registerShaderPair(std::uint32_t code, std::uint32_t variant) {
    Xellib::Shader* shaders = Xellib::Shader::getInstance();
    shaders->createVertexShader(code, variant, kBytecode, sizeof kBytecode, nullptr);
    shaders->createPixelShader(code, variant, kBytecode, sizeof kBytecode);
}

void registerBatcherShaders() {
    for (std::uint32_t code : {Xellib::shaderCode("2D00"), Xellib::shaderCode("3D00")}) {
        for (std::uint32_t variant : kVariants) {
            registerShaderPair(code, variant);
        }
    }
}

std::vector<BatchDraw> batchDraws(ID3D11DeviceContext* context) {
    std::vector<BatchDraw> out;
    for (const D3D11DrawRecord& d : context->draws()) {
        if (d.kind != D3D11DrawRecord::Kind::DrawIndexed) {
            continue;
        }
        BatchDraw b{d.count, d.topology, d.state.vertexBuffers[0].stride, {}, 0, d.vsConstants[0]};
        if (const ID3D11Buffer* buffer = d.state.vertexBuffers[0].buffer) {
            const auto& bytes = buffer->bytes();
            const std::size_t size = std::min<std::size_t>(bytes.size(), std::size_t{d.count} * b.stride);
            b.vertices.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        }
        Xellib::Shader* shaders = Xellib::Shader::getInstance();
        for (std::uint32_t code : {Xellib::shaderCode("2D00"), Xellib::shaderCode("3D00")}) {
            for (std::uint32_t variant : kVariants) {
                const Xellib::VsBinary* vs = shaders->findVertex(code, variant);
                if (vs != nullptr && vs->getShader() == d.state.vertexShader) {
                    b.shaderKey = vs->getKey();
                }
            }
        }
        out.push_back(std::move(b));
    }
    return out;
}

} // namespace TestSupport
