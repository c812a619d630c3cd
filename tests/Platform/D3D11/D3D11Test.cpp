/*
 * Tests the Direct3D 11 layer together with the window layer: device creation, clears, resizing,
 * presentation, draw records and view checks. The fixture resets both layers, notes how many
 * objects are live and opens a small window; create() then makes the swap chain, device and
 * context that a test works on. Results are read through the usual interfaces and through extra
 * accessors, such as the bytes of a subresource or the draws a context recorded. TearDown releases
 * those three objects and compares the live count with the starting one, so a test must itself
 * release whatever else it creates or is handed.
 */
#include "Platform/D3D11/D3D11.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "Platform/D3D11/Testing.h"
#include "Platform/Windows/Testing.h"
#include "Platform/Windows/User.h"
#include "Platform/Windows/WindowMetrics.h"

namespace {

namespace D = Platform::D3D11::Testing;

LRESULT quietProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class D3D11Test : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Windows::Testing::resetUser();
        D::reset();
        // Taken after the reset and before anything is created, so the later comparison counts
        // only this test's objects.
        baseline = D::liveObjectCount();
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = quietProcedure;
        cls.lpszClassName = "D3D11Test";
        // The same class name is registered for every test, and Windows refuses a name that is
        // still registered, so this also relies on the previous window state being gone.
        ASSERT_NE(RegisterClassExA(&cls), 0);
        window =
            CreateWindowExA(0, "D3D11Test", "", WS_POPUP, 0, 0, 64, 32, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override {
        // The pointers may still be null here: a test can stop at a failed assertion before
        // create() has filled them.
        if (context != nullptr) {
            context->Release();
        }
        if (chain != nullptr) {
            chain->Release();
        }
        if (device != nullptr) {
            device->Release();
        }
        // The comparison has to follow the three releases and precede the resets, so that it sees
        // what the test really left behind.
        EXPECT_EQ(D::liveObjectCount(), baseline) << "objects leaked or released too often";
        Platform::Windows::Testing::resetUser();
        D::reset();
    }

    // Fills the fixture's chain, device and context, which TearDown releases. A second call is
    // fine after a failed one, but after a successful one it would overwrite the pointers and lose
    // their references.
    HRESULT create(D3D_DRIVER_TYPE type = D3D_DRIVER_TYPE_HARDWARE) {
        DXGI_SWAP_CHAIN_DESC desc{};
        desc.BufferDesc.Width = 8;
        desc.BufferDesc.Height = 4;
        desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 1;
        desc.OutputWindow = window;
        desc.Windowed = TRUE;
        D3D_FEATURE_LEVEL level{};
        return D3D11CreateDeviceAndSwapChain(nullptr, type, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &desc,
                                             &chain, &device, &level, &context);
    }

    // Makes a 4 by 2 texture with one mip level, so subresource 0 holds all 8 texels; the clear
    // tests count on that number. The caller owns the returned reference. The check is an EXPECT
    // because a fatal gtest assertion cannot be used in a function that returns a value.
    ID3D11Texture2D* texture(DXGI_FORMAT format, UINT bind) {
        D3D11_TEXTURE2D_DESC d{};
        d.Width = 4;
        d.Height = 2;
        d.MipLevels = 1;
        d.ArraySize = 1;
        d.Format = format;
        d.SampleDesc.Count = 1;
        d.BindFlags = bind;
        ID3D11Texture2D* t = nullptr;
        EXPECT_EQ(device->CreateTexture2D(&d, nullptr, &t), S_OK);
        return t;
    }

    int baseline = 0;
    HWND window = nullptr;
    IDXGISwapChain* chain = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
};

// One clear: the colour goes in as red, green, blue, alpha whatever the format, and texel is the
// byte sequence expected in memory for a single texel.
struct ClearCase {
    DXGI_FORMAT format;
    float color[4];
    std::vector<std::uint8_t> texel;
};

TEST_F(D3D11Test, ClearRenderTargetViewWritesEveryTexel) {
    ASSERT_EQ(create(), S_OK);
    // Normalised formats clamp to 0..1 and round: 2.0 gives 0xFF, -1.0 gives 0x00 and 0.5 * 255 =
    // 127.5 gives 0x80. The B8G8R8A8 row shows red moving to the third byte. Float formats keep
    // values outside that range, so -2.0 becomes the half float 0xC000, stored low byte first.
    // Channels the format lacks are ignored, as the 9.0 values show.
    const ClearCase cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, {1.0f, 0.5f, 0.0f, 2.0f}, {0xFF, 0x80, 0x00, 0xFF}},
        {DXGI_FORMAT_B8G8R8A8_UNORM, {1.0f, 0.5f, 0.0f, -1.0f}, {0x00, 0x80, 0xFF, 0x00}},
        {DXGI_FORMAT_R16G16B16A16_FLOAT,
         {1.0f, -2.0f, 0.5f, 0.0f},
         {0x00, 0x3C, 0x00, 0xC0, 0x00, 0x38, 0x00, 0x00}},
        {DXGI_FORMAT_R16G16_UNORM, {1.0f, 0.0f, 0.0f, 0.0f}, {0xFF, 0xFF, 0x00, 0x00}},
        {DXGI_FORMAT_R32_FLOAT, {0.25f, 9.0f, 9.0f, 9.0f}, {0x00, 0x00, 0x80, 0x3E}},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        ID3D11Texture2D* t = texture(c.format, D3D11_BIND_RENDER_TARGET);
        ID3D11RenderTargetView* view = nullptr;
        ASSERT_EQ(device->CreateRenderTargetView(t, nullptr, &view), S_OK);
        context->ClearRenderTargetView(view, c.color);
        const auto& bytes = t->subresources()[0].bytes();
        // Eight texels packed without row padding; the loop below steps by texel size and would
        // compare the wrong bytes if rows were padded.
        ASSERT_EQ(bytes.size(), 8 * c.texel.size());
        for (std::size_t at = 0; at < bytes.size(); at += c.texel.size()) {
            EXPECT_TRUE(
                std::equal(c.texel.begin(), c.texel.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)));
        }
        view->Release();
        t->Release();
    }
}

