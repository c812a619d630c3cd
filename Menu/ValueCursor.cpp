/*
 * Moves a menu value by steps and keeps it within its bounds. StepUp and StepDown go through
 * StepBy, which forms a candidate, lets Adjust clamp or wrap it, and reports to onChange only a
 * value that differs.
 */
#include "Menu/ValueCursor.h"

#include "Xellib/Source/System/Assert.h"

#include <array>
#include <limits>

namespace {

using BoundFunction = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t);

void ignoreChange(std::int32_t, void*) {}

// Indexed by bound mode: 0 clamps, 1 wraps.
const std::array<BoundFunction, 2>& boundFunctions() {
    static const std::array<BoundFunction, 2> kTable = {&ClampValue, &WrapValue};
    return kTable;
}

// value + delta without overflow: a sum beyond the int range stays beyond the bounds on its side.
std::int32_t candidateOf(std::int32_t value, std::int32_t delta) {
    // With bounds 0 to 2, value 2 plus 2147483647 is held at the int maximum and wraps to 0; a
    // plain 32-bit addition would overflow.
    const std::int64_t sum = static_cast<std::int64_t>(value) + delta;
    if (sum > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (sum < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(sum);
}

} // namespace

std::int32_t ClampValue(std::int32_t candidate, std::int32_t lower, std::int32_t upper) {
    if (lower >= upper || candidate < lower) {
        return lower;
    }
    return candidate > upper ? upper : candidate;
}

std::int32_t WrapValue(std::int32_t candidate, std::int32_t lower, std::int32_t upper) {
    if (lower >= upper) {
        return lower;
    }
    // With bounds 0 to 2, both 3 and 5 give 0, and -1 gives 2.
    if (candidate < lower) {
        return upper;
    }
    return candidate > upper ? lower : candidate;
}

CValueCursor::CValueCursor() : onChange(&ignoreChange) {}

std::int32_t CValueCursor::Adjust(std::int32_t candidate, std::int32_t mode) const {
    XEL_ASSERT(mode == kClamp || mode == kWrap, "a cursor clamps or wraps");
    if (lowerBound == upperBound) {
        return lowerBound;
    }
    return boundFunctions()[mode == kClamp ? 0 : 1](candidate, lowerBound, upperBound);
}

std::int32_t CValueCursor::StepUp() {
    const std::int32_t before = value;
    StepBy(1);
    return before;
}

CValueCursor& CValueCursor::StepDown() {
    return StepBy(-1);
}

CValueCursor& CValueCursor::StepBy(std::int32_t delta) {
    const std::int32_t next = Adjust(candidateOf(value, delta), boundMode);
    // A value assigned outside the bounds is brought back by any step, even one of 0, and that
    // counts as a change.
    if (next != value) {
        // Stored before the call, so a callback that reads the cursor sees the new value.
        value = next;
        onChange(value, owner);
    }
    return *this;
}

void CValueCursor::ReleaseCallback() {
    onChange = &ignoreChange;
    owner = nullptr;
}
