#include "tests/support/BatchDraws.h"

#include <cstring>

#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/ShaderCode.h"

namespace TestSupport {

namespace {
constexpr std::uint8_t kBatchBytecode[4] = {'B', 'T', 'C', 'H'};
constexpr std::uint32_t kVariants[3] = {0x1, 0x101, 0x10101};
} // namespace

void registerShaderPair(std::uint32_t code, std::uint32_t variant) {
    Xellib::Shader* shaders = Xellib::Shader::getInstance();
    shaders->createVertexShader(code, variant, kBatchBytecode, sizeof kBatchBytecode, nullptr);
    shaders->createPixelShader(code, variant, kBatchBytecode, sizeof kBatchBytecode);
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

float VertexDraw::at(UINT v, UINT i) const {
    float out = 0.0f;
    const std::size_t at = std::size_t{v} * stride + std::size_t{i} * sizeof(float);
    if (at + sizeof(float) <= vertices.size()) {
        std::memcpy(&out, vertices.data() + at, sizeof out);
    }
    return out;
}

std::vector<VertexDraw> vertexDraws(ID3D11DeviceContext* context, std::size_t first) {
    std::vector<VertexDraw> out;
    const auto& draws = context->draws();
    for (auto it = draws.begin() + static_cast<std::ptrdiff_t>(std::min(first, draws.size()));
         it != draws.end(); ++it) {
        const D3D11DrawRecord& d = *it;
        const bool indexed = d.kind == D3D11DrawRecord::Kind::DrawIndexed;
        if (!indexed && d.kind != D3D11DrawRecord::Kind::Draw) {
            continue;
        }
        const D3D11VertexBufferBinding& binding = d.state.vertexBuffers[0];
        VertexDraw v{d.topology, indexed ? d.count / 6 * 4 : d.count, binding.stride, {}, &d};
        if (binding.buffer != nullptr) {
            const auto& bytes = binding.buffer->bytes();
            const std::size_t from = std::min<std::size_t>(
                bytes.size(), binding.offset + std::size_t{indexed ? 0 : d.start} * v.stride);
            const std::size_t size =
                std::min<std::size_t>(bytes.size() - from, std::size_t{v.vertexCount} * v.stride);
            v.vertices.assign(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                              bytes.begin() + static_cast<std::ptrdiff_t>(from + size));
        }
        out.push_back(std::move(v));
    }
    return out;
}

} // namespace TestSupport