TEST_F(D3D11Test, ClearDepthStencilViewHonoursItsFlags) {
    ASSERT_EQ(create(), S_OK);
    ID3D11Texture2D* t = texture(DXGI_FORMAT_R24G8_TYPELESS, D3D11_BIND_DEPTH_STENCIL);
    ID3D11DepthStencilView* view = nullptr;
    EXPECT_EQ(device->CreateDepthStencilView(t, nullptr, &view), E_INVALIDARG); // typeless needs a format
    D3D11_DEPTH_STENCIL_VIEW_DESC desc{DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_DSV_DIMENSION_TEXTURE2D, 0, {0}};
    ASSERT_EQ(device->CreateDepthStencilView(t, &desc, &view), S_OK);
    // Reads the second texel, at byte offset 4, as one 32-bit value: depth in the low 24 bits,
    // stencil in the high 8.
    const auto texel = [&] {
        std::uint32_t v = 0;
        std::memcpy(&v, t->subresources()[0].bytes().data() + 4, 4);
        return v;
    };
    context->ClearDepthStencilView(view, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0x7F);
    // Depth 1.0 fills the low 24 bits with ones and stencil 0x7F sits above them: 0x7F000000 +
    // 0x00FFFFFF.
    EXPECT_EQ(texel(), 0x7FFFFFFFu);
    context->ClearDepthStencilView(view, D3D11_CLEAR_DEPTH, 0.0f, 0x01);
    // Only depth was flagged, so the stencil argument 0x01 is ignored and 0x7F stays.
    EXPECT_EQ(texel(), 0x7F000000u);
    context->ClearDepthStencilView(view, D3D11_CLEAR_STENCIL, 1.0f, 0x02);
    // Only stencil was flagged, so the depth argument 1.0 is ignored and depth stays 0.
    EXPECT_EQ(texel(), 0x02000000u);
    view->Release();
    t->Release();
}

