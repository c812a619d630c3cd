#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstdint>

// Least form: the order record with its defaults and SetAction; posting, selection and playing come
// with the character's action manager.
class CActionOrder {
public:
    struct Slot {
        CStringHash action;
        void* playParameter = nullptr;
    };

    // Slot 0 or 1; another index throws "invalid array<T, N> subscript".
    void SetAction(std::uint32_t slot, const CStringHash& action);

    std::array<Slot, 2> slots{};
    CHashWrap startEvent;
    CHashWrap offEvent;
    CHashWrap preSwitchEvent;
    CHashWrap motionFinishedEvent;
    std::int32_t priority = 33;
    std::int32_t runningPriority = 0;
    bool resolveThroughSelecter = true;
    bool keep = false;
    bool noEnd = false;
    bool selectNow = false;
};

using ActionOrder = CActionOrder;
