#include "Xellib/Source/System/Hardware.h"

#include <atomic>
#include <mutex>

#include "Platform/Windows/User.h"
#include "Platform/Windows/WindowMetrics.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/Input/DirectInput.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/SwapChainVideo.h"

namespace Xellib {

namespace {

struct CloseBox {
    std::mutex mutex;
    std::u16string text;
    std::u16string caption;
    std::function<void()> onShow;
    std::function<void()> onCancel;
};

std::atomic<bool> g_quitRequested{false};
std::atomic<bool> g_closesConfirmed{false};

CloseBox& closeBox() {
    return Singleton<CloseBox>::instance();
}

std::wstring widen(const std::u16string& text) {
    // The close-box texts are UTF-16: the wide type takes them as they are where it is 16 bits wide;
    // a 32-bit one gets each surrogate pair joined.
    if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
        return std::wstring(text.begin(), text.end());
    }
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

bool isForwardedMouseMessage(UINT message) {
    return (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK) ||
           (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL);
}

const SingletonResetRegistration g_resetHardware(&Hardware::resetForTesting);

} // namespace

Hardware::Hardware() : _swapChain(std::make_unique<SwapChainVideo>()) {}

Hardware::~Hardware() {
    if (getCurrentSwapChain() == _swapChain.get()) {
        setCurrentSwapChain(nullptr);
    }
}

Hardware* Hardware::getInstance() {
    return &Singleton<Hardware>::instance();
}

const char* Hardware::getClassName() const {
    return "Hardware";
}

void Hardware::setWindowMode(std::int32_t mode) {
    Dx11Window* window = Dx11Window::getInstance();
    _swapChain->requestResize();
    window->setMode(mode);
    if (mode == 2) {
        window->setClientSize(window->getMonitorWidth(), window->getMonitorHeight());
    } else {
        window->setClientSize(window->getRequestedWidth(), window->getRequestedHeight());
    }
    _swapChain->setWindowSize(window->getClientWidth(), window->getClientHeight());
}

void Hardware::gainFocus() {
    if (_swapChain->isDemoted()) {
        Dx11Window* window = Dx11Window::getInstance();
        _swapChain->requestResize();
        window->setMode(2);
        window->setClientSize(window->getMonitorWidth(), window->getMonitorHeight());
        _swapChain->setWindowSize(window->getMonitorWidth(), window->getMonitorHeight());
        _swapChain->setDemoted(false);
    }
    _swapChain->setFocus(true);
}

void Hardware::loseFocus() {
    Dx11Window* window = Dx11Window::getInstance();
    if (window->getMode() == 2) {
        _swapChain->requestResize();
        window->setMode(1);
        window->setClientSize(window->getRequestedWidth(), window->getRequestedHeight());
        _swapChain->setWindowSize(window->getRequestedWidth(), window->getRequestedHeight());
        _swapChain->setDemoted(true);
    }
    _swapChain->setFocus(false);
}

Hardware::Size Hardware::getWindowSize() const {
    return Size{_swapChain->getWindowWidth(), _swapChain->getWindowHeight()};
}

void Hardware::setCloseConfirmation(std::u16string text, std::u16string caption) {
    CloseBox& box = closeBox();
    std::lock_guard lock(box.mutex);
    box.text = std::move(text);
    box.caption = std::move(caption);
}

void Hardware::setCloseCallbacks(std::function<void()> onShow, std::function<void()> onCancel) {
    CloseBox& box = closeBox();
    std::lock_guard lock(box.mutex);
    box.onShow = std::move(onShow);
    box.onCancel = std::move(onCancel);
}

void Hardware::setResizeCallbacks(std::function<void()> before, std::function<void()> after) {
    _swapChain->setResizeCallbacks(std::move(before), std::move(after));
}

bool Hardware::isQuitRequested() {
    return g_quitRequested.load(std::memory_order_relaxed);
}

void Hardware::resetForTesting() {
    Singleton<Hardware>::resetForTesting();
    Singleton<CloseBox>::resetForTesting();
    g_quitRequested.store(false, std::memory_order_relaxed);
    g_closesConfirmed.store(false, std::memory_order_relaxed);
}

void Hardware::confirmClosesFromNowOn() {
    g_closesConfirmed.store(true, std::memory_order_relaxed);
}

std::intptr_t Hardware::windowProcedure(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                        std::intptr_t lParam) {
    WmMouse* mouse = WmMouse::getInstance();
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            getInstance()->loseFocus();
            // The program never hides the cursor, so it needs no ShowCursor here.
            mouse->deactivate();
        } else if (LOWORD(wParam) == WA_CLICKACTIVE) {
            getInstance()->gainFocus();
            mouse->activate();
        }
        break;
    case WM_SETFOCUS:
    case WM_SETCURSOR:
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        break;
    }
    case WM_CLOSE: {
        std::function<void()> onShow;
        std::function<void()> onCancel;
        std::wstring text;
        std::wstring caption;
        {
            CloseBox& box = closeBox();
            std::lock_guard lock(box.mutex);
            onShow = box.onShow;
            onCancel = box.onCancel;
            text = widen(box.text);
            caption = widen(box.caption);
        }
        if (onShow) {
            onShow();
        }
        if (g_closesConfirmed.load(std::memory_order_relaxed) ||
            MessageBoxW(window, text.c_str(), caption.c_str(), MB_YESNO) == IDYES) {
            DestroyWindow(window);
            g_quitRequested.store(true, std::memory_order_relaxed);
            break;
        }
        if (onCancel) {
            onCancel();
        }
        return 0;
    }
    case WM_DEVICECHANGE: {
        DirectInput* directInput = DirectInput::getInstance();
        if (directInput->getInterface() != nullptr) {
            directInput->enumerateDevices(DirectInput::kEnumAttachedOnly);
        }
        break;
    }
    default:
        if ((message == WM_LBUTTONUP || message == WM_NCLBUTTONUP) && wParam == 0) {
            getInstance()->gainFocus();
            mouse->activate();
        }
        if (isForwardedMouseMessage(message)) {
            mouse->onMessage(message, wParam, lParam);
        }
        break;
    }
    mouse->updateClipRect(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace Xellib

void RequestWindowClose() {
    PostMessageA(Xellib::Dx11Window::getInstance()->getWindowHandle(), WM_CLOSE, 0, 0);
}
