#include "Platform/Windows/WindowMetrics.h"

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Windows/Testing.h"
#include "Platform/Windows/User.h"

namespace {

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> seen;

LRESULT recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    seen.push_back({message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowMetrics : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Windows::Testing::resetUser();
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = recordingProcedure;
        cls.lpszClassName = "Metrics";
        ASSERT_NE(RegisterClassExA(&cls), 0);
        window = CreateWindowExA(0, "Metrics", "", WS_CAPTION | WS_SYSMENU, 10, 20, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        seen.clear();
    }
    void TearDown() override { Platform::Windows::Testing::resetUser(); }

    std::vector<UINT> messages() const {
        std::vector<UINT> out;
        for (const Seen& s : seen) {
            out.push_back(s.message);
        }
        return out;
    }

    HWND window = nullptr;
};

struct AdjustCase {
    DWORD style;
    BOOL menu;
    RECT expected; // from the rectangle 0, 0, 100, 50
};

TEST_F(WindowMetrics, AdjustWindowRectAddsTheFrameOfTheStyle) {
    const AdjustCase cases[] = {
        {WS_POPUP | WS_VISIBLE, FALSE, {0, 0, 100, 50}},
        {WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE, {-3, -26, 103, 53}},
        {WS_CAPTION | WS_SYSMENU, TRUE, {-3, -46, 103, 53}},
        {WS_OVERLAPPEDWINDOW, FALSE, {-8, -31, 108, 58}},
        {WS_BORDER, FALSE, {-1, -1, 101, 51}},
    };
    for (const AdjustCase& c : cases) {
        RECT r{0, 0, 100, 50};
        ASSERT_TRUE(AdjustWindowRect(&r, c.style, c.menu));
        EXPECT_EQ(r.left, c.expected.left) << std::hex << c.style;
        EXPECT_EQ(r.top, c.expected.top) << std::hex << c.style;
        EXPECT_EQ(r.right, c.expected.right) << std::hex << c.style;
        EXPECT_EQ(r.bottom, c.expected.bottom) << std::hex << c.style;
    }
}

TEST_F(WindowMetrics, OneVirtualMonitorOfFullHd) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    HMONITOR monitor = MonitorFromPoint(POINT{5000, 5000}, MONITOR_DEFAULTTOPRIMARY);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(MonitorFromPoint(POINT{5000, 5000}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromWindow(window, MONITOR_DEFAULTTONULL), monitor);

    MONITORINFO info{};
    EXPECT_FALSE(GetMonitorInfoA(monitor, &info)); // the record size must be set
    info.cbSize = sizeof info;
    ASSERT_EQ(info.cbSize, 40u);
    ASSERT_TRUE(GetMonitorInfoA(monitor, &info));
    EXPECT_EQ(info.rcMonitor.right, 1920);
    EXPECT_EQ(info.rcMonitor.bottom, 1080);
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
}

TEST_F(WindowMetrics, SetWindowPosMovesAndSizesWithClientMessages) {
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 100, 50, 306, 229, 0));
    RECT r{};
    ASSERT_TRUE(GetWindowRect(window, &r));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 50 + 229);
    ASSERT_EQ(messages(), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), 103); // client origin inside the frame
    EXPECT_EQ(GET_Y_LPARAM(seen[0].lParam), 76);
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(seen[1].lParam)), 300); // client size
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(seen[1].lParam)), 200);

    seen.clear();
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(SetWindowPos(nullptr, nullptr, 0, 0, 1, 1, 0));
}

TEST_F(WindowMetrics, StyleShowPaintAndDestroy) {
    EXPECT_EQ(static_cast<DWORD>(SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP))),
              WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), WS_POPUP);

    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(UpdateWindow(window)); // shown for the first time: paints
    EXPECT_TRUE(UpdateWindow(window)); // this procedure never calls BeginPaint, so it is still invalid
    EXPECT_EQ(messages(), (std::vector<UINT>{WM_SHOWWINDOW, WM_PAINT, WM_PAINT}));
    PAINTSTRUCT paint{};
    EXPECT_NE(BeginPaint(window, &paint), nullptr);
    EXPECT_TRUE(EndPaint(window, &paint));
    seen.clear();
    UpdateWindow(window);
    EXPECT_TRUE(seen.empty());

    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(messages(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(DestroyWindow(window));
}

} // namespace
