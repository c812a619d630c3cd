#pragma once

#include <cstdint>
#include <functional>

// The two ways a cursor brings a candidate back into lower..upper: clamp limits it; wrap sends a
// candidate below the range to the upper end and one above it to the lower end, whatever the distance.
// A range whose lower bound lies above its upper bound gives the lower bound.
std::int32_t ClampValue(std::int32_t candidate, std::int32_t lower, std::int32_t upper);
std::int32_t WrapValue(std::int32_t candidate, std::int32_t lower, std::int32_t upper);

// The value behind a menu cursor: one int kept within its bounds, clamping or wrapping, that tells its
// owner of every change. Owners set the fields directly; a direct assignment of value calls nothing.
// Threads: Update thread.
class CValueCursor {
public:
    using ChangeCallback = std::function<void(std::int32_t value, void* owner)>;
    enum BoundMode : std::int32_t { kClamp = 0, kWrap = 1 };

    CValueCursor();
    ~CValueCursor() { ReleaseCallback(); }
    CValueCursor(const CValueCursor&) = default;
    CValueCursor& operator=(const CValueCursor&) = default;

    // The candidate under the bound mode and the current bounds; changes nothing.
    std::int32_t Adjust(std::int32_t candidate, std::int32_t mode) const;
    // Each step adjusts value + n under boundMode and calls onChange only when the value changed.
    // StepUp answers the value before the step.
    std::int32_t StepUp();
    CValueCursor& StepDown();
    CValueCursor& StepBy(std::int32_t delta);
    // Back to the do-nothing callback and no owner.
    void ReleaseCallback();

    std::int32_t value = 0;
    std::int32_t lowerBound = 0;
    std::int32_t upperBound = 0;
    std::int32_t boundMode = kWrap;
    // Never empty: owners replace the do-nothing callback with their own.
    ChangeCallback onChange;
    void* owner = nullptr;
};
