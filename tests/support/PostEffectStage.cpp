/*
 * Prepares the graphics singletons on a test device and turns its recorded draws into readable
 * post-effect passes. The constructor registers a shader pair for every code, then binds each pair
 * once to learn which pixel shader object belongs to it. passes() uses that map to name the draws
 * made since the last clear, and float4() picks single constants out of a pass's copied slot 0
 * bytes.
 */
#include "tests/support/PostEffectStage.h"

#include <cstring>

#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/DepthTarget.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

namespace TestSupport {

namespace {

// Every shader shares these bytes, so the byte code cannot tell them apart; passes are identified
// by the pixel shader's pointer instead.
constexpr std::uint8_t kBytecode[8] = {'D', 'X', 'B', 'C', 5, 6, 7, 8};

// Slot 0 packs these in order, 16 bytes each ("Weight" takes two).
struct Packed {
    const char* name;
    std::int32_t type;
    std::uint32_t count;
    std::uint32_t offset;
};
// layout() hands over only name, type and count, while float4() reads at the offsets, so both must
// describe the same packing. "Weight" starts at 32 and takes 2 x 16 bytes, which puts "Focus" at
// 64.
constexpr Packed kPacked[] = {
    {"PostEffectParam", 2, 1, 0}, {"Color", 2, 1, 16},
    {"Weight", 3, 2, 32},         {"Focus", 2, 1, 64},
    {"Projection", 2, 1, 80},     {"PostEffectMask", 2, 1, 96},
    {"ScreenSize", 2, 1, 112},    {"InTextureSizePercentage", 2, 1, 128},
};

const Xellib::ConstantLayout& layout() {
    // The layout points into this array, so both are static and the array is built first; the
    // pointers stay valid for the shaders created with them.
    static const auto entries = [] {
        std::array<Xellib::ConstantLayoutEntry, std::size(kPacked)> e{};
        for (std::size_t i = 0; i < e.size(); ++i) {
            e[i] = {Xellib::hashName(kPacked[i].name), kPacked[i].type, kPacked[i].count};
        }
        return e;
    }();
    static const Xellib::ConstantLayout l = [] {
        Xellib::ConstantLayout out;
        out.slots[0] = {entries.data(), static_cast<std::uint32_t>(entries.size())};
        return out;
    }();
    return l;
}

constexpr const char* kCodes[] = {"PECP", "GUSW", "GUSH", "HILM", "GLD0", "BLH0", "BLV0", "SBB0", "FXA0",
                                  "SMA0", "SMA1", "SMA2", "TONE", "CLG0", "CLG1", "CLG2", "CLG3", "CLG4",
                                  "CLG5", "CLG6", "CLG7", "HSCR", "CLCR", "GMMC", "RDAL", "DOF0", "DOF1",
                                  "CAS3", "CAS5", "CAS7", "LDTH", "LDTV", "2D00", "2DDC", "CUS0"};

// shaderCode takes an array of five characters, a type that kCodes lost by storing plain pointers.
// The cast restores it, so text must be four characters and a terminator.
std::uint32_t codeOf(const char* text) {
    return Xellib::shaderCode(*reinterpret_cast<const char(*)[5]>(text));
}

} // namespace

PostEffectStage::PostEffectStage() {
    Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    for (int i = 0; i < Xellib::ConstantEngine::kBufferCount; ++i) {
        constants->buffer(i).initialize(Xellib::ConstantEngine::kBufferSizes[i]);
    }
    Xellib::RenderState* state = Xellib::RenderState::getInstance();
    state->initialize();
    state->resetFrame();
    constants->markAllDirty();
    Xellib::Shader* shaders = Xellib::Shader::getInstance();
    for (const char* code : kCodes) {
        const std::uint32_t value = codeOf(code);
        // Variant 0 answers the full-screen passes and the batcher's copies alike.
        shaders->createVertexShader(value, 0, kBytecode, sizeof kBytecode, &layout());
        shaders->createPixelShader(value, 0, kBytecode, sizeof kBytecode);
    }
    Xellib::PostEffectRenderer::getInstance()->createBuffers();
    Xellib::Render2D::getInstance()->initialize();
    // Every draw binds its own pair; remember which pixel shader is which.
    for (const char* code : kCodes) {
        shaders->bind(codeOf(code), Xellib::PostEffectRenderer::kVariant);
        // Read straight after the bind, since the next bind replaces the pipeline's pixel shader.
        _codes[context()->pipeline().pixelShader] = code;
    }
    // Drops whatever setup recorded, so the first passes() shows only the caller's draws.
    clear();
}

// _gpu is a member and is destroyed only after this body has run, which keeps the device alive
// during the reset.
PostEffectStage::~PostEffectStage() {
    // Targets and effects let go of their device objects while the device still exists.
    Xellib::resetSingletonsForTesting();
}

void PostEffectStage::clear() const {
    context()->clearRecords();
}

std::vector<PostEffectPassRecord> PostEffectStage::passes() const {
    std::vector<PostEffectPassRecord> out;
    for (const D3D11DrawRecord& r : context()->draws()) {
        PostEffectPassRecord pass;
        const auto code = _codes.find(r.state.pixelShader);
        // A draw whose pixel shader was not registered here is kept as "?", so the number and
        // order of passes still match the draws.
        pass.code = code != _codes.end() ? code->second : "?";
        pass.output = r.renderTargets.empty() ? nullptr : r.renderTargets[0];
        pass.depth = r.depthStencil;
        for (std::size_t i = 0; i < pass.inputs.size(); ++i) {
            pass.inputs[i] = r.state.ps.resources[i];
        }
        // Without a slot 0 buffer the constants stay empty, and float4() then gives zeros.
        if (r.vsConstants[0] != nullptr) {
            pass.constants = *r.vsConstants[0];
        }
        out.push_back(std::move(pass));
    }
    return out;
}

std::vector<std::string> PostEffectStage::codes() const {
    std::vector<std::string> out;
    for (const PostEffectPassRecord& pass : passes()) {
        out.push_back(pass.code);
    }
    return out;
}

std::array<float, 4> PostEffectStage::float4(const PostEffectPassRecord& pass, const char* name,
                                             int element) {
    std::array<float, 4> out{};
    for (const Packed& p : kPacked) {
        // The whole element must lie inside the copied bytes: element 1 of "Weight" is read from
        // 48 and needs 64 bytes. An unknown name or a shorter buffer leaves the result at zeros.
        if (std::strcmp(p.name, name) == 0 && p.offset + 16u * (element + 1) <= pass.constants.size()) {
            std::memcpy(out.data(), pass.constants.data() + p.offset + 16 * element, 16);
        }
    }
    return out;
}

ID3D11RenderTargetView* PostEffectStage::view(const Xellib::ColorTarget* target) {
    return target != nullptr ? target->getView() : nullptr;
}

// Gives null if the target, its texture or the texture's record 0 is missing; otherwise the view
// can be compared with a pass's inputs.
ID3D11ShaderResourceView* PostEffectStage::input(const Xellib::RenderTarget* target) {
    const Xellib::Texture* texture =
        target != nullptr ? const_cast<Xellib::RenderTarget*>(target)->getTexture() : nullptr;
    const Xellib::TextureRecord* record = texture != nullptr ? texture->getRecord(0) : nullptr;
    return record != nullptr ? record->view : nullptr;
}

} // namespace TestSupport
