#pragma once
// Ini profile calls over real files (paths go through Platform::Windows::toNativePath).

#ifdef _WIN32
// The real interface; what follows stands in for it elsewhere.
#include <windows.h>
#else

#include "Platform/Windows/WinTypes.h"

#include <vector>

// Copies the value (or the default, trailing blanks removed) and answers the characters copied.
// Listing sections or keys (a null name) is not offered: the answer is empty.
DWORD GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultText, LPSTR returned, DWORD size,
                               LPCSTR fileName);
// A null keyName removes the section, a null value removes the key; creates file and section as needed.
BOOL WritePrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR value, LPCSTR fileName);

namespace Platform::Windows {

// One WritePrivateProfileStringA call's texts.
struct ProfileWrite {
    const char* section = nullptr;
    const char* key = nullptr;
    const char* value = nullptr;
};

// The writes of as many WritePrivateProfileStringA calls, in order, put in the file in one replacement:
// a kill or a failure leaves the old file or the whole new one. False (the file as it was) for a refused
// path, a null section or a failed write.
bool writeProfileStrings(const char* fileName, const std::vector<ProfileWrite>& writes);

} // namespace Platform::Windows

#endif // _WIN32
