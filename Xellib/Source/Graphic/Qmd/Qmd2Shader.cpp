/*
 * Prepares the device for drawing one model material: shader pair, render states, then textures
 * with their samplers. The ModelRenderState helpers edit the pending render-state description, and
 * bind applies it once after its setup steps have run. Samplers differ in that each one is applied
 * as soon as it is set. bindTextures walks the material's texture references and picks a slot for
 * each.
 */
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"

#include "Xellib/Source/Graphic/Qmd/Qmd2Format.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/System/LittleEndian.h"

namespace Xellib {

namespace ModelRenderState {

void cull(std::int32_t mode, std::int32_t frontFace) {
    RenderState::Description& d = RenderState::getInstance()->pending();
    d.cullMode = mode;
    d.frontFace = frontFace;
}

void blending(bool on) {
    RenderState::getInstance()->pending().blendEnable = on ? 1 : 0;
}

void blendState(std::int32_t index) {
    RenderState::getInstance()->pending().blendMode = index;
}

void depth(bool test, bool write) {
    RenderState::Description& d = RenderState::getInstance()->pending();
    d.depthEnable = test ? 1 : 0;
    d.depthWrite = write ? 1 : 0;
}

// The slot is unsigned, so a negative number cast to it becomes huge and is turned away by the
// same range check that guards the sampler array.
void sampler(std::uint32_t slot, bool clamp, bool point) {
    if (slot >= static_cast<std::uint32_t>(RenderState::kSamplerCount)) {
        return;
    }
    RenderState* state = RenderState::getInstance();
    RenderState::Sampler& s = state->pending().samplers[slot];
    s.mipFilter = point ? 0 : 2;
    s.filter = point ? 0 : 1;
    const std::int32_t address = clamp ? 2 : 0;
    s.addressU = address;
    s.addressV = address;
    s.addressW = address;
    state->applySampler(static_cast<int>(slot), false);
}

// Slots 0, 2, 3 and 4 wrap and the others clamp; only slot 1 can be point filtered. So (1, true)
// clamps with point filtering, while (3, true) wraps with normal filtering.
void skySampler(std::uint32_t slot, bool pointAtOne) {
    const bool wrap = slot == 0 || slot == 2 || slot == 3 || slot == 4;
    sampler(slot, !wrap, pointAtOne && slot == 1);
}

} // namespace ModelRenderState

CQmd2Shader::CQmd2Shader() : _impl(new Impl()) {}

CQmd2Shader::~CQmd2Shader() {
    delete _impl;
}

const char* CQmd2Shader::getClassName() const {
    return "CQmd2Shader";
}

// A false result comes before any state is touched, and tells the caller to skip the draw. When
// the shader is not in use its programs are left unbound, yet the states are still applied if
// asked for.
bool CQmd2Shader::bind(const std::uint8_t*, std::uint32_t code, bool applyStates) {
    if (isInUse()) {
        // An entry the shader catalogues had nothing for is skipped rather than drawn with stale shaders.
        if (_impl->vertexShader == nullptr || _impl->pixelShader == nullptr) {
            return false;
        }
        _impl->vertexShader->bind();
        _impl->pixelShader->bind();
    }
    if (applyStates) {
        setupState(code);
        setupMaterial(code);
        setupDrawState(code);
        RenderState::getInstance()->apply();
    }
    return true;
}

void CQmd2Shader::bindTextures(const Texture* container, const std::uint8_t* material,
                               const std::uint8_t* textureRefs, const std::uint8_t*,
                               const std::uint8_t* channels) {
    if (container == nullptr || material == nullptr || textureRefs == nullptr) {
        return;
    }
    // The material names a run of 12-byte references: first 4 and count 2 read the records at
    // bytes 48 and 60.
    const std::uint32_t first = loadU16(material + 8);
    const std::uint32_t count = loadU16(material + 10);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* ref = textureRefs + std::size_t(first + i) * Qmd2::kTextureRefRecord;
        const std::uint16_t texture = loadU16(ref + 4);
        const std::uint8_t usage = ref[7];
        // 0xFFFF marks a reference with no texture, so its slot is left as it was.
        if (texture == 0xFFFF) {
            continue;
        }
        // Without channels the usage byte is itself the slot, limited to 0 to 2. With channels
        // only usage 0 is bound, to the slot in byte 11, or to the reference's position in the run
        // when that byte is 0: the third reference then lands in slot 2.
        if (channels == nullptr) {
            if (usage > 2) {
                continue;
            }
            setupSampler(usage);
            container->bind(texture, usage);
        } else {
            if (usage != 0) {
                continue;
            }
            const std::uint32_t slot = ref[11] != 0 ? ref[11] : i;
            setupSampler(slot);
            container->bind(texture, static_cast<std::int32_t>(slot));
        }
    }
}

// Identity mapping: the material's code is already the shader id here.
std::uint32_t CQmd2Shader::mapShaderId(std::uint32_t code) {
    return code;
}

void CQmd2Shader::setupState(std::uint32_t) {
    ModelRenderState::cull(2, 0);
}

void CQmd2Shader::setupMaterial(std::uint32_t) {}

// Runs after the other setup steps in bind, so its depth settings win over any they made.
void CQmd2Shader::setupDrawState(std::uint32_t) {
    ModelRenderState::depth(true, true);
    RenderState::getInstance()->pending().depthFunc = 3;
}

void CQmd2Shader::setupSampler(std::uint32_t slot) {
    ModelRenderState::sampler(slot, false, false);
}

} // namespace Xellib
