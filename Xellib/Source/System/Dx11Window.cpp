#include "Xellib/Source/System/Dx11Window.h"

#include <cstdlib>
#include <stdexcept>

#include "Platform/Windows/Kernel.h"
#include "Platform/Windows/User.h"
#include "Platform/Windows/WindowMetrics.h"

namespace Xellib {

namespace {

constexpr DWORD kWindowedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kPopupStyle = WS_POPUP | WS_VISIBLE;
constexpr WORD kIconResource = 101;
constexpr const char* kClassName = "Application";
constexpr const char* kTitle = "Sabrelune";

} // namespace

Dx11Window::Dx11Window() {
    resetBlock();
}

void Dx11Window::resetBlock() {
    Block& b = _block;
    b.instance = nullptr;
    b.window = nullptr;
    b.procedure = nullptr;
    b.style = kWindowedStyle;
    b.windowWidth = 1920;
    b.windowHeight = 1080;
    b.clientWidth = 1920;
    b.clientHeight = 1080;
    b.requestedWidth = 1920;
    b.requestedHeight = 1080;
    b.screenWidth = 0;
    b.screenHeight = 0;
    b.monitorWidth = 1920;
    b.monitorHeight = 1080;
    b.mode = 0;
}

Dx11Window::~Dx11Window() = default;

Dx11Window* Dx11Window::getInstance() {
    return &Singleton<Dx11Window>::instance();
}

const char* Dx11Window::getClassName() const {
    return "Dx11Window";
}

void Dx11Window::resetForTesting() {
    Singleton<Dx11Window>::resetForTesting();
}

void Dx11Window::setMode(std::int32_t mode) {
    _block.mode = mode;
    if (mode == 0) {
        _block.style = kWindowedStyle;
    } else if (mode == 1 || mode == 2) {
        _block.style = kPopupStyle;
    }
}

void Dx11Window::setClientSize(std::int32_t width, std::int32_t height) {
    _block.clientWidth = width;
    _block.clientHeight = height;
}

void Dx11Window::initPlacement(std::int32_t mode, std::int32_t width, std::int32_t height) {
    _block.requestedWidth = width;
    _block.requestedHeight = height;
    _block.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    _block.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    Rect monitor;
    if (getMonitorRect(monitor)) {
        _block.monitorWidth = monitor.right - monitor.left;
        _block.monitorHeight = monitor.bottom - monitor.top;
    }
    setMode(mode);
    if (mode == 2) {
        setClientSize(_block.monitorWidth, _block.monitorHeight);
    } else {
        setClientSize(width, height);
    }
    _block.windowWidth = _block.clientWidth;
    _block.windowHeight = _block.clientHeight;
}

bool Dx11Window::getMonitorRect(Rect& out) const {
    RECT window{0, 0, 0, 0};
    GetWindowRect(_block.window, &window);
    const POINT centre{(window.left + window.right) / 2, (window.top + window.bottom) / 2};
    HMONITOR monitor = MonitorFromPoint(centre, MONITOR_DEFAULTTOPRIMARY);
    if (monitor == nullptr) {
        return false;
    }
    MONITORINFO info{};
    info.cbSize = sizeof(MONITORINFO);
    if (!GetMonitorInfoA(monitor, &info)) {
        return false;
    }
    out = Rect{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
    return true;
}

void Dx11Window::create() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = _block.procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kClassName;
    // Without the class there can be no window, and nothing later could draw or close it.
    if (RegisterClassExA(&windowClass) == 0) {
        throw std::runtime_error("The window class \"Application\" could not be registered; the game cannot "
                                 "open its window.");
    }

    RECT rect{0, 0, _block.windowWidth, _block.windowHeight};
    AdjustWindowRect(&rect, _block.style, FALSE);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    HWND window = CreateWindowExA(0, kClassName, kTitle, _block.style, (_block.screenWidth - width) / 2,
                                  (_block.screenHeight - height) / 2, width, height, nullptr, nullptr,
                                  instance, nullptr);
    if (window == nullptr) {
        throw std::runtime_error("The game window could not be created.");
    }
    _block.instance = instance;
    _block.window = window;
}

void Dx11Window::apply() {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = _block.screenWidth;
    std::int32_t height = _block.screenHeight;
    // One consistent view of what a mode change on the Update thread may be writing.
    const std::int32_t mode = _block.mode;
    const DWORD style = _block.style;
    const std::int32_t clientWidth = _block.clientWidth;
    const std::int32_t clientHeight = _block.clientHeight;
    Rect monitor;
    if (getMonitorRect(monitor)) {
        const std::int32_t monitorWidth = std::abs(monitor.right - monitor.left);
        const std::int32_t monitorHeight = std::abs(monitor.bottom - monitor.top);
        if (mode == 0 || mode == 1) {
            RECT rect{0, 0, clientWidth, clientHeight};
            AdjustWindowRect(&rect, style, FALSE);
            _block.requestedWidth = clientWidth;
            _block.requestedHeight = clientHeight;
            width = rect.right - rect.left;
            height = rect.bottom - rect.top;
            x = monitor.left + monitorWidth / 2 - width / 2;
            y = monitor.top + monitorHeight / 2 - height / 2;
            x = x < 0 ? 0 : x;
            y = y < 0 ? 0 : y;
        } else if (mode == 2) {
            x = monitor.left;
            y = monitor.top;
            width = monitorWidth;
            height = monitorHeight;
        }
    }
    SetWindowLongA(_block.window, GWL_STYLE, static_cast<LONG>(style));
    SetWindowPos(_block.window, HWND_NOTOPMOST, x, y, width, height, 0);
    ShowWindow(_block.window, SW_SHOW);
    UpdateWindow(_block.window);
    _block.windowWidth = clientWidth;
    _block.windowHeight = clientHeight;
}

} // namespace Xellib
