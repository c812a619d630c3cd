#include "Xellib/Source/Input/WmMouse.h"

#include <gtest/gtest.h>

#include "Platform/Windows/Cursor.h"
#include "Platform/Windows/CursorTesting.h"
#include "Platform/Windows/Testing.h"
#include "Platform/Windows/User.h"
#include "Platform/Windows/WinTypes.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/Hardware.h"
#include "tests/Xellib/Source/Input/InputFixture.h"

namespace {

using namespace Platform::Windows::Testing;
using Xellib::WmMouse;

LPARAM at(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

class WmMouseTest : public InputTest::InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        Xellib::Dx11Window::resetForTesting();
    }
    void TearDown() override {
        Xellib::Dx11Window::resetForTesting();
        InputFixture::TearDown();
    }
    static WmMouse* mouse() { return WmMouse::getInstance(); }
    static const Xellib::WmMouseState& state() { return mouse()->state(); }
    static void send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        mouse()->onMessage(message, wParam, lParam);
    }
};

TEST_F(WmMouseTest, ModifiedPressSetsOnlyItsModifiedBitAndCtrlWins) {
    struct Case {
        UINT down;
        WPARAM keys;
        std::uint32_t held;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, 0, 0x1},
        {WM_LBUTTONDOWN, MK_CONTROL, 0x8},
        {WM_LBUTTONDOWN, MK_SHIFT, 0x40},
        {WM_LBUTTONDOWN, MK_SHIFT | MK_CONTROL, 0x8},
        {WM_RBUTTONDOWN, 0, 0x2},
        {WM_RBUTTONDOWN, MK_SHIFT, 0x80},
        {WM_RBUTTONDOWN, MK_CONTROL | MK_SHIFT, 0x10},
        {WM_MBUTTONDOWN, 0, 0x4},
        {WM_MBUTTONDOWN, MK_CONTROL, 0x20},
        {WM_MBUTTONDOWN, MK_SHIFT, 0x100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.down << " keys " << c.keys);
        WmMouse::resetForTesting();
        send(WM_MOUSEMOVE, 0, at(1, 1));
        send(c.down, c.keys, at(1, 1));
        mouse()->update();
        EXPECT_EQ(state().held, c.held);
        EXPECT_EQ(state().pressed, c.held);
    }
}

TEST_F(WmMouseTest, PressEdgesAndPositions) {
    send(WM_MOUSEMOVE, 0, at(10, 20));
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(10, 20));
    mouse()->update();
    EXPECT_EQ(state().pressed, 0x1u);
    float x = -1, y = -1;
    const std::int32_t left = 0;
    Xellib::MouseButtonPosition(left, x, y);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 20.0f);

    send(WM_MOUSEMOVE, MK_LBUTTON, at(50, 60));
    mouse()->update();
    EXPECT_EQ(state().pressed, 0u);
    EXPECT_EQ(state().held, 0x1u);
    Xellib::MouseButtonPosition(left, x, y);
    EXPECT_EQ(x, 0.0f);
    Xellib::MousePressPosition(left, x, y);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 20.0f);
    Xellib::MouseMoveDelta(x, y);
    EXPECT_EQ(x, 40.0f);
    EXPECT_EQ(y, 40.0f);
    EXPECT_EQ(mouse()->getCursorPosition(x, y), 1);
    EXPECT_EQ(x, 50.0f);

    send(WM_LBUTTONUP, 0, at(50, 60));
    mouse()->update();
    EXPECT_EQ(state().released, 0x1u);
    EXPECT_EQ(state().held, 0u);
    Xellib::MousePressPosition(left, x, y);
    EXPECT_EQ(x, 0.0f);

    // Indices outside the nine buttons read nothing.
    const std::int32_t outside = 40;
    Xellib::MousePressPosition(outside, x, y);
    EXPECT_EQ(x, 0.0f);
}

