#include "Platform/Windows/User.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Windows/Kernel.h"
#include "Platform/Windows/Testing.h"
#include "Platform/Windows/WindowMetrics.h"

namespace {

using Platform::Windows::WindowRecord;
using Platform::Windows::Testing::MessageBoxCall;

struct WindowClass {
    WNDCLASSEXA info{};
    std::string name;
};

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// Handles are small numbers dressed as pointers; records live in the registry.
struct UserState {
    std::recursive_mutex mutex;
    std::map<std::string, WindowClass> classes; // by lower-case name
    std::unordered_map<HWND, WindowRecord> windows;
    std::vector<HWND> creationOrder;
    std::uintptr_t nextHandle = 0x10010;
    std::deque<MSG> queue;
    std::function<int(const MessageBoxCall&)> boxPolicy;
    std::vector<MessageBoxCall> boxCalls;
    std::int64_t frames = 0;
    std::int64_t maxFrames = 0;
    bool maxFramesKnown = false;
    bool frameClosePosted = false;
    bool signalClosePosted = false;
};

UserState& state() {
    static UserState s;
    return s;
}

volatile std::sig_atomic_t closeSignal = 0;

void onCloseSignal(int) {
    closeSignal = 1;
}

void installSignalHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::signal(SIGINT, onCloseSignal);
        std::signal(SIGTERM, onCloseSignal);
    });
}

DWORD nowMilliseconds() {
    return GetTickCount();
}

// First top-level window still alive: the one a headless close is aimed at.
HWND mainWindow(UserState& s) {
    for (HWND w : s.creationOrder) {
        auto it = s.windows.find(w);
        if (it != s.windows.end() && !it->second.parent)
            return w;
    }
    return nullptr;
}

void postLocked(UserState& s, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    s.queue.push_back(MSG{window, message, wParam, lParam, nowMilliseconds(), POINT{0, 0}});
}

void checkHeadlessClose(UserState& s, HWND filterWindow, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!s.maxFramesKnown) {
        s.maxFramesKnown = true;
        if (const char* env = std::getenv("SABRELUNE_MAX_FRAMES"))
            s.maxFrames = std::atoll(env);
    }
    const bool framePump = !filterWindow && (removeMsg & PM_REMOVE) && filterMin == 0x103 && filterMax == 0;
    if (framePump)
        ++s.frames;
    const HWND target = mainWindow(s);
    if (!target)
        return;
    if (s.maxFrames > 0 && s.frames >= s.maxFrames && !s.frameClosePosted) {
        s.frameClosePosted = true;
        // The run ends by its limit, not by the game: say so, once.
        std::printf("Frame limit of %lld frames reached: closing the window.\n",
                    static_cast<long long>(s.maxFrames));
        std::fflush(stdout);
        postLocked(s, target, WM_CLOSE, 0, 0);
    }
    if (closeSignal && !s.signalClosePosted) {
        s.signalClosePosted = true;
        postLocked(s, target, WM_CLOSE, 0, 0);
    }
}

bool inRange(UINT message, UINT filterMin, UINT filterMax) {
    if (filterMin == 0 && filterMax == 0)
        return true;
    if (filterMin <= filterMax)
        return message >= filterMin && message <= filterMax;
    return message >= filterMin || message <= filterMax;
}

bool forWindow(const MSG& msg, HWND filterWindow) {
    if (!filterWindow)
        return true;
    if (filterWindow == reinterpret_cast<HWND>(std::intptr_t{-1}))
        return msg.hwnd == nullptr;
    return msg.hwnd == filterWindow;
}