TEST_F(D3D11Test, ClearsAreWrittenOutWhenTheBytesAreAskedFor) {
    ASSERT_EQ(create(), S_OK);
    ID3D11Texture2D* t = texture(DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_BIND_DEPTH_STENCIL);
    ID3D11DepthStencilView* view = nullptr;
    ASSERT_EQ(device->CreateDepthStencilView(t, nullptr, &view), S_OK);
    auto& s = t->subresources()[0];
    // Calling bytes() is what makes a recorded clear reach memory, so each use of this lambda ends
    // the pending state. Anything that must be seen while still pending has to be checked first.
    const auto texels = [&] {
        std::vector<std::uint32_t> v(s.bytes().size() / 4);
        std::memcpy(v.data(), s.bytes().data(), s.bytes().size());
        return v;
    };
    EXPECT_EQ(texels(), std::vector<std::uint32_t>(8, 0u)); // a new texture reads as zeros

    // Partial clears over a recorded clear keep the other part, without writing anything out.
    context->ClearDepthStencilView(view, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0x7F);
    context->ClearDepthStencilView(view, D3D11_CLEAR_DEPTH, 0.0f, 0x01);
    // Checked before texels() is called: a non-null pending texel shows that both clears were
    // merged into one record and not yet written.
    ASSERT_NE(s.pendingTexel(), nullptr);
    EXPECT_EQ(texels(), std::vector<std::uint32_t>(8, 0x7F000000u));

    // A texel written by hand survives a partial clear; a whole clear replaces it.
    s.bytes()[0] = 0x12;
    context->ClearDepthStencilView(view, D3D11_CLEAR_STENCIL, 1.0f, 0x02);
    // The hand-written 0x12 is the lowest depth byte of texel 0, so it stays under the new stencil
    // 0x02. Texel 7 was not touched and has depth 0.
    EXPECT_EQ(texels()[0], 0x02000012u);
    EXPECT_EQ(texels()[7], 0x02000000u);
    context->ClearDepthStencilView(view, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0x03);
    EXPECT_EQ(texels(), std::vector<std::uint32_t>(8, 0x03FFFFFFu));
    view->Release();
    t->Release();
}