TEST_F(WmMouseTest, NonClientMoveSilencesButtonsUntilTheNextClientMove) {
    send(WM_MOUSEMOVE, 0, at(5, 5));
    send(WM_LBUTTONDOWN, 0, at(5, 5));
    mouse()->update();
    ASSERT_EQ(state().held, 0x1u);

    send(WM_NCMOUSEMOVE, 2, at(300, 8));
    mouse()->update();
    EXPECT_EQ(state().held, 0u);
    EXPECT_EQ(state().released, 0x1u);
    EXPECT_EQ(state().current.positionIsClient, 0);

    send(WM_MOUSEMOVE, 0, at(6, 6));
    mouse()->update();
    EXPECT_EQ(state().held, 0x1u);
    EXPECT_EQ(state().pressed, 0x1u);
}

TEST_F(WmMouseTest, DoubleClickLastsOneUpdateAndHoldsNothing) {
    send(WM_MOUSEMOVE, 0, at(5, 5));
    send(WM_LBUTTONDBLCLK, 0, at(5, 5));
    mouse()->update();
    EXPECT_EQ(state().doubleClicked, 0x1u);
    EXPECT_EQ(state().held, 0u);
    mouse()->update();
    EXPECT_EQ(state().doubleClicked, 0u);
}

TEST_F(WmMouseTest, WheelReportsTheLastNonZeroDeltaOfTheFrame) {
    send(WM_MOUSEMOVE, 0, at(5, 5));
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), at(900, 900));
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), at(900, 900));
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, 0), at(900, 900));
    mouse()->update();
    EXPECT_EQ(state().frameWheel, -240);
    EXPECT_EQ(state().current.x, 5.0f); // wheel messages carry screen positions; they are not taken
    mouse()->update();
    EXPECT_EQ(state().frameWheel, 0);
}

TEST_F(WmMouseTest, PositionsAreSignedHalvesOfTheMessage) {
    send(WM_NCMOUSEMOVE, 2, at(-12, -3));
    mouse()->update();
    EXPECT_EQ(state().current.x, -12.0f);
    EXPECT_EQ(state().current.y, -3.0f);
}

TEST_F(WmMouseTest, InactiveMouseIgnoresMessagesAndActivationSkipsOneFrameOfPositions) {
    send(WM_MOUSEMOVE, 0, at(5, 5));
    mouse()->deactivate();
    send(WM_MOUSEMOVE, 0, at(70, 70));
    send(WM_LBUTTONDOWN, 0, at(70, 70));
    mouse()->update();
    EXPECT_EQ(state().current.x, 5.0f);
    EXPECT_EQ(state().held, 0u);

    mouse()->activate();
    send(WM_MOUSEMOVE, 0, at(80, 80));
    send(WM_LBUTTONDOWN, 0, at(80, 80));
    mouse()->update();
    EXPECT_EQ(state().current.x, 5.0f);
    EXPECT_EQ(state().held, 0x1u);
    send(WM_MOUSEMOVE, 0, at(90, 90));
    mouse()->update();
    EXPECT_EQ(state().current.x, 90.0f);

    // Without a cursor position the message positions are kept.
    failGetCursorPos(true);
    mouse()->activate();
    send(WM_MOUSEMOVE, 0, at(95, 95));
    mouse()->update();
    EXPECT_EQ(state().current.x, 95.0f);
}

TEST_F(WmMouseTest, ClipConfinesToTheClientRectangleWithTheCaptionReachable) {
    WmMouse* m = mouse();
    m->clipCursor(true);
    EXPECT_EQ(state().clipping, 1);
    EXPECT_EQ(clipCursorCalls(), 0); // empty rectangle: the cursor keeps its previous confinement
    EXPECT_FALSE(cursorClip().has_value());

    m->state().clipRect = {100, 200, 740, 680};
    m->clipCursor(true);
    ASSERT_TRUE(cursorClip().has_value());
    EXPECT_EQ(cursorClip()->top, 170);
    EXPECT_EQ(cursorClip()->bottom, 680);

    Xellib::Dx11Window::getInstance()->setMode(1);
    m->clipCursor(true);
    EXPECT_EQ(cursorClip()->top, 200);

    m->clipCursor(false);
    EXPECT_FALSE(cursorClip().has_value());
    EXPECT_EQ(state().clipping, 0);

    // Losing focus releases the cursor but remembers that it was clipped.
    m->clipCursor(true);
    m->deactivate();
    EXPECT_FALSE(cursorClip().has_value());
    EXPECT_EQ(state().clipping, 1);
    const int calls = clipCursorCalls();
    m->clipCursor(true);
    EXPECT_EQ(clipCursorCalls(), calls);
}

