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

    ID3D11DepthStencilView* getView() const { return view_; }
    ID3D11Texture2D* getTexture() const { return texture_; }
    std::uint32_t getWidth() const { return width_; }
    std::uint32_t getHeight() const { return height_; }

private:
    ID3D11DepthStencilView* view_ = nullptr;
    ID3D11ShaderResourceView* shaderView_ = nullptr;
    ID3D11Texture2D* texture_ = nullptr;
    std::uint32_t width_ = 1920;
    std::uint32_t height_ = 1080;
};

} // namespace Xellib
