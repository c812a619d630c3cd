#pragma once

#include <cstddef>

// A copy of a handler's callable kept beside its handle in the handler table, so a send calls it
// without reading the handle. Only a small callable that a call cannot change (trivially copyable,
// called as const) is copied: calling the copy is calling the callable.
struct CEventCallCopy {
    static constexpr std::size_t kSize = 24;

    bool (*invoke)(const void* callable, void* data) = nullptr; // null: call through the handle
    alignas(8) unsigned char callable[kSize];
};
