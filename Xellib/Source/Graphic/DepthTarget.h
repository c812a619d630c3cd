#pragma once

#include "Xellib/Source/Graphic/RenderTarget.h"
#include "Xellib/Source/Graphic/SurfaceTexture.h"

class ID3D11DepthStencilView;

namespace Xellib {

// A depth-stencil texture: always R24G8 with a D24S8 view, whatever format is asked. Drawing thread only.
class DepthTarget : public RenderTarget {
public:
    ~DepthTarget() override;

    const char* getClassName() const override { return "DepthTarget"; }
    void setSize(std::uint32_t width, std::uint32_t height) override;
    void release() override;
    std::int32_t create() override;
    Texture* getTexture() override { return &_texture; }

    // Its view block: the one depth-stencil view.
    ID3D11DepthStencilView* getView() const { return _view; }
    std::uint32_t getWidth() const { return _width; }
    std::uint32_t getHeight() const { return _height; }

private:
    ID3D11DepthStencilView* _view = nullptr;
    SurfaceTexture _texture;
    std::uint32_t _width = 1920;
    std::uint32_t _height = 1080;
};

} // namespace Xellib