// The real window procedure feeds the mouse: messages sent to the game window reach it.
class WmMouseWindowTest : public WmMouseTest {
protected:
    void SetUp() override {
        WmMouseTest::SetUp();
        Platform::Windows::Testing::resetUser();
        Xellib::Hardware::resetForTesting();
        Xellib::Dx11Window* window = Xellib::Dx11Window::getInstance();
        window->initPlacement(0, 640, 480);
        window->setWindowProcedure(&Xellib::Hardware::windowProcedure);
        window->create();
        window->apply(); // moves and sizes the window: the clip rectangle follows
    }
    void TearDown() override {
        Platform::Windows::Testing::resetUser();
        Xellib::Hardware::resetForTesting();
        WmMouseTest::TearDown();
    }
    static HWND window() { return Xellib::Dx11Window::getInstance()->getWindowHandle(); }
    static POINT clientOrigin() {
        POINT origin{0, 0};
        ClientToScreen(window(), &origin);
        return origin;
    }
};

TEST_F(WmMouseWindowTest, ClipRectangleFollowsTheClientAreaOnScreen) {
    const POINT origin = clientOrigin();
    const Xellib::MouseClipRect& clip = state().clipRect;
    EXPECT_EQ(clip.left, origin.x);
    EXPECT_EQ(clip.top, origin.y);
    EXPECT_EQ(clip.right - clip.left, 640);
    EXPECT_EQ(clip.bottom - clip.top, 480);
    EXPECT_EQ(state().clipping, 1);
    ASSERT_TRUE(cursorClip().has_value());
    EXPECT_EQ(cursorClip()->top, origin.y - 30);
    EXPECT_EQ(cursorClip()->left, origin.x);

    // The cursor cannot leave the window.
    setCursorPosition(0, 0);
    EXPECT_EQ(cursorPosition().x, origin.x);
}

TEST_F(WmMouseWindowTest, WindowMessagesBecomeButtonsWheelAndClientPositions) {
    SendMessageA(window(), WM_MOUSEMOVE, 0, at(100, 50));
    SendMessageA(window(), WM_LBUTTONDOWN, MK_LBUTTON, at(100, 50));
    SendMessageA(window(), WM_MOUSEWHEEL, MAKEWPARAM(MK_LBUTTON, 120), at(0, 0));
    mouse()->update();
    EXPECT_EQ(state().pressed, 0x1u);
    EXPECT_EQ(state().frameWheel, 120);
    float x = 0, y = 0;
    Xellib::MouseCursorPosition(x, y);
    EXPECT_EQ(x, 100.0f);
    EXPECT_EQ(y, 50.0f);

    // Over the caption the position arrives in screen coordinates and is converted back.
    const POINT origin = clientOrigin();
    SendMessageA(window(), WM_NCMOUSEMOVE, 2, at(origin.x + 7, origin.y - 10));
    mouse()->update();
    EXPECT_EQ(state().held, 0u);
    EXPECT_EQ(mouse()->getCursorPosition(x, y), 0);
    EXPECT_EQ(x, static_cast<float>(origin.x + 7));
    Xellib::MouseCursorPosition(x, y);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, -10.0f);
    Xellib::MouseMoveDelta(x, y);
    EXPECT_EQ(x, 7.0f - 100.0f);
    EXPECT_EQ(y, -10.0f - 50.0f);

    // Releasing the button over the client area with no keys down re-activates the mouse.
    SendMessageA(window(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(state().active, 0);
    EXPECT_FALSE(cursorClip().has_value());
    SendMessageA(window(), WM_LBUTTONUP, 0, at(5, 5));
    EXPECT_EQ(state().active, 1);
    EXPECT_TRUE(cursorClip().has_value());
}

} // namespace
