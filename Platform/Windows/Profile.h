#pragma once
// Ini profile calls over real files (paths go through Platform::Windows::toNativePath).

#include "Platform/Windows/WinTypes.h"

// Copies the value (or the default, trailing blanks removed) and answers the characters copied.
// Listing sections or keys (a null name) is not offered: the answer is empty.
DWORD GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultText, LPSTR returned, DWORD size,
                               LPCSTR fileName);
// A null keyName removes the section, a null value removes the key; creates file and section as needed.
BOOL WritePrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR value, LPCSTR fileName);
