#pragma once

#include "Xellib/Source/Graphic/ColorSurfaceTarget.h"

namespace Xellib {

// The texture part of the mappable target: a readable target texture answering like a surface.
class Dx11CpuMappableTexture : public SurfaceTexture {
public:
    const char* getClassName() const override { return "Dx11CpuMappableTexture"; }
    const char* getSurfaceClassName() const override { return "Dx11CpuReadableTargetTexture"; }
    // A two-dimensional render-target texture of one level with a shader view of the format.
    void create(std::uint32_t width, std::uint32_t height, std::uint32_t format);
};

// A colour target the tone-mapping effect draws into and samples. It keeps its format, has no resize,
// and hands out neither views nor texture through the common interface. Drawing thread only.
class Dx11CpuMappableRenderTarget : public ColorSurfaceTarget {
public:
    const char* getClassName() const override { return "Dx11CpuMappableRenderTarget"; }
    void setFormat(std::uint32_t) override {}
    std::int32_t create() override;
    void resize(std::uint32_t, std::uint32_t) override {}
    RenderTargetViews* getViews() override { return nullptr; }
    Texture* getTexture() override { return nullptr; }
    // Its view block.
    RenderTargetViews* getMappableViews() { return &_views; }
    Dx11CpuMappableTexture& mappableTexture() { return _mappable; }

    void setSize(std::uint32_t width, std::uint32_t height) override;
    void release() override;

private:
    Dx11CpuMappableTexture _mappable;
};

} // namespace Xellib
