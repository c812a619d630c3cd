#include "Platform/Windows/User.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "Platform/Windows/Testing.h"

namespace {

namespace T = Platform::Windows::Testing;

std::vector<UINT> received;

// Answers WM_USER with wParam + 1 and, like the game, keeps WM_CLOSE from the default handling.
LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back(message);
    if (message == WM_USER) {
        return static_cast<LRESULT>(wParam + 1);
    }
    return message == WM_CLOSE ? 0 : DefWindowProcA(window, message, wParam, lParam);
}

class User : public ::testing::Test {
protected:
    void SetUp() override {
        T::resetUser();
        received.clear();
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = recordingProc;
        cls.lpszClassName = "Application";
        ASSERT_NE(RegisterClassExA(&cls), 0);
        window = CreateWindowExA(0, "application", "Sabrelune", WS_POPUP | WS_VISIBLE, 0, 0, 640, 360,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { T::resetUser(); }

    // The frame driver's two pumps of one frame.
    void pumpFrame() {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0x103, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        if (PeekMessageA(&msg, nullptr, 0, 0x100, PM_REMOVE))
            DispatchMessageA(&msg);
    }

    HWND window = nullptr;
};

TEST_F(User, ClassesAndWindowsFollowTheRegistrationRules) {
    EXPECT_EQ(received, std::vector<UINT>{WM_CREATE});
    WNDCLASSEXA again{};
    again.cbSize = sizeof again;
    again.lpfnWndProc = recordingProc;
    again.lpszClassName = "APPLICATION";
    EXPECT_EQ(RegisterClassExA(&again), 0); // names ignore case
    again.cbSize = 48;
    again.lpszClassName = "Other";
    EXPECT_EQ(RegisterClassExA(&again), 0); // wrong record size
    EXPECT_EQ(CreateWindowExA(0, "Unknown", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetWindowLongPtrA(window, GWL_STYLE), static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(SendMessageA(window, WM_USER, 41, 0), 42);
    received.clear();
    DefWindowProcA(window, WM_CLOSE, 0, 0); // the default for closing destroys the window
    EXPECT_EQ(received, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(User, PeekHonoursRangeWindowAndRemoval) {
    received.clear();
    PostMessageA(window, WM_KEYUP, 0, 0);
    PostMessageA(window, WM_MOUSEMOVE, 0, 0);
    PostMessageA(window, WM_KEYDOWN, 0, 0);
    PostQuitMessage(3);
    MSG msg{};
    // Minimum above maximum takes both ends: here everything from 0x103 up, so WM_MOUSEMOVE.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0x103, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_MOUSEMOVE);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0x103, 0, PM_REMOVE));
    // 0..0x100 skips WM_KEYUP (0x101) and keeps queue order.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0x100, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0x100, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    // A window filter never sees thread messages; -1 sees only them.
    ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYUP);
    EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(std::intptr_t{-1}), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(T::pendingMessageCount(), 0u);
    EXPECT_TRUE(received.empty()); // peeking never dispatches
}

TEST_F(User, FrameLimitClosesTheWindowOnceAtTheLastFrame) {
    T::setMaxFrames(3);
    received.clear();
    pumpFrame();
    pumpFrame();
    EXPECT_TRUE(received.empty());
    pumpFrame();
    EXPECT_EQ(received, std::vector<UINT>{WM_CLOSE});
    pumpFrame();
    pumpFrame();
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(T::framesCounted(), 5);
}

TEST_F(User, TerminationSignalClosesTheWindow) {
    received.clear();
    std::raise(SIGTERM); // CreateWindowExA installed the handler
    pumpFrame();
    EXPECT_EQ(received, std::vector<UINT>{WM_CLOSE});
    pumpFrame();
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(User, MessageBoxIsAnsweredByPolicyAndRecorded) {
    EXPECT_EQ(MessageBoxW(window, L"Quit?", L"Sabrelune", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, L"Note", nullptr, MB_OK), IDOK);
    T::setMessageBoxPolicy([](const T::MessageBoxCall& call) { return call.text == L"Quit?" ? IDNO : IDOK; });
    EXPECT_EQ(MessageBoxW(window, L"Quit?", L"Sabrelune", MB_YESNO), IDNO);
    const auto calls = T::messageBoxCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].window, window);
    EXPECT_EQ(calls[0].caption, L"Sabrelune");
    EXPECT_EQ(calls[1].caption, L"");
    EXPECT_EQ(calls[2].type, MB_YESNO);
}

TEST_F(User, ForgottenWindowDropsItsMessages) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    Platform::Windows::forgetWindow(window);
    EXPECT_EQ(T::pendingMessageCount(), 0u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageA(window, WM_CLOSE, 0, 0));
}

} // namespace
