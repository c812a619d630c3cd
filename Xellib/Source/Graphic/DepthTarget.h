#pragma once

#include "Xellib/Source/Graphic/RenderTarget.h"

struct ID3D11DepthStencilView;
struct ID3D11ShaderResourceView;
struct ID3D11Texture2D;

namespace Xellib {

// A depth-stencil texture (R24G8) with its D24S8 view. Drawing thread only.
class DepthTarget : public RenderTarget {
public:
    DepthTarget() = default;
    ~DepthTarget() override;

    const char* getClassName() const override { return "DepthTarget"; }
    void setSize(std::uint32_t width, std::uint32_t height) override;
    void release() override;
    std::int32_t create() override;

    ID3D11DepthStencilView* getView() const { return _view; }
    ID3D11Texture2D* getTexture() const { return _texture; }
    std::uint32_t getWidth() const { return _width; }
    std::uint32_t getHeight() const { return _height; }

private:
    ID3D11DepthStencilView* _view = nullptr;
    ID3D11ShaderResourceView* _shaderView = nullptr;
    ID3D11Texture2D* _texture = nullptr;
    std::uint32_t _width = 1920;
    std::uint32_t _height = 1080;
};

} // namespace Xellib
