#pragma once

#include "Xellib/Source/Graphic/RenderTarget.h"

struct ID3D11RenderTargetView;
struct ID3D11ShaderResourceView;
struct ID3D11Texture2D;

namespace Xellib {

// The swap chain's back buffer as a render target. Drawing thread only.
class FrameBuffer : public RenderTarget {
public:
    FrameBuffer() = default;
    ~FrameBuffer() override;

    const char* getClassName() const override { return "FrameBuffer"; }
    void setSize(std::uint32_t width, std::uint32_t height) override;
    void release() override;
    // Takes buffer 0 of the current swap chain, sized by the chain's own description.
    std::int32_t create() override;

    ID3D11RenderTargetView* getView() const { return _view; }
    ID3D11ShaderResourceView* getShaderView() const { return _shaderView; }
    std::uint32_t getWidth() const { return _width; }
    std::uint32_t getHeight() const { return _height; }
    std::uint32_t getFormat() const { return _format; }

private:
    ID3D11RenderTargetView* _view = nullptr;
    ID3D11ShaderResourceView* _shaderView = nullptr;
    ID3D11Texture2D* _texture = nullptr; // borrowed: no reference held
    std::uint32_t _format = 28;
    std::uint32_t _width = 1920;
    std::uint32_t _height = 1080;
};

} // namespace Xellib
