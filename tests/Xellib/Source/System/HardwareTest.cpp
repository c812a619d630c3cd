/*
 * Drives window creation, focus, mode changes, resizing and frame pacing through the swap chain,
 * on a simulated display whose clock the tests move by hand. The HardwareTest fixture builds the
 * display first and opens the window in SetUp, so its tests start from a running chain. Tests then
 * change state through the Hardware, Dx11Window and SwapChainVideo objects or by sending window
 * messages, and a flip carries out pending window changes. The plain tests and FlipIntervalTest
 * build their own environment, because they need other settings or must act before initialize.
 */
#include "Xellib/Source/System/Hardware.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "Platform/Windows/CursorTesting.h"
#include "Platform/Windows/Testing.h"
#include "Platform/Windows/User.h"
#include "Platform/Windows/WindowMetrics.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/SwapChainVideo.h"
#include "tests/support/DisplayEnvironment.h"

namespace {

namespace W = Platform::Windows::Testing;
using Xellib::Dx11Window;
using Xellib::Hardware;
using Xellib::SwapChainVideo;

// One sixtieth of a second in nanoseconds, rounded up. Advancing the clock by this much measures
// as a frame step of 1.0.
constexpr std::int64_t kFrame = 16'666'667;

class HardwareTest : public ::testing::Test {
protected:
    // With default settings the chain waits for vertical blanks, which the whole-blank test below
    // relies on.
    explicit HardwareTest(TestSupport::DisplaySettings settings = {}) : env(settings) {}

    // A failed ASSERT here makes GoogleTest skip the test body, so no test sends messages to a
    // null window.
    void SetUp() override {
        chain()->initialize();
        ASSERT_NE(window(), nullptr);
    }

    static SwapChainVideo* chain() { return Hardware::getInstance()->getSwapChain(); }
    static HWND window() { return Dx11Window::getInstance()->getWindowHandle(); }
    // SendMessageA runs the window procedure before it returns, so a test can check the new state
    // on the next line without pumping the queue.
    static LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageA(window(), message, wParam, lParam);
    }
    // The clock moves before the present, so the flip sees a frame that has already lasted one
    // step.
    void flip() {
        env.advance(kFrame);
        chain()->flip();
    }
    // Outer rectangle in screen coordinates, including caption and borders, unlike the client size
    // that Dx11Window reports.
    static RECT windowRect() {
        RECT r{};
        GetWindowRect(window(), &r);
        return r;
    }

    // Constructed with the fixture object, so the display settings are in place before SetUp calls
    // initialize. GoogleTest builds a new fixture for each test, so clock and settings do not
    // carry over.
    TestSupport::DisplayEnvironment env;
};

TEST_F(HardwareTest, InitialisationOpensACentredWindowWithFocus) {
    const Dx11Window* w = Dx11Window::getInstance();
    EXPECT_TRUE(chain()->hasFocus());
    EXPECT_EQ(w->getClientWidth(), 1280);
    EXPECT_EQ(w->getClientHeight(), 720);
    RECT client{0, 0, 1280, 720};
    // Grows the 1280x720 client area to the outer size that this style needs, so the test holds
    // whatever the caption and border metrics are.
    AdjustWindowRect(&client, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE);
    const RECT r = windowRect();
    EXPECT_EQ(r.right - r.left, client.right - client.left);
    EXPECT_EQ(r.bottom - r.top, client.bottom - client.top);
    // 960 is half of the 1920 pixel desktop width, so a centred window starts half its own outer
    // width to the left of it.
    EXPECT_EQ(r.left, 960 - (client.right - client.left) / 2);
    EXPECT_EQ(Xellib::getCurrentSwapChain(), chain());
    const auto size = chain()->getSize();
    EXPECT_EQ(size.width, 1280u);
    EXPECT_EQ(size.height, 720u);
}

TEST_F(HardwareTest, AltEnterIsLeftToTheProgram) {
    IDXGIFactory* factory = nullptr;
    // GetParent adds a reference to the factory, which the Release below gives back.
    ASSERT_GE(chain()->getSwapChain()->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)), 0);
    EXPECT_EQ(factory->associationFlags(), DXGI_MWA_NO_ALT_ENTER);
    factory->Release();
}

