#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/Singleton.h"

class ID3D11Buffer;
class ID3D11DepthStencilView;
class ID3D11RenderTargetView;

namespace Xellib {

class ColorTarget;
class DepthTarget;
class PostEffectRenderTarget;
class Texture;

struct PostEffectRendererState {
    ID3D11Buffer* vertexBuffer = nullptr;
    ID3D11Buffer* indexBuffer = nullptr;
    ID3D11RenderTargetView* savedTarget = nullptr; // holds a reference while saved
    ID3D11DepthStencilView* savedDepth = nullptr;  // holds a reference while saved
    std::int32_t viewportWidth = 1920;
    std::int32_t viewportHeight = 1080;
    std::int32_t screenWidth = 1920;
    std::int32_t screenHeight = 1080;
    float fractionX = 1.0f;
    float fractionY = 1.0f;
};

// Runs the full-screen passes of the post-processing: the quad, the screen size and viewport passes draw
// with, target binding and clearing, texture copies, and the targets saved when the frame began.
// Main (drawing) thread only; not locked.
class PostEffectRenderer {
public:
    static constexpr std::uint32_t kVariant = 0x10101;
    // Shader code -1 of copyTexture.
    static constexpr std::int32_t kDefaultCopy = -1;

    static PostEffectRenderer* getInstance();
    PostEffectRenderer(const PostEffectRenderer&) = delete;
    PostEffectRenderer& operator=(const PostEffectRenderer&) = delete;
    virtual ~PostEffectRenderer();
    virtual const char* getClassName() const { return "PostEffectRenderer"; }

    // Graphics start-up, once.
    void createBuffers();
    void drawFullScreen(ShaderCode code);
    // Draws the texture over the bound target through the 2D batcher; code -1 is "2D00".
    void copyTexture(const Texture* texture, std::int32_t code, bool flip);
    void copyFit(const Texture* texture, std::int32_t code) { copyTexture(texture, code, false); }
    void setScreenSize(std::int32_t width, std::int32_t height);
    // The fraction the next setScreenSize scales the viewport by; applyScreenSize re-applies the size.
    void setFraction(float x, float y);
    void applyScreenSize() { setScreenSize(_state->screenWidth, _state->screenHeight); }
    void setSizePercentage(float x, float y);
    // The largest 16:9 rectangle centred in the window's client area.
    void setLetterboxViewport();

    void bindTarget(const ColorTarget* color, const DepthTarget* depth);
    void bindTargets(const PostEffectRenderTarget* set);
    void bindTargetsWithDepth(const PostEffectRenderTarget* set, const DepthTarget* depth);
    // At most four colour targets; a null entry keeps its place.
    void setTargets(const ColorTarget* const* colors, std::int32_t count, const DepthTarget* depth);
    // Saves the bound render target and depth-stencil view (with a reference each).
    void saveTargets();
    void restoreTargets(bool withDepth);
    void clearTarget(const ColorTarget* color, float r, float g, float b, float a);
    void clearTargets(const PostEffectRenderTarget* set, float r, float g, float b, float a);
    void unbindTexture(std::int32_t slot);
    void unbindAllTextures();

    // A target's texture part (null for none) and its binding to a slot of the vertex and pixel stages
    // with that slot's sampler.
    static const Texture* textureOf(const ColorTarget* color);
    static const Texture* textureOf(const DepthTarget* depth);
    static void bindTexture(const ColorTarget* color, std::int32_t slot);
    static void bindTexture(const DepthTarget* depth, std::int32_t slot);

    const PostEffectRendererState& state() const { return *_state; }

private:
    friend class Xellib::Singleton<PostEffectRenderer>;
    PostEffectRenderer();

    std::unique_ptr<PostEffectRendererState> _state;
};

} // namespace Xellib
