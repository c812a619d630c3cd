#pragma once

#include "Xellib/Source/System/BasicString.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace tsd {

template <std::size_t N> struct string_traits_with_fixed {};

// The storage a fixed-capacity string takes as its own; callers hand over a zeroed one.
template <std::size_t N> class fixed_allocator {
public:
    char storage[N] = {};
};

// Never touches the heap: at most N - 1 characters in the storage it carries.
template <std::size_t N> class basic_string<string_traits_with_fixed<N>, fixed_allocator<N>> {
    static_assert(N > 0);

public:
    basic_string(const char* text = nullptr, const fixed_allocator<N>& allocator = fixed_allocator<N>())
        : _allocator(allocator) {
        reserve(N - 1);
        *this = text;
    }

    basic_string(const basic_string& other) : _allocator(other._allocator) {
        reserve(N - 1);
        copyFrom(other);
    }

    basic_string& operator=(const basic_string& other) {
        if (this != &other) {
            copyFrom(other);
        }
        return *this;
    }

    // A longer text is cut to the capacity; writing it whole would run past the storage.
    basic_string& operator=(const char* text) {
        std::size_t length = text != nullptr ? std::strlen(text) : 0;
        length = std::min<std::size_t>(length, N - 1);
        if (_capacity < length + 1) {
            reserve(std::max<std::size_t>(length, std::min<std::size_t>(2 * _capacity, N)));
        }
        if (text != nullptr && text != _data) {
            std::memmove(_data, text, length);
        }
        _data[length] = '\0';
        _length = length;
        return *this;
    }

    void reserve(std::size_t n) {
        if (_data != nullptr) {
            return;
        }
        if (n + 1 > N) {
            throw std::length_error("reserve size is over than max_size().");
        }
        const std::size_t kept = std::min<std::size_t>(_length, n);
        if (kept > 0) {
            _allocator.storage[kept] = '\0';
        }
        _length = kept;
        _data = _allocator.storage;
        _capacity = N;
    }

    std::size_t size() const noexcept { return _length; }
    std::size_t capacity() const noexcept { return _capacity; }
    const char* c_str() const noexcept { return _data; }
    const char* data() const noexcept { return _data; }

private:
    void copyFrom(const basic_string& other) {
        if (other._length >= N) {
            throw std::length_error("This string object is fixed size. do not .");
        }
        std::memmove(_data, other._data, other._length + 1);
        _length = other._length;
    }

    fixed_allocator<N> _allocator;
    std::uint64_t _length = 0;
    std::uint64_t _capacity = 0;
    char* _data = nullptr;
};

template <std::size_t N> using fixed_string = basic_string<string_traits_with_fixed<N>, fixed_allocator<N>>;

} // namespace tsd
