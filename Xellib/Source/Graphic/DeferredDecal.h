#pragma once

#include "Xellib/Source/Graphic/DeferredLight.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Xellib {

class Texture;

// The owner's hold on one decal: the object, its share of the slot's count and its texture slot. An
// empty handle holds nothing.
// Threads: the owner's thread (Update); the renderer only reads through the slot.
class LightHandle {
public:
    LightHandle() = default;
    LightHandle(DecalObject* object, std::shared_ptr<ILightObject> control, const Texture** textureSlot)
        : _object(object), _control(std::move(control)), _textureSlot(textureSlot) {}

    explicit operator bool() const { return _object != nullptr; }
    DecalObject* get() const { return _object; }
    void setColor(float r, float g, float b, float a);
    void setExtent(float x, float z);
    // The decal's texture: set before the decal is drawn.
    void setTexture(const Texture* texture) const;
    const Texture* getTexture() const { return _textureSlot != nullptr ? *_textureSlot : nullptr; }
    void release();

private:
    DecalObject* _object = nullptr;
    std::shared_ptr<ILightObject> _control;
    const Texture** _textureSlot = nullptr;
};

// Projects textures onto the scene inside oriented boxes: a fixed pool of decals handed out through
// handles, each held decal drawn as one instance of the shared unit box with its own "Local" and
// "LocalInv" and its own texture.
// Threads: acquire and the handles on the Update thread; the renderer operations on the drawing thread.
class DeferredDecal : public DeferredLight {
public:
    explicit DeferredDecal(std::int32_t capacity);
    ~DeferredDecal() override;

    // The first free slot as a fresh decal (identity matrix, white, extents 1, its slot's texture kept);
    // an empty handle when all are held.
    LightHandle acquire();

    void setupRenderState() override;
    std::uint32_t getShaderCode() const override;
    // Replaces the default "DDCS" for renderers with a shader of their own. Before drawing.
    void setShaderCode(std::uint32_t code) { *_shaderCode = code; }
    void bindTextures() override;
    // A held decal without a texture is skipped with a log line.
    void draw(RenderUtil::DrawDesc& desc) override;

    const BoxPrimitive& box() const;

private:
    std::vector<const Texture*> _textures;
    std::unique_ptr<std::uint32_t> _shaderCode;
};

} // namespace Xellib
