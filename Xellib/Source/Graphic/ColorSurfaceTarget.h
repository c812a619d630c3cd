#pragma once

#include "Xellib/Source/Graphic/RenderTarget.h"
#include "Xellib/Source/Graphic/SurfaceTexture.h"

namespace Xellib {

// What the colour targets share: the view block, the texture part, the format and the size.
// Drawing thread only.
class ColorSurfaceTarget : public RenderTarget {
public:
    ~ColorSurfaceTarget() override;
    void setFormat(std::uint32_t code) override;
    void setSize(std::uint32_t width, std::uint32_t height) override;
    void release() override;
    RenderTargetViews* getViews() override { return &_views; }
    Texture* getTexture() override { return &_texture; }

    // The main render-target view.
    ID3D11RenderTargetView* getView() const { return _views.view; }
    std::uint32_t getFormat() const { return _format; }
    std::uint32_t getWidth() const { return _width; }
    std::uint32_t getHeight() const { return _height; }

protected:
    RenderTargetViews _views;
    SurfaceTexture _texture;
    std::uint32_t _format = 28;
    std::uint32_t _width = 1920;
    std::uint32_t _height = 1080;
};

} // namespace Xellib