TEST_F(HardwareTest, ConfirmedCloseSetsTheQuitFlagAndDestroysTheWindow) {
    Hardware::getInstance()->setCloseConfirmation(u"Quit?", u"Sabrelune");
    int shown = 0;
    int cancelled = 0;
    Hardware::getInstance()->setCloseCallbacks([&] { ++shown; }, [&] { ++cancelled; });
    // Answers the message box in place of a user; without a policy that says yes, this test could
    // not reach the destroy path.
    W::setMessageBoxPolicy([](const W::MessageBoxCall&) { return IDYES; });

    // Goes through the message queue, unlike send: the request has to be fetched and dispatched
    // before the window procedure sees it.
    RequestWindowClose();
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_CLOSE);
    DispatchMessageA(&msg);

    EXPECT_TRUE(Hardware::isQuitRequested());
    // Holds whether the stored handle was cleared or merely went stale, as IsWindow is false for
    // both.
    EXPECT_FALSE(IsWindow(window()));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(cancelled, 0);
    const auto calls = W::messageBoxCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, L"Quit?");
    EXPECT_EQ(calls[0].caption, L"Sabrelune");
    EXPECT_EQ(calls[0].type, MB_YESNO);
    // Destroying the window must also leave a quit message in the queue, which is what ends an
    // ordinary message loop.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(HardwareTest, RefusedCloseKeepsTheProgramRunning) {
    int cancelled = 0;
    // The callback for showing the box may be null; the box still opens and the cancel callback
    // still runs.
    Hardware::getInstance()->setCloseCallbacks(nullptr, [&] { ++cancelled; });
    W::setMessageBoxPolicy([](const W::MessageBoxCall&) { return IDNO; });
    // Zero means the message was handled. Passing it on to the default procedure would destroy the
    // window despite the refusal.
    EXPECT_EQ(send(WM_CLOSE), 0);
    EXPECT_FALSE(Hardware::isQuitRequested());
    EXPECT_TRUE(IsWindow(window()));
    EXPECT_EQ(cancelled, 1);
    // The box is shown on every request, with empty texts until the game sets them.
    EXPECT_EQ(send(WM_CLOSE), 0);
    ASSERT_EQ(W::messageBoxCalls().size(), 2u);
    EXPECT_TRUE(W::messageBoxCalls()[1].text.empty());
}

