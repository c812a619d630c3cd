#include "Menu/Quest/GridCursor.h"

#include "Menu/ValueCursor.h"

std::int32_t CGridCursor::Bound(const Axis& axis, std::int32_t value) {
    CValueCursor rules;
    rules.lowerBound = axis.lowerBound;
    rules.upperBound = axis.upperBound;
    return rules.Adjust(value, axis.boundMode);
}

void CGridCursor::Notify(std::int32_t oldColumn, std::int32_t oldRow) const {
    const bool columnChanged = column.value != oldColumn;
    const bool rowChanged = row.value != oldRow;
    if (!columnChanged && !rowChanged) {
        return;
    }
    onChange();
    if (columnChanged) {
        column.onChange(column.value);
    }
    if (rowChanged) {
        row.onChange(row.value);
    }
}
