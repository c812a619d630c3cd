#include "Xellib/Source/System/SwapChainVideo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/D3D11/D3D11.h"
#include "Platform/D3D11/Testing.h"
#include "Xellib/Source/Graphic/FrameBufferPair.h"
#include "Xellib/Source/System/Hardware.h"
#include "tests/support/DisplayEnvironment.h"

namespace {

namespace D = Platform::D3D11::Testing;
using Xellib::SwapChainVideo;

SwapChainVideo* chain() {
    return Xellib::Hardware::getInstance()->getSwapChain();
}

ID3D11Texture2D* backBuffer() {
    ID3D11Texture2D* texture = nullptr;
    chain()->getSwapChain()->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&texture));
    texture->Release(); // the swap chain keeps it alive
    return texture;
}

TEST(SwapChainVideo, AccessorsAnswerNothingBeforeCreation) {
    TestSupport::DisplayEnvironment env;
    SwapChainVideo& c = *chain();
    EXPECT_STREQ(c.getClassName(), "SwapChainVideo");
    EXPECT_EQ(c.getDevice(), nullptr);
    EXPECT_EQ(c.getContext(), nullptr);
    EXPECT_EQ(c.getSwapChain(), nullptr);
    EXPECT_EQ(c.getFrameBuffers(), nullptr);
    EXPECT_EQ(c.getDepthTarget(), nullptr);
    EXPECT_EQ(c.getSize().width, 0u);
    EXPECT_EQ(c.getSyncInterval(), 1u);
    c.beginFrame(); // nothing to draw into yet: must not touch anything
    c.present();
    EXPECT_EQ(c.reservedQuery1(), -1);
}

struct FallbackCase {
    std::vector<D3D_DRIVER_TYPE> failing;
    std::vector<D3D_DRIVER_TYPE> attempted;
    bool hasDevice;
};

class DriverFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(DriverFallback, TriesHardwareThenWarpThenReference) {
    const FallbackCase& c = GetParam();
    TestSupport::DisplayEnvironment env;
    D::setFailingDriverTypes(c.failing);
    chain()->initialize();
    EXPECT_EQ(D::attemptedDriverTypes(), c.attempted);
    ASSERT_EQ(chain()->getDevice() != nullptr, c.hasDevice);
    if (c.hasDevice) {
        EXPECT_EQ(chain()->getDevice()->driverType(), c.attempted.back());
        EXPECT_EQ(chain()->getDevice()->GetFeatureLevel(), D3D_FEATURE_LEVEL_11_1);
    } else {
        // The program carries on without a device: frames and flips draw nothing.
        EXPECT_EQ(chain()->getSwapChain(), nullptr);
        chain()->beginFrame();
        chain()->flip();
        chain()->resize(640, 360);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SwapChainVideo, DriverFallback,
    ::testing::Values(
        FallbackCase{{}, {D3D_DRIVER_TYPE_HARDWARE}, true},
        FallbackCase{{D3D_DRIVER_TYPE_HARDWARE}, {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}, true},
        FallbackCase{{D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP},
                     {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP, D3D_DRIVER_TYPE_REFERENCE},
                     true},
        FallbackCase{{D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP, D3D_DRIVER_TYPE_REFERENCE},
                     {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP, D3D_DRIVER_TYPE_REFERENCE},
                     false}));

TEST(SwapChainVideo, CreationDescribesOneWindowedBuffer) {
    TestSupport::DisplayEnvironment env;
    chain()->initialize();
    DXGI_SWAP_CHAIN_DESC d{};
    chain()->getSwapChain()->GetDesc(&d);
    EXPECT_EQ(d.BufferDesc.Width, 1280u);
    EXPECT_EQ(d.BufferDesc.Height, 720u);
    EXPECT_EQ(d.BufferDesc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(d.BufferDesc.RefreshRate.Numerator, 60u);
    EXPECT_EQ(d.BufferUsage, 0x30u);
    EXPECT_EQ(d.BufferCount, 1u);
    EXPECT_NE(d.OutputWindow, nullptr);
    EXPECT_EQ(d.Windowed, TRUE);
    EXPECT_EQ(d.Flags, 2u);
    // One frame-buffer pair, its count in the word in front of it.
    std::uint64_t count = 0;
    std::memcpy(&count, reinterpret_cast<const unsigned char*>(chain()->getFrameBuffers()) - sizeof count,
                sizeof count);
    EXPECT_EQ(count, 1u);
    EXPECT_NE(chain()->getFrameBuffers()[0].frameBuffer.getView(), nullptr);
    EXPECT_EQ(chain()->getDepthTarget(), &chain()->getFrameBuffers()[0].depthTarget);
}

TEST(SwapChainVideo, BeginFrameClearsColourAndDepth) {
    TestSupport::DisplayEnvironment env;
    chain()->initialize();
    auto& written = backBuffer()->subresources()[0].bytes();
    std::fill(written.begin(), written.end(), std::uint8_t{0xAB});
    chain()->beginFrame();
    const auto& colour = backBuffer()->subresources()[0].bytes();
    EXPECT_TRUE(std::all_of(colour.begin(), colour.end(), [](std::uint8_t b) { return b == 0; }));
    const auto& depth =
        chain()->getDepthTarget()->getTexture()->getRecord(0)->resource->subresources()[0].bytes();
    std::uint32_t texel = 0;
    std::memcpy(&texel, depth.data() + depth.size() - 4, 4);
    EXPECT_EQ(texel, 0x00FFFFFFu); // depth 1.0, stencil 0
}

TEST(SwapChainVideo, ResizeRecreatesEveryTargetEvenAtTheSameSize) {
    TestSupport::DisplayEnvironment env;
    chain()->initialize();
    for (std::uint32_t width : {1280u, 640u}) {
        const std::uint32_t height = width * 9 / 16;
        // A held depth view keeps its address from being reused; a held colour view would (rightly)
        // make ResizeBuffers refuse.
        ID3D11DepthStencilView* oldDepth = chain()->getDepthTarget()->getView();
        oldDepth->AddRef();
        chain()->resize(width, height);
        EXPECT_NE(chain()->getDepthTarget()->getView(), oldDepth);
        oldDepth->Release();
        EXPECT_EQ(chain()->getSize().width, width);
        EXPECT_EQ(chain()->getSize().height, height);
        EXPECT_EQ(chain()->getDepthTarget()->getTexture()->getRecord(0)->resource->desc().Width, width);
        ID3D11Resource* resource = nullptr;
        chain()->getFrameBuffers()[0].frameBuffer.getView()->GetResource(&resource);
        EXPECT_EQ(resource, backBuffer());
        resource->Release();
        EXPECT_EQ(backBuffer()->desc().Height, height);
    }
}

TEST(SwapChainVideo, ShutdownReleasesEveryDeviceObject) {
    const int before = D::liveObjectCount();
    {
        TestSupport::DisplayEnvironment env;
        chain()->initialize();
        chain()->beginFrame();
        EXPECT_GT(D::liveObjectCount(), before);
        chain()->shutdown();
        EXPECT_EQ(chain()->getDevice(), nullptr);
        EXPECT_EQ(chain()->getFrameBuffers(), nullptr);
    }
    EXPECT_EQ(D::liveObjectCount(), before);
}

} // namespace
