#pragma once

#include "Platform/Windows/WinTypes.h"
#include "Xellib/Source/Input/WmMouse.h"

namespace TestSupport {

// Feeds the framework mouse the messages the window procedure would, in client pixels; frame() runs
// the mouse's per-frame update as the update phase does.
struct MouseInput {
    static void message(UINT message, WPARAM wParam, int x, int y) {
        Xellib::WmMouse::getInstance()->onMessage(message, wParam,
                                                  MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    static void move(int x, int y) { message(WM_MOUSEMOVE, 0, x, y); }
    // Moves there first: buttons count only while the cursor was last seen over the client area.
    static void leftDown(int x, int y) {
        move(x, y);
        message(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    }
    static void leftUp(int x, int y) { message(WM_LBUTTONUP, 0, x, y); }
    // Wheel messages carry screen positions, which the mouse does not take.
    static void wheel(short delta) {
        Xellib::WmMouse::getInstance()->onMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
    }
    static void frame() { Xellib::WmMouse::getInstance()->update(); }
};

} // namespace TestSupport
