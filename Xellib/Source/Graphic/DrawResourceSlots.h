#pragma once

#include <array>
#include <cstdint>

#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

// Eight fixed slots, each holding one device resource and the routine that releases it.
// Main thread only.
class DrawResourceSlots {
public:
    static constexpr int kSlotCount = 8;

    struct Slot {
        void (*release)(void* handle) = nullptr;
        void* handle = nullptr;
    };

    static DrawResourceSlots* getInstance();
    DrawResourceSlots(const DrawResourceSlots&) = delete;
    DrawResourceSlots& operator=(const DrawResourceSlots&) = delete;

    Slot& slot(int index) { return _slots.at(static_cast<std::size_t>(index)); }
    // Releases and clears every slot that holds a handle.
    void releaseAll();

private:
    friend class Xellib::Singleton<DrawResourceSlots>;
    DrawResourceSlots() = default;

    std::array<Slot, kSlotCount> _slots{};
};

} // namespace Xellib