TEST_F(D3D11Test, ResizeBuffersWaitsUntilEveryBackBufferReferenceIsGone) {
    ASSERT_EQ(create(), S_OK);
    ID3D11Texture2D* buffer = nullptr;
    ASSERT_EQ(chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), S_OK);
    EXPECT_EQ(chain->GetBuffer(1, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)),
              DXGI_ERROR_INVALID_CALL);
    // Takes a second reference to the same buffer, as the call for index 1 failed. One is given
    // back at once and the other after the view exists, leaving the buffer held through the view
    // alone.
    ASSERT_EQ(chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), S_OK);
    buffer->Release();
    ID3D11RenderTargetView* view = nullptr;
    ASSERT_EQ(device->CreateRenderTargetView(buffer, nullptr, &view), S_OK);
    buffer->Release();
    // The context now holds the view as well, so releasing the caller's view reference will not be
    // enough to free the back buffer.
    context->OMSetRenderTargets(1, &view, nullptr);

    EXPECT_EQ(chain->ResizeBuffers(1, 16, 8, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
    view->Release();
    EXPECT_EQ(chain->ResizeBuffers(1, 16, 8, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL); // still bound
    context->OMSetRenderTargets(0, nullptr, nullptr);
    EXPECT_EQ(chain->ResizeBuffers(1, 16, 8, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    DXGI_SWAP_CHAIN_DESC desc{};
    chain->GetDesc(&desc);
    EXPECT_EQ(desc.BufferDesc.Width, 16u);
    // DXGI_FORMAT_UNKNOWN in the resize means keep the present format, so the one chosen in
    // create() is still reported.
    EXPECT_EQ(desc.BufferDesc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
}

TEST_F(D3D11Test, PresentWaitsForTheNthNextBlankOfASixtyHertzDisplay) {
    ASSERT_EQ(create(), S_OK);
    // The counter in these cases runs at one tick per nanosecond, and blanks fall at multiples of
    // 1/60 second counted from zero, so one second is exactly blank 60.
    constexpr std::int64_t kSecond = 1'000'000'000;
    struct Case {
        std::int64_t now;
        UINT interval;
        std::int64_t until; // -1: no wait
    } cases[] = {
        {kSecond, 0, -1},                       // interval 0 never waits
        {kSecond, 1, kSecond + 16'666'667},     // on a blank: the next one, rounded up to a whole tick
        {kSecond + 1, 1, kSecond + 16'666'667}, // just after one
        {kSecond + 16'666'666, 1, kSecond + 16'666'667},
        {kSecond + 16'666'667, 1, kSecond + 33'333'334},
        {kSecond + 5'000'000, 2, kSecond + 33'333'334},
        {kSecond + 5'000'000, 4, kSecond + 66'666'667},
        {3'600 * kSecond + 20'000'000, 1, 3'600 * kSecond + 33'333'334},
    };
    // Times in the table go backwards between some rows, so the expected wait depends on the
    // current count and the interval, not on the previous Present. For example, 5 ms past the
    // second with interval 2 skips the blank at 16.67 ms and waits for the one at 33.33 ms,
    // rounded up to 33'333'334.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        // Reset for each case, so that -1 still standing after Present means the wait hook was not
        // called.
        std::int64_t waitedFor = -1;
        Platform::Windows::Testing::setPerformanceCounterSource([&] { return c.now; });
        Platform::Windows::Testing::setWaitHook([&](std::int64_t count) { waitedFor = count; });
        EXPECT_EQ(chain->Present(c.interval, 0), S_OK);
        EXPECT_EQ(waitedFor, c.until);
    }
    // Both hooks capture loop variables by reference, so neither may be called once its iteration
    // is over. The checks in the loop are non-fatal, which means this line is reached even when a
    // case fails.
    Platform::Windows::Testing::resetKernel();
}

TEST_F(D3D11Test, PresentCountsAndRefusesIntervalsAboveFour) {
    ASSERT_EQ(create(), S_OK);
    EXPECT_EQ(chain->Present(0, 0), S_OK);
    EXPECT_EQ(chain->Present(2, 0), S_OK);
    EXPECT_EQ(chain->Present(5, 0), DXGI_ERROR_INVALID_CALL);
    // The refused interval 5 is neither counted nor recorded.
    EXPECT_EQ(chain->presentCount(), 2u);
    EXPECT_EQ(chain->presentedIntervals(), (std::deque<UINT>{0, 2}));
    // A long run keeps only the latest intervals: the oldest record goes first.
    for (std::size_t i = 1; i < IDXGISwapChain::kPresentRecords; ++i) {
        ASSERT_EQ(chain->Present(0, 0), S_OK);
    }
    // The two presents above plus kPresentRecords - 1 more make one over the limit. The total
    // still counts all of them, while the first record, interval 0, has been dropped and interval
    // 2 is now at the front.
    EXPECT_EQ(chain->presentCount(), 1u + IDXGISwapChain::kPresentRecords);
    ASSERT_EQ(chain->presentedIntervals().size(), IDXGISwapChain::kPresentRecords);
    EXPECT_EQ(chain->presentedIntervals().front(), 2u);
}

TEST_F(D3D11Test, FailingDriverLeavesEveryOutputEmpty) {
    D::setFailingDriverTypes({D3D_DRIVER_TYPE_HARDWARE});
    EXPECT_LT(create(D3D_DRIVER_TYPE_HARDWARE), 0);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(chain, nullptr);
    EXPECT_EQ(context, nullptr);
    ASSERT_EQ(create(D3D_DRIVER_TYPE_WARP), S_OK);
    EXPECT_EQ(device->driverType(), D3D_DRIVER_TYPE_WARP);
    // The failed attempt is listed too, in the order tried.
    EXPECT_EQ(D::attemptedDriverTypes(),
              (std::vector<D3D_DRIVER_TYPE>{D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}));
    // Without a live window there is no swap chain.
    DestroyWindow(window);
    // A separate pointer keeps the fixture's chain intact for TearDown. The device, level and
    // context outputs are null, which leaves the dead window as the reason for refusal.
    IDXGISwapChain* second = nullptr;
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.OutputWindow = window;
    desc.BufferCount = 1;
    desc.SampleDesc.Count = 1;
    EXPECT_EQ(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, 0, nullptr, 0,
                                            D3D11_SDK_VERSION, &desc, &second, nullptr, nullptr, nullptr),
              DXGI_ERROR_INVALID_CALL);
}

TEST_F(D3D11Test, ContextRecordsDrawsWithTheBoundState) {
    ASSERT_EQ(create(), S_OK);
    ID3D11Texture2D* t = texture(DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    ID3D11RenderTargetView* view = nullptr;
    ASSERT_EQ(device->CreateRenderTargetView(t, nullptr, &view), S_OK);
    context->OMSetRenderTargets(1, &view, nullptr);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    context->Draw(4, 0);
    // The arguments are 36 indices, 10 instances, first index 6, base vertex -2 and first instance
    // 1. The base vertex is signed and must be recorded as such.
    context->DrawIndexedInstanced(36, 10, 6, -2, 1);
    ASSERT_EQ(context->draws().size(), 2u);
    const D3D11DrawRecord& a = context->draws()[0];
    EXPECT_EQ(a.kind, D3D11DrawRecord::Kind::Draw);
    EXPECT_EQ(a.count, 4u);
    EXPECT_EQ(a.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    EXPECT_EQ(a.renderTargets, std::vector<ID3D11RenderTargetView*>{view});
    const D3D11DrawRecord& b = context->draws()[1];
    EXPECT_EQ(b.instanceCount, 10u);
    EXPECT_EQ(b.baseVertex, -2);

    // ClearState drops the bound references; the view then dies with its last outside reference.
    context->ClearState();
    EXPECT_TRUE(context->boundRenderTargets().empty());
    // The count reaches 0 although the draw record still lists this view: the record holds a bare
    // pointer without a reference, so from here on it may be compared but not followed.
    EXPECT_EQ(view->Release(), 0u);
    // The view held a reference to its texture, so the texture can only reach 0 after the view has
    // gone.
    EXPECT_EQ(t->Release(), 0u);
}

TEST_F(D3D11Test, ViewsAreCheckedAgainstTheirTexture) {
    ASSERT_EQ(create(), S_OK);
    ID3D11Texture2D* t = texture(DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    ID3D11RenderTargetView* rtv = nullptr;
    // The texture was made for shader reading only, and a render target view needs the render
    // target bind flag.
    EXPECT_EQ(device->CreateRenderTargetView(t, nullptr, &rtv), E_INVALIDARG);
    ID3D11ShaderResourceView* srv = nullptr;
    ASSERT_EQ(device->CreateShaderResourceView(t, nullptr, &srv), S_OK);
    ID3D11Texture2D* viaQuery = nullptr;
    EXPECT_EQ(srv->QueryInterface(IID_ID3D11Texture2D, reinterpret_cast<void**>(&viaQuery)), E_NOINTERFACE);
    EXPECT_EQ(viaQuery, nullptr);
    srv->Release();
    t->Release();

    D3D11_TEXTURE2D_DESC bad{};
    bad.Width = 4;
    bad.Height = 4;
    bad.ArraySize = 1;
    bad.SampleDesc.Count = 1;
    bad.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    bad.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE; // default usage refuses CPU access
    ID3D11Texture2D* none = nullptr;
    EXPECT_EQ(device->CreateTexture2D(&bad, nullptr, &none), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);
}

} // namespace
