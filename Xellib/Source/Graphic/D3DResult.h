#pragma once
// Every failed Direct3D call says so, one line on standard error with the call's name and its result,
// and the caller goes on with the result as before.

#include "Platform/D3D11/D3D11.h"

#include <cstdio>

namespace Xellib {

inline HRESULT checkD3D(HRESULT result, const char* call) {
    if (result < 0) {
        std::fprintf(stderr, "sabrelune: Direct3D: %s failed: 0x%08X\n", call, static_cast<unsigned>(result));
    }
    return result;
}

} // namespace Xellib
