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

    ID3D11RenderTargetView* getView() const { return view_; }
    ID3D11ShaderResourceView* getShaderView() const { return shaderView_; }
    std::uint32_t getWidth() const { return width_; }
    std::uint32_t getHeight() const { return height_; }
    std::uint32_t getFormat() const { return format_; }

private:
    ID3D11RenderTargetView* view_ = nullptr;
    ID3D11ShaderResourceView* shaderView_ = nullptr;
    ID3D11Texture2D* texture_ = nullptr; // borrowed: no reference held
    std::uint32_t format_ = 28;
    std::uint32_t width_ = 1920;
    std::uint32_t height_ = 1080;
};

} // namespace Xellib