WNDPROC procedureOf(HWND window) {
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(window);
    return it == s.windows.end() ? nullptr : it->second.procedure;
}

} // namespace

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA) || !windowClass->lpszClassName ||
        !windowClass->lpfnWndProc)
        return 0;
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    const std::string key = lowered(windowClass->lpszClassName);
    if (s.classes.count(key))
        return 0;
    WindowClass& entry = s.classes[key];
    entry.info = *windowClass;
    entry.name = windowClass->lpszClassName;
    entry.info.lpszClassName = entry.name.c_str();
    entry.info.lpszMenuName = nullptr;
    return static_cast<ATOM>(0xC000 + s.classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    if (!className)
        return FALSE;
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    return s.classes.erase(lowered(className)) ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (!className)
        return nullptr;
    UserState& s = state();
    HWND window = nullptr;
    CREATESTRUCTA create{};
    {
        std::lock_guard lock(s.mutex);
        auto cls = s.classes.find(lowered(className));
        if (cls == s.classes.end())
            return nullptr;
        if (parent && !s.windows.count(parent))
            return nullptr;
        window = reinterpret_cast<HWND>(s.nextHandle);
        s.nextHandle += 0x10;
        WindowRecord record;
        record.className = cls->second.name;
        record.title = windowName ? windowName : "";
        record.style = style;
        record.exStyle = exStyle;
        record.x = x;
        record.y = y;
        record.width = width;
        record.height = height;
        record.instance = instance;
        record.procedure = cls->second.info.lpfnWndProc;
        record.parent = parent;
        record.menu = menu;
        record.icon = cls->second.info.hIcon;
        record.cursor = cls->second.info.hCursor;
        record.visible = (style & WS_VISIBLE) != 0;
        s.windows.emplace(window, std::move(record));
        s.creationOrder.push_back(window);
        create = CREATESTRUCTA{
            param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
            windowName, className, exStyle};
    }
    installSignalHandlers();
    if (SendMessageA(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        Platform::Windows::forgetWindow(window);
        return nullptr;
    }
    return window;
}

BOOL IsWindow(HWND window) {
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    return s.windows.count(window) ? TRUE : FALSE;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    if (window && !s.windows.count(window))
        return FALSE;
    postLocked(s, window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    postLocked(s, nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!msg)
        return FALSE;
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    checkHeadlessClose(s, window, filterMin, filterMax, removeMsg);
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        if (!forWindow(*it, window) || !inRange(it->message, filterMin, filterMax))
            continue;
        *msg = *it;
        if (removeMsg & PM_REMOVE)
            s.queue.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    // Character messages come from the keyboard stand-in, not from key messages.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd)
        return 0;
    const WNDPROC procedure = procedureOf(msg->hwnd);
    return procedure ? procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC procedure = procedureOf(window);
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    // Closing is the only default with an effect headless: no frame, menu or painting exists.
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    }
    return 0;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    LONG_PTR value = 0;
    Platform::Windows::withWindow(window, [&](WindowRecord& r) {
        switch (index) {
        case GWL_STYLE:
            value = static_cast<LONG_PTR>(r.style);
            break;
        case GWL_EXSTYLE:
            value = static_cast<LONG_PTR>(r.exStyle);
            break;
        case GWLP_HINSTANCE:
            value = reinterpret_cast<LONG_PTR>(r.instance);
            break;
        case GWLP_WNDPROC:
            value = reinterpret_cast<LONG_PTR>(r.procedure);
            break;
        case GWLP_USERDATA:
            value = r.userData;
            break;
        default:
            break;
        }
    });
    return value;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    static char arrow;
    return name == IDC_ARROW ? reinterpret_cast<HCURSOR>(&arrow) : nullptr;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    // The program's icon resource exists as long as the module does.
    static char icon;
    return instance && name ? reinterpret_cast<HICON>(&icon) : nullptr;
}

int MessageBoxW(HWND window, LPCWSTR text, LPCWSTR caption, UINT type) {
    MessageBoxCall call{window, text ? text : L"", caption ? caption : L"", type};
    std::function<int(const MessageBoxCall&)> policy;
    {
        UserState& s = state();
        std::lock_guard lock(s.mutex);
        s.boxCalls.push_back(call);
        policy = s.boxPolicy;
    }
    if (policy)
        return policy(call);
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

namespace Platform::Windows {

void forgetWindow(HWND window) {
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    s.windows.erase(window);
    std::erase(s.creationOrder, window);
    std::erase_if(s.queue, [window](const MSG& m) { return m.hwnd == window; });
}

namespace detail {
bool withWindowImpl(HWND window, void (*thunk)(void*, WindowRecord&), void* context) {
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(window);
    if (it == s.windows.end())
        return false;
    thunk(context, it->second);
    return true;
}
} // namespace detail

namespace Testing {

void setMessageBoxPolicy(std::function<int(const MessageBoxCall&)> policy) {
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    s.boxPolicy = std::move(policy);
}

std::vector<MessageBoxCall> messageBoxCalls() {
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    return s.boxCalls;
}

void setMaxFrames(std::int64_t frames) {
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    s.maxFrames = frames;
    s.maxFramesKnown = true;
    s.frameClosePosted = false;
}

std::int64_t framesCounted() {
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    return s.frames;
}

void simulateCloseSignal() {
    onCloseSignal(SIGINT);
}

std::size_t pendingMessageCount() {
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    return s.queue.size();
}

void resetUser() {
    UserState& s = state();
    std::lock_guard lock(s.mutex);
    s.classes.clear();
    s.windows.clear();
    s.creationOrder.clear();
    s.queue.clear();
    s.boxPolicy = nullptr;
    s.boxCalls.clear();
    s.frames = 0;
    s.maxFrames = 0;
    s.maxFramesKnown = false;
    s.frameClosePosted = false;
    s.signalClosePosted = false;
    closeSignal = 0;
}

} // namespace Testing
} // namespace Platform::Windows
