#pragma once
// Kernel calls of the headless Windows stand-in.

#ifdef _WIN32
// The real interface; what follows stands in for it elsewhere.
#include <windows.h>
// timeBeginPeriod and timeEndPeriod, which need the types above.
#include <mmsystem.h>
#else

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Windows/WinTypes.h"

using errno_t = int;
constexpr std::size_t _TRUNCATE = static_cast<std::size_t>(-1);
constexpr errno_t STRUNCATE = 80;

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);

// Writes the locale as "ll-CC" from LANG; returns the characters written with the terminator, 0 when too
// small.
int GetUserDefaultLocaleName(LPWSTR localeName, int length);

// Wide to narrow conversion of the C runtime: at most count bytes; a too small buffer is ERANGE unless
// count is _TRUNCATE (then the text is cut and STRUNCATE answered).
errno_t wcstombs_s(std::size_t* converted, char* dest, std::size_t destSize, const wchar_t* src,
                   std::size_t count);

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
DWORD GetTickCount();

void Sleep(DWORD milliseconds);
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

DWORD GetCurrentThreadId();
HMODULE GetModuleHandleA(LPCSTR moduleName);

void OutputDebugStringA(LPCSTR text);

namespace Platform::Windows {

// Names the calling thread; the OS keeps only 15 characters, so the full name is kept here too.
void setCurrentThreadName(const char* name);
// Full name given to the calling thread, empty when never named.
std::string currentThreadName();
// Blocks until QueryPerformanceCounter reaches the given count; returns at once when it already has.
// On a replaced counter only the test's wait hook can move time, so without one nothing waits.
void waitForPerformanceCounter(std::int64_t count);

} // namespace Platform::Windows

#endif // _WIN32
