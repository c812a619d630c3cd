#pragma once

#include <cstdint>
#include <functional>

// A cursor over a grid: a column axis and a row axis, each a bounded value that clamps or wraps (the
// rules of CValueCursor), with a change function for the pair and one per axis. Owners set the values
// directly and then notify. Update thread.
class CGridCursor {
public:
    struct Axis {
        std::int32_t value = 0;
        std::int32_t lowerBound = 0;
        std::int32_t upperBound = 0;
        // 0 clamp, 1 wrap.
        std::int32_t boundMode = 1;
        std::function<void(std::int32_t value)> onChange = [](std::int32_t) {};
    };

    // The value brought into the axis's bounds by its mode.
    static std::int32_t Bound(const Axis& axis, std::int32_t value);
    // Nothing when neither axis moved from the old values; otherwise the pair's function, then the
    // column's when the column changed, then the row's when the row changed. An empty function throws
    // std::bad_function_call.
    void Notify(std::int32_t oldColumn, std::int32_t oldRow) const;

    Axis column;
    Axis row;
    std::function<void()> onChange = [] {};
};
