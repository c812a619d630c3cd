#include "Xellib/Source/Graphic/RenderTarget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "Platform/D3D11/D3D11.h"
#include "Platform/D3D11/Testing.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/DepthTarget.h"
#include "Xellib/Source/Graphic/Dx11CpuMappableRenderTarget.h"
#include "Xellib/Source/Graphic/Dx11Texture.h"
#include "Xellib/Source/Graphic/FrameBufferPair.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/SwapChainVideo.h"
#include "tests/support/DisplayEnvironment.h"
#include "tests/support/GraphicsDevice.h"

namespace {

namespace D = Platform::D3D11::Testing;

ID3D11Texture2D* textureOf(Xellib::RenderTarget& target) {
    return target.getTexture()->getRecord(0)->resource;
}

TEST(RenderTargetFormat, CodesMapToDxgiFormatsAndUnknownCodesThrow) {
    struct Case {
        std::uint32_t code, format;
    } const cases[] = {{217, 28}, {170, 11}, {178, 35}, {191, 41}, {193, 2},
                       {165, 10}, {62, 87},  {70, 71},  {235, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Xellib::renderTargetFormat(c.code), c.format) << c.code;
        Xellib::ColorTarget target;
        target.setFormat(c.code);
        EXPECT_EQ(target.getFormat(), c.format);
    }
    Xellib::ColorTarget target;
    try {
        target.setFormat(1);
        FAIL() << "no throw";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }
    EXPECT_EQ(target.getFormat(), 28u) << "unchanged";
    Xellib::DepthTarget depth;
    EXPECT_NO_THROW(depth.setFormat(1)) << "a depth target ignores the format";
}

TEST(RenderTargets, ColorTargetsAreDrawnIntoThenBoundAndReadBack) {
    TestSupport::GraphicsDevice gpu;
    const int before = D::liveObjectCount();
    {
        Xellib::ColorTarget target;
        EXPECT_STREQ(target.getClassName(), "ColorTarget");
        target.setFormat(191); // R32 float: a typeless texture with typed views
        target.setSize(64, 32);
        EXPECT_EQ(target.create(), 0);
        ASSERT_NE(target.getView(), nullptr);
        EXPECT_EQ(textureOf(target)->desc().Format, DXGI_FORMAT_R32_TYPELESS);
        EXPECT_EQ(target.getView()->desc().Format, DXGI_FORMAT_R32_FLOAT);
        EXPECT_EQ(target.getTexture()->getRecord(0)->view->desc().Format, DXGI_FORMAT_R32_FLOAT);
        EXPECT_EQ(target.getTexture()->getWidth(0), 64u);
        EXPECT_EQ(target.getTexture()->getCount(), 1);
        EXPECT_EQ(target.getViews()->viewCount, 1u);

        const float colour[4] = {0.5f, 0, 0, 1};
        gpu.context()->ClearRenderTargetView(target.getView(), colour);
        float texel = 0;
        std::memcpy(&texel, textureOf(target)->subresources()[0].bytes().data() + 4 * 63, 4);
        EXPECT_EQ(texel, 0.5f);
        target.getTexture()->bind(99, 2); // the index is ignored
        EXPECT_EQ(gpu.context()->pipeline().ps.resources[2], target.getTexture()->getRecord(0)->view);

        target.resize(128, 64);
        EXPECT_EQ(textureOf(target)->desc().Width, 128u);
        EXPECT_EQ(target.getWidth(), 128u);
        gpu.context()->ClearState();
    }
    EXPECT_EQ(D::liveObjectCount(), before) << "resize and destruction release what they replace";
}

TEST(RenderTargets, SetSizeForgetsWithoutReleasing) {
    TestSupport::GraphicsDevice gpu;
    Xellib::ColorTarget target;
    target.setSize(16, 16);
    target.create();
    ID3D11RenderTargetView* view = target.getView();
    const Xellib::TextureRecord before = *target.getTexture()->getRecord(0);
    const int live = D::liveObjectCount();
    target.setSize(8, 8);
    EXPECT_EQ(D::liveObjectCount(), live);
    EXPECT_EQ(target.getView(), nullptr);
    EXPECT_EQ(target.getTexture()->getRecord(0)->resource, nullptr);
    EXPECT_EQ(target.getTexture()->getRecord(0)->width, 1920u) << "the record's defaults";
    // The caller still owns what was forgotten.
    view->Release();
    Xellib::TextureRecord forgotten = before;
    Xellib::releaseTexture(forgotten);
}

TEST(RenderTargets, DepthTargetsAreR24G8WithADepthStencilView) {
    TestSupport::GraphicsDevice gpu;
    Xellib::DepthTarget depth;
    depth.setSize(32, 16);
    EXPECT_GE(depth.create(), 0);
    ASSERT_NE(depth.getView(), nullptr);
    EXPECT_EQ(depth.getView()->desc().Format, DXGI_FORMAT_D24_UNORM_S8_UINT);
    EXPECT_EQ(textureOf(depth)->desc().Format, DXGI_FORMAT_R24G8_TYPELESS);
    EXPECT_EQ(depth.getTexture()->getRecord(0)->view->desc().Format, DXGI_FORMAT_R24_UNORM_X8_TYPELESS);
    EXPECT_EQ(depth.getViews(), nullptr);
}

TEST(RenderTargets, TheMappableTargetKeepsItsViewsToItself) {
    TestSupport::GraphicsDevice gpu;
    Xellib::Dx11CpuMappableRenderTarget target;
    EXPECT_STREQ(target.getClassName(), "Dx11CpuMappableRenderTarget");
    target.setFormat(170);
    EXPECT_EQ(target.getFormat(), 28u) << "ignored";
    target.setSize(16, 8);
    EXPECT_EQ(target.create(), 0);
    EXPECT_EQ(target.getViews(), nullptr);
    EXPECT_EQ(target.getTexture(), nullptr);
    ASSERT_NE(target.getMappableViews()->view, nullptr);
    EXPECT_STREQ(target.mappableTexture().getClassName(), "Dx11CpuMappableTexture");
    EXPECT_STREQ(target.mappableTexture().getSurfaceClassName(), "Dx11CpuReadableTargetTexture");
    const ID3D11Texture2D* texture = target.mappableTexture().getRecord(0)->resource;
    EXPECT_EQ(texture->desc().BindFlags, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    target.resize(32, 32);
    EXPECT_EQ(target.mappableTexture().getRecord(0)->resource, texture) << "no resize";
}

TEST(RenderTargets, AFailedCreationLeavesNoViews) {
    TestSupport::GraphicsDevice gpu;
    D::setCreationFails(D::Creation::Texture2D, true);
    Xellib::ColorTarget colour;
    colour.setSize(8, 8);
    EXPECT_LT(colour.create(), 0);
    EXPECT_EQ(colour.getView(), nullptr);
    EXPECT_EQ(colour.getTexture()->getRecord(0)->view, nullptr);
    Xellib::DepthTarget depth;
    depth.setSize(8, 8);
    EXPECT_LT(depth.create(), 0);
    EXPECT_EQ(depth.getView(), nullptr);
}

TEST(RenderTargets, TheFrameBufferBorrowsTheBackBuffer) {
    TestSupport::DisplayEnvironment env;
    Xellib::SwapChainVideo* chain = Xellib::Hardware::getInstance()->getSwapChain();
    chain->initialize();
    Xellib::FrameBuffer& frame = chain->getFrameBuffers()[0].frameBuffer;
    EXPECT_STREQ(frame.getClassName(), "FrameBuffer");
    const Xellib::TextureRecord* record = frame.getTexture()->getRecord(0);
    EXPECT_EQ(record->borrowed, 1);
    ID3D11Texture2D* back = nullptr;
    chain->getSwapChain()->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back));
    EXPECT_EQ(record->resource, back);
    EXPECT_EQ(record->width, back->desc().Width);
    frame.release();
    EXPECT_EQ(frame.getTexture()->getRecord(0)->resource, nullptr);
    EXPECT_EQ(back->Release(), 1u) << "the swap chain's own reference is left";
    EXPECT_EQ(frame.create(), 0);
    EXPECT_NE(frame.getView(), nullptr);
}

} // namespace
