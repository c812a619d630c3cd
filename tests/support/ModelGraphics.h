#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/support/GraphicsDevice.h"

namespace TestSupport {

// A stand-in device ready for model drawing: the eight constant buffers, the render-state presets, an
// empty model shader table, and shader pairs whose vertex shaders list the model constants (slot 0
// "ViewProject" and "Local", slot 1 "Bone", slot 2 "Param" and "Dither"), so each recorded draw carries
// them. Header-only so benchmarks can draw models too.
class ModelGraphics {
public:
    ModelGraphics() {
        Xellib::ConstantEngine* engine = Xellib::ConstantEngine::getInstance();
        for (int i = 0; i < Xellib::ConstantEngine::kBufferCount; ++i) {
            engine->buffer(i).initialize(Xellib::ConstantEngine::kBufferSizes[i]);
        }
        Xellib::RenderState::getInstance()->initialize();
        Xellib::clearModelShaderTable();
        _slot0 = {{Xellib::hashName("ViewProject"), Xellib::ConstantEngine::kMatrix, 1},
                  {Xellib::hashName("Local"), Xellib::ConstantEngine::kMatrix, 1}};
        _slot1 = {{Xellib::hashName("Bone"), Xellib::ConstantEngine::kMatrixArray, 256}};
        _slot2 = {{Xellib::hashName("Param"), Xellib::ConstantEngine::kFloatArray, 32},
                  {Xellib::hashName("Dither"), Xellib::ConstantEngine::kFloat4, 1}};
        _layout.slots[0] = {_slot0.data(), 2};
        _layout.slots[1] = {_slot1.data(), 1};
        _layout.slots[2] = {_slot2.data(), 2};
    }
    ~ModelGraphics() {
        for (int i = 0; i < Xellib::ConstantEngine::kBufferCount; ++i) {
            Xellib::ConstantEngine::getInstance()->buffer(i).release();
        }
        Xellib::RenderState::getInstance()->releaseBlendStates();
        Xellib::clearModelShaderTable();
    }
    ModelGraphics(const ModelGraphics&) = delete;
    ModelGraphics& operator=(const ModelGraphics&) = delete;

    // Creates a vertex and pixel shader under (code, variant); their byte code is unique per pair.
    void shaders(std::uint32_t code, std::uint32_t variant) {
        auto bytes = std::make_unique<std::array<std::uint8_t, 16>>();
        std::uint8_t head[16] = {'D', 'X', 'B', 'C'};
        std::memcpy(head + 4, &code, 4);
        std::memcpy(head + 8, &variant, 4);
        std::memcpy(bytes->data(), head, 16);
        Xellib::Shader* registry = Xellib::Shader::getInstance();
        registry->createVertexShader(code, variant, bytes->data(), bytes->size(), &_layout);
        registry->createPixelShader(code, variant, bytes->data(), bytes->size());
        _bytecode.push_back(std::move(bytes));
    }
    // The vertex shader a draw used, as (code, variant), from its byte code.
    static std::pair<std::uint32_t, std::uint32_t> shaderOf(const D3D11DrawRecord& draw) {
        const auto& code = draw.state.vertexShader->bytecode();
        std::uint32_t c = 0;
        std::uint32_t v = 0;
        std::memcpy(&c, code.data() + 4, 4);
        std::memcpy(&v, code.data() + 8, 4);
        return {c, v};
    }
    // n floats of a vertex constant slot as the draw saw them, from a byte offset.
    static std::vector<float> constants(const D3D11DrawRecord& draw, int slot, std::size_t offset,
                                        std::size_t n) {
        std::vector<float> out(n);
        const auto& bytes = *draw.vsConstants[static_cast<std::size_t>(slot)];
        std::memcpy(out.data(), bytes.data() + offset, n * sizeof(float));
        return out;
    }

    ID3D11DeviceContext* context() const { return _gpu.context(); }
    const D3D11DrawRecords& draws() const { return _gpu.context()->draws(); }

private:
    GraphicsDevice _gpu;
    std::vector<Xellib::ConstantLayoutEntry> _slot0, _slot1, _slot2;
    Xellib::ConstantLayout _layout;
    std::vector<std::unique_ptr<std::array<std::uint8_t, 16>>> _bytecode;
};

} // namespace TestSupport
