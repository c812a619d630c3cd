#pragma once

#include "Game/Context/ScriptVariable.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace FlowTest {

// A run-time region of 32-bit variables, all 0, declared into a store through a region blob.
class Variables {
public:
    void declare(ScriptVariable& store, std::initializer_list<const char*> names) {
        TestSupport::ScriptVariableBlobWriter blob;
        for (const char* name : names) {
            blob.i32(name, 0);
        }
        const auto bytes = blob.build();
        store.RegisterRegion(bytes.data(), static_cast<std::uint32_t>(bytes.size()), _region.data() + _used,
                             static_cast<std::uint32_t>(_region.size() - _used));
        _used += 4 * names.size();
    }

private:
    alignas(16) std::array<std::uint8_t, 0x800> _region{};
    std::size_t _used = 0;
};

template <typename T> T read(ScriptVariable& store, const char* name) {
    T value;
    std::memcpy(&value, store.At(CHashWrap(name)), sizeof(T));
    return value;
}

template <typename T> void write(ScriptVariable& store, const char* name, T value) {
    std::memcpy(store.At(CHashWrap(name)), &value, sizeof(T));
}

} // namespace FlowTest
