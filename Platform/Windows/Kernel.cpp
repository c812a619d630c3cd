#include "Platform/Windows/Kernel.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/Windows/Testing.h"

namespace {

std::mutex hooksMutex;
std::function<std::int64_t()> counterSource;
std::function<void(DWORD)> sleepHook;
std::function<void(std::int64_t)> waitHook;
std::atomic<int> timerPeriods{0};
thread_local std::string threadName;

std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "en_US.UTF-8" -> "en-US"; the C locale and an unset LANG mean English (United States).
std::string localeNameFromLang() {
    const char* lang = std::getenv("LANG");
    std::string name = lang ? lang : "";
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return "en-US";
    for (char& c : name)
        if (c == '_')
            c = '-';
    return name;
}

} // namespace

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    std::string cwd;
    for (std::size_t size = 256;; size *= 2) {
        cwd.resize(size);
        if (getcwd(cwd.data(), size))
            break;
        if (errno != ERANGE)
            return 0;
    }
    cwd.resize(std::strlen(cwd.c_str()));
    if (!buffer || bufferLength <= cwd.size())
        return static_cast<DWORD>(cwd.size() + 1);
    std::memcpy(buffer, cwd.c_str(), cwd.size() + 1);
    return static_cast<DWORD>(cwd.size());
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    if (!path)
        return FALSE;
    std::string native = path;
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return chdir(native.c_str()) == 0 ? TRUE : FALSE;
}

int GetUserDefaultLocaleName(LPWSTR localeName, int length) {
    const std::string name = localeNameFromLang();
    if (!localeName || length <= 0 || static_cast<std::size_t>(length) <= name.size())
        return 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        localeName[i] = static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
    localeName[name.size()] = L'\0';
    return static_cast<int>(name.size() + 1);
}

errno_t wcstombs_s(std::size_t* converted, char* dest, std::size_t destSize, const wchar_t* src,
                   std::size_t count) {
    if (converted)
        *converted = 0;
    if (!src || (!dest && destSize != 0))
        return EINVAL;
    if (dest && destSize)
        dest[0] = '\0';
    std::mbstate_t state{};
    std::string out;
    char bytes[MB_LEN_MAX];
    for (std::size_t i = 0; src[i] != L'\0'; ++i) {
        const std::size_t n = std::wcrtomb(bytes, src[i], &state);
        if (n == static_cast<std::size_t>(-1))
            return EILSEQ;
        out.append(bytes, n);
    }
    const bool truncate = count == _TRUNCATE;
    if (!truncate && out.size() > count)
        out.resize(count);
    if (!dest) {
        if (converted)
            *converted = out.size() + 1;
        return 0;
    }
    errno_t result = 0;
    if (out.size() + 1 > destSize) {
        if (!truncate)
            return ERANGE;
        out.resize(destSize - 1);
        result = STRUNCATE;
    }
    std::memcpy(dest, out.c_str(), out.size() + 1);
    if (converted)
        *converted = out.size() + 1;
    return result;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count)
        return FALSE;
    std::function<std::int64_t()> source;
    {
        std::lock_guard lock(hooksMutex);
        source = counterSource;
    }
    count->QuadPart = source ? source() : steadyNanoseconds();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 1'000'000'000;
    return TRUE;
}

DWORD GetTickCount() {
    return static_cast<DWORD>(steadyNanoseconds() / 1'000'000);
}

void Sleep(DWORD milliseconds) {
    std::function<void(DWORD)> hook;
    {
        std::lock_guard lock(hooksMutex);
        hook = sleepHook;
    }
    if (hook)
        return hook(milliseconds);
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

MMRESULT timeBeginPeriod(UINT period) {
    if (period == 0)
        return TIMERR_NOCANDO;
    timerPeriods.fetch_add(1, std::memory_order_relaxed);
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
    if (period == 0)
        return TIMERR_NOCANDO;
    int active = timerPeriods.load(std::memory_order_relaxed);
    while (active > 0 && !timerPeriods.compare_exchange_weak(active, active - 1, std::memory_order_relaxed)) {
    }
    return active > 0 ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(syscall(SYS_gettid));
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // The program is the only module; its handle just has to be stable and non-null.
    static char programModule;
    return moduleName ? nullptr : reinterpret_cast<HMODULE>(&programModule);
}

void OutputDebugStringA(LPCSTR text) {
    if (!text)
        return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

namespace Platform::Windows {

void setCurrentThreadName(const char* name) {
    threadName = name ? name : "";
    char shortName[16] = {};
    std::strncpy(shortName, threadName.c_str(), sizeof shortName - 1);
    pthread_setname_np(pthread_self(), shortName);
}

std::string currentThreadName() {
    return threadName;
}

void waitForPerformanceCounter(std::int64_t count) {
    std::function<void(std::int64_t)> hook;
    bool replaced = false;
    {
        std::lock_guard lock(hooksMutex);
        hook = waitHook;
        replaced = static_cast<bool>(counterSource);
    }
    if (hook) {
        return hook(count);
    }
    if (replaced || count <= 0) {
        return;
    }
    // The counter is steady_clock, which is CLOCK_MONOTONIC here: an absolute sleep wakes on the
    // count itself, not a rounded millisecond later.
    timespec until{};
    until.tv_sec = static_cast<decltype(until.tv_sec)>(count / 1'000'000'000);
    until.tv_nsec = static_cast<decltype(until.tv_nsec)>(count % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

namespace Testing {

void setPerformanceCounterSource(std::function<std::int64_t()> source) {
    std::lock_guard lock(hooksMutex);
    counterSource = std::move(source);
}

void setSleepHook(std::function<void(DWORD)> sleeper) {
    std::lock_guard lock(hooksMutex);
    sleepHook = std::move(sleeper);
}

void setWaitHook(std::function<void(std::int64_t)> waiter) {
    std::lock_guard lock(hooksMutex);
    waitHook = std::move(waiter);
}

int activeTimerPeriods() {
    return timerPeriods.load(std::memory_order_relaxed);
}

void resetKernel() {
    setPerformanceCounterSource(nullptr);
    setSleepHook(nullptr);
    setWaitHook(nullptr);
    timerPeriods.store(0, std::memory_order_relaxed);
}

} // namespace Testing
} // namespace Platform::Windows
