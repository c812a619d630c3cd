#pragma once

#include "Game/ScriptVariable.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace FlowTest {

// Declares each name in the store.
inline void declare(ScriptVariable& store, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        store.DeclareInt(name, 0);
    }
}

template <typename T> T read(ScriptVariable& store, const char* name) {
    T value;
    std::memcpy(&value, store.At(CHashWrap(name)), sizeof(T));
    return value;
}

template <typename T> void write(ScriptVariable& store, const char* name, T value) {
    std::memcpy(store.At(CHashWrap(name)), &value, sizeof(T));
}

} // namespace FlowTest
