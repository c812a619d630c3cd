#pragma once

#include <cstddef>
#include <stdexcept>

namespace Xellib {

// Checked access to a fixed-size table: an index outside it raises the standard out-of-range error
// "invalid array<T, N> subscript", which callers do not catch.
template <typename Table> auto& checkedAt(Table& table, std::size_t index) {
    if (index >= std::size(table)) {
        throw std::out_of_range("invalid array<T, N> subscript");
    }
    return table[index];
}

} // namespace Xellib
