#pragma once

#include <cstdint>

#include "Xellib/Source/Graphic/ShaderCode.h"

namespace Xellib {

class VsBinary;
class PsBinary;
class Texture;

// A model shader set: makes one family of model shaders current with the render states its materials
// need, and binds a material's textures. Every set is a single static object; its enabled word is set
// when the set is registered. Render side (main thread) only after start-up.
class CQmd2Shader {
public:
    struct Impl {
        const VsBinary* vertexShader = nullptr;
        const PsBinary* pixelShader = nullptr;
        std::uint32_t inUse = 0;
    };

    CQmd2Shader();
    CQmd2Shader(const CQmd2Shader&) = delete;
    CQmd2Shader& operator=(const CQmd2Shader&) = delete;

    virtual ~CQmd2Shader();
    virtual const char* getClassName() const;
    // False when the set refuses the material or has no shaders for it; an enabled set makes its
    // shaders current, and with applyStates runs the three setups and applies the render state.
    virtual bool bind(const std::uint8_t* material, std::uint32_t code, bool applyStates);
    // Binds the material's textures from the container: by usage without a material channel table,
    // by slot with one.
    virtual void bindTextures(const Texture* container, const std::uint8_t* material,
                              const std::uint8_t* textureRefs, const std::uint8_t* aux20,
                              const std::uint8_t* channels);
    // The code the input layout is looked up with.
    virtual std::uint32_t mapShaderId(std::uint32_t code);
    virtual void setupState(std::uint32_t code);
    virtual void setupMaterial(std::uint32_t code);
    virtual void setupDrawState(std::uint32_t code);
    virtual void setupSampler(std::uint32_t slot);

    Impl* impl() const { return _impl; }
    bool isInUse() const { return _impl->inUse != 0; }
    void setInUse(bool inUse) { _impl->inUse = inUse ? 1u : 0u; }
    void setShaders(const VsBinary* vertex, const PsBinary* pixel) {
        _impl->vertexShader = vertex;
        _impl->pixelShader = pixel;
    }

private:
    Impl* _impl;
};

// The material option: the code's fourth character.
constexpr std::uint8_t shaderOption(std::uint32_t code) {
    return static_cast<std::uint8_t>(code >> 24);
}
// The code with its fourth character replaced.
constexpr std::uint32_t withShaderOption(std::uint32_t code, std::uint8_t option) {
    return (code & 0x00FFFFFFu) | (std::uint32_t{option} << 24);
}

// Render-state edits the sets share (pending state of the render-state cache).
namespace ModelRenderState {
void cull(std::int32_t mode, std::int32_t frontFace);
void blending(bool on);
void blendState(std::int32_t index);
void depth(bool test, bool write);
// Sets the slot's sampler words and applies them at once.
void sampler(std::uint32_t slot, bool clamp, bool point);
// Character-skin samplers: slots 0, 2, 3 and 4 wrap, the others clamp; slot 1 filters by point when asked.
void skySampler(std::uint32_t slot, bool pointAtOne);
} // namespace ModelRenderState

} // namespace Xellib