TEST_F(HardwareTest, ActivationMessagesMoveTheFocus) {
    // A reference to the live state, so the later checks see each change without fetching it
    // again.
    auto& mouse = Xellib::WmMouse::getInstance()->state();
    send(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_FALSE(chain()->hasFocus());
    EXPECT_EQ(mouse.active, 0);

    send(WM_ACTIVATE, WA_ACTIVE); // keyboard activation alone changes nothing
    EXPECT_FALSE(chain()->hasFocus());

    send(WM_LBUTTONUP, MK_SHIFT, 0); // a release with a key held is no click activation
    EXPECT_FALSE(chain()->hasFocus());

    // With no key or button flags in wParam, the release counts as the click that gives focus
    // back.
    send(WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(chain()->hasFocus());
    EXPECT_EQ(mouse.active, 1);

    send(WM_ACTIVATE, WA_INACTIVE);
    // Activation by mouse click restores focus at once, with no button release needed.
    send(WM_ACTIVATE, WA_CLICKACTIVE);
    EXPECT_TRUE(chain()->hasFocus());
    EXPECT_EQ(mouse.active, 1);

    EXPECT_EQ(send(WM_SETFOCUS), 0);
    EXPECT_EQ(send(WM_SETCURSOR), 0);
}

TEST_F(HardwareTest, FlipConfinesTheCursorOnlyInWindowedModeWithFocus) {
    flip();
    EXPECT_EQ(Xellib::WmMouse::getInstance()->state().clipping, 1);
    send(WM_ACTIVATE, WA_INACTIVE);
    // Taken after the focus loss, so a cursor call made by the deactivation itself is not counted
    // against the flip.
    const int calls = W::clipCursorCalls();
    flip();
    EXPECT_EQ(W::clipCursorCalls(), calls);
}

// One window mode with the style it asks for and the outer rectangle expected on the 1920x1080
// desktop.
struct ModeCase {
    std::int32_t mode;
    DWORD style;
    LONG width; // window rectangle after the flip
    LONG height;
    LONG left;
};

// A mode change is split in two: the requested style is readable at once and a resize is marked
// pending, then the flip moves the real window and clears the mark.
TEST_F(HardwareTest, ModeChangesTakeEffectAtTheNextFlip) {
    RECT framed{0, 0, 1280, 720};
    AdjustWindowRect(&framed, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE);
    const LONG framedWidth = framed.right - framed.left;
    // The window starts framed, so the list begins with full-desktop mode 2 and comes back to
    // framed mode 0 last, making each entry a real change. Mode 1 is centred without a frame:
    // (1920 - 1280) / 2 = 320.
    const ModeCase cases[] = {
        {2, WS_POPUP | WS_VISIBLE, 1920, 1080, 0},
        {1, WS_POPUP | WS_VISIBLE, 1280, 720, 320},
        {0, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, framedWidth, framed.bottom - framed.top,
         960 - framedWidth / 2},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        Hardware::getInstance()->setWindowMode(c.mode);
        EXPECT_TRUE(chain()->isResizePending());
        const RECT before = windowRect();
        EXPECT_EQ(Dx11Window::getInstance()->getStyle(), c.style);
        flip();
        EXPECT_FALSE(chain()->isResizePending());
        const RECT r = windowRect();
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ(r.bottom - r.top, c.height);
        EXPECT_EQ(r.left, c.left);
        // Showing the window adds WS_VISIBLE to every style.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window(), GWL_STYLE)), c.style | WS_VISIBLE);
        EXPECT_NE(before.right - before.left, 0);
        const auto size = chain()->getSize();
        // The back buffer follows the desktop in mode 2 only; the framed window's buffer matches
        // its client area, not its larger outer size.
        EXPECT_EQ(static_cast<LONG>(size.width), c.mode == 2 ? 1920 : 1280);
    }
}

// Losing focus in mode 2 switches to mode 1 inside the message handler and remembers that it did
// so, and a click activation undoes this. In both directions the rectangle changes only with the
// following flip.
TEST_F(HardwareTest, BorderlessDropsToAPopupWhileInactive) {
    Hardware::getInstance()->setWindowMode(2);
    flip();
    send(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_TRUE(chain()->isDemoted());
    EXPECT_EQ(Dx11Window::getInstance()->getMode(), 1);
    flip();
    RECT r = windowRect();
    EXPECT_EQ(r.right - r.left, 1280);
    EXPECT_EQ(r.bottom - r.top, 720);
    EXPECT_EQ(chain()->getSize().width, 1280u);

    send(WM_ACTIVATE, WA_CLICKACTIVE);
    EXPECT_FALSE(chain()->isDemoted());
    EXPECT_EQ(Dx11Window::getInstance()->getMode(), 2);
    flip();
    // The rectangle is a copy, so it has to be read again after the flip.
    r = windowRect();
    EXPECT_EQ(r.right - r.left, 1920);
    EXPECT_EQ(r.bottom - r.top, 1080);

    // A windowed game loses focus without changing its mode.
    Hardware::getInstance()->setWindowMode(0);
    flip();
    send(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_FALSE(chain()->isDemoted());
    EXPECT_FALSE(chain()->isResizePending());
}

TEST_F(HardwareTest, ResizeKeepsTheSceneAtSixteenByNine) {
    // 1280x1024 is the telling case: window and back buffer keep 1024 lines, while the post
    // effects are asked for 1280 * 9 / 16 = 720. For the other two sizes both heights agree.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1280, 720}, {1280, 1024}, {1920, 1080}};
    for (const auto& [width, height] : sizes) {
        // The size is stored first, then the resize requested, and the flip applies both.
        chain()->setWindowSize(width, height);
        chain()->requestResize();
        flip();
        EXPECT_EQ(chain()->getSize().width, static_cast<std::uint32_t>(width));
        EXPECT_EQ(chain()->getSize().height, static_cast<std::uint32_t>(height));
        EXPECT_EQ(Xellib::PostEffectManager::getInstance()->requestedWidth(), width);
        EXPECT_EQ(Xellib::PostEffectManager::getInstance()->requestedHeight(), width * 9 / 16);
        EXPECT_EQ(Dx11Window::getInstance()->getClientHeight(), height);
    }
}

TEST_F(HardwareTest, AfterResizeCallableRunsOnceTwoFlipsLater) {
    std::vector<int> events; // 1 before, 2 after, 0 flip boundary
    Hardware::getInstance()->setResizeCallbacks([&] { events.push_back(1); }, [&] { events.push_back(2); });
    Hardware::getInstance()->setWindowMode(1);
    for (int i = 0; i < 5; ++i) {
        flip();
        events.push_back(0);
    }
    // Reading the list: the before callback runs ahead of the first boundary, two flips end, and
    // the after callback runs during the third flip. The remaining flips add only zeros, so
    // neither callback repeats.
    EXPECT_EQ(events, (std::vector<int>{1, 0, 0, 2, 0, 0, 0}));
    EXPECT_FALSE(chain()->isResizing());
}

TEST(HardwareFrameStep, MeasuresTheLastFrame) {
    TestSupport::DisplaySettings settings;
    settings.vsync = 0; // presents after the first do not wait
    TestSupport::DisplayEnvironment env(settings);
    SwapChainVideo* chain = Hardware::getInstance()->getSwapChain();
    chain->initialize();
    // The first present still uses the construction interval of 1 and may wait for a blank, so it
    // is done before anything is measured.
    chain->flip();
    env.advance(kFrame);
    chain->flip();
    // The step is the elapsed time divided by one sixtieth of a second. The tolerance absorbs the
    // rounding in kFrame and in the halved frame below.
    EXPECT_NEAR(chain->getFrameStep(), 1.0f, 1e-4f);
    env.advance(2 * kFrame);
    chain->flip();
    EXPECT_NEAR(chain->getFrameStep(), 2.0f, 1e-4f);
    env.advance(kFrame / 2);
    chain->flip();
    EXPECT_NEAR(chain->getFrameStep(), 0.5f, 1e-4f);
}

TEST_F(HardwareTest, WithVSyncFramesLastWholeBlanks) {
    // The clock starts on a blank. Short frames wait for the next blank; one that overruns a blank
    // waits for the one after.
    const struct {
        std::int64_t work;
        float step;
    } frames[] = {{kFrame / 4, 1.0f}, {kFrame - 1'000'000, 1.0f}, {kFrame + 3'000'000, 2.0f}, {0, 1.0f}};
    for (const auto& f : frames) {
        env.advance(f.work);
        // Calls the chain directly, because the fixture's flip would add another full frame to the
        // work.
        chain()->flip();
        EXPECT_NEAR(chain()->getFrameStep(), f.step, 1e-4f) << f.work;
    }
}

// No input device is set up here, so the handler for a device change has to cope without one and
// still answer zero.
TEST_F(HardwareTest, DeviceChangeWithoutDirectInputIsHarmless) {
    EXPECT_EQ(send(WM_DEVICECHANGE), 0);
    EXPECT_EQ(send(WM_PAINT), 0);
    EXPECT_EQ(send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 20)), 0);
}

// The first two fields are input settings, the last two the selector and present interval expected
// from them.
struct IntervalCase {
    std::int32_t vsync;
    std::int32_t fps;
    std::int32_t selector;
    UINT interval;
};

// Holds no environment of its own, because the settings depend on the parameter and must be ready
// before the display is built.
class FlipIntervalTest : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(FlipIntervalTest, SettingsChooseThePresentInterval) {
    const IntervalCase c = GetParam();
    TestSupport::DisplaySettings settings;
    settings.vsync = c.vsync;
    settings.fps = c.fps;
    TestSupport::DisplayEnvironment env(settings);
    SwapChainVideo* chain = Hardware::getInstance()->getSwapChain();
    chain->initialize();
    chain->flip();
    // A second flip is needed, as the chosen interval shows only from the second present on.
    chain->flip();
    EXPECT_EQ(chain->getPresentSelector(), c.selector);
    EXPECT_EQ(chain->getSyncInterval(), c.interval);
    const auto& presented = chain->getSwapChain()->presentedIntervals();
    ASSERT_EQ(presented.size(), 2u);
    EXPECT_EQ(presented[0], 1u); // the first present still uses the construction interval
    EXPECT_EQ(presented[1], c.interval);
}

// With vsync on, 30 frames a second means holding each frame for 60 / 30 = 2 blanks. With vsync
// off the interval is 0 and the frame rate setting makes no difference.
INSTANTIATE_TEST_SUITE_P(VSyncAndFps, FlipIntervalTest,
                         ::testing::Values(IntervalCase{1, 60, 0, 1}, IntervalCase{1, 30, 1, 2},
                                           IntervalCase{0, 60, 4, 0}, IntervalCase{0, 30, 4, 0}),
                         [](const ::testing::TestParamInfo<IntervalCase>& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores, such as VSync1Fps30.
                             return "VSync" + std::to_string(info.param.vsync) + "Fps" +
                                    std::to_string(info.param.fps);
                         });

TEST(HardwareStartUp, AWindowClassThatCannotBeRegisteredStopsStartUp) {
    TestSupport::DisplayEnvironment env;
    // Takes the class name before start-up does, so the library's own registration of that name
    // fails.
    WNDCLASSEXA taken{};
    taken.cbSize = sizeof taken;
    taken.lpfnWndProc = DefWindowProcA;
    taken.lpszClassName = "Application";
    ASSERT_NE(RegisterClassExA(&taken), 0);
    try {
        Hardware::getInstance()->getSwapChain()->initialize();
        // Reached only if initialize returns normally. An exception of another type also fails the
        // test, since only runtime_error is caught.
        FAIL() << "start-up carried on without a window";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"Application\""), std::string::npos);
    }
    EXPECT_EQ(Dx11Window::getInstance()->getWindowHandle(), nullptr);
}

} // namespace
