#pragma once
// Storage of the immediate context's records: a ring of slots kept across clears, so that recording a
// frame reuses the slots (and whatever each slot's vectors hold) of the frames before it.

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

namespace Platform::D3D11 {

// The newest records, oldest first, at most `limit` of them: past it the oldest slot is reused.
template <class T> class RecordRing {
public:
    // The slots are reserved whole (untouched until used), so a record stays where it is until its slot
    // is reused.
    explicit RecordRing(std::size_t limit) : _limit(limit) { _slots.reserve(limit); }

    template <bool Const> class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;
        using Ring = std::conditional_t<Const, const RecordRing, RecordRing>;

        Iterator() = default;
        Iterator(Ring* ring, std::size_t at) : _ring(ring), _at(at) {}
        reference operator*() const { return (*_ring)[_at]; }
        pointer operator->() const { return &(*_ring)[_at]; }
        reference operator[](difference_type n) const { return (*_ring)[_at + n]; }
        Iterator& operator++() { return ++_at, *this; }
        Iterator operator++(int) { return Iterator(_ring, _at++); }
        Iterator& operator--() { return --_at, *this; }
        Iterator operator--(int) { return Iterator(_ring, _at--); }
        Iterator& operator+=(difference_type n) { return _at += n, *this; }
        Iterator& operator-=(difference_type n) { return _at -= n, *this; }
        friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
        friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
        friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a._at) - static_cast<difference_type>(b._at);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a._at == b._at; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a._at <=> b._at; }

    private:
        Ring* _ring = nullptr;
        std::size_t _at = 0;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    const T& operator[](std::size_t i) const { return _slots[(_first + i) % _slots.size()]; }
    T& operator[](std::size_t i) { return _slots[(_first + i) % _slots.size()]; }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[_size - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, _size); }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, _size); }

    // The slot for a new newest record, still holding whatever it held before (an empty record, a
    // record cleared earlier or, when full, the oldest record): the caller overwrites every field.
    T& push() {
        if (_size < _slots.size()) {
            ++_size;
            return (*this)[_size - 1];
        }
        if (_slots.size() < _limit) {
            ++_size;
            return _slots.emplace_back();
        }
        T& oldest = _slots[_first];
        _first = (_first + 1) % _slots.size();
        return oldest;
    }

    // Forgets every record; the slots stay for the next ones.
    void clear() {
        _first = 0;
        _size = 0;
    }

private:
    std::size_t _limit;
    std::vector<T> _slots;
    std::size_t _first = 0;
    std::size_t _size = 0;
};

// Byte blocks the records copy buffers into, or that buffers are rewritten into while a record still
// shares their old block. A block comes back when its last record lets it go; blocks are sorted by
// capacity (powers of two), so a block of one size serves the next request of that size.
class BytesPool {
public:
    using Block = std::shared_ptr<std::vector<std::uint8_t>>;

    // A block of `size` bytes nobody else holds; its contents are whatever it held last.
    Block take(std::size_t size) {
        const unsigned bucket = bucketOf(size);
        std::vector<Block>& free = _free[bucket];
        Block block;
        if (!free.empty()) {
            block = std::move(free.back());
            free.pop_back();
            _pooledBytes -= block->capacity();
        } else {
            block = std::make_shared<std::vector<std::uint8_t>>();
            block->reserve(std::size_t{1} << bucket);
        }
        block->resize(size);
        return block;
    }

    // Lets `held` go; its block is kept for reuse when nothing else holds it.
    void giveBack(std::shared_ptr<const std::vector<std::uint8_t>>& held) {
        const std::size_t capacity = held != nullptr ? held->capacity() : 0;
        if (held.use_count() == 1 && capacity >= kSmallest && _pooledBytes + capacity <= kMaxPooledBytes) {
            // The bucket whose every request the block can hold.
            const auto bucket = static_cast<unsigned>(std::bit_width(capacity) - 1);
            _pooledBytes += capacity;
            _free[bucket].push_back(std::const_pointer_cast<std::vector<std::uint8_t>>(std::move(held)));
        }
        held.reset();
    }

private:
    // Enough for a busy frame's blocks; what a rare larger frame used beyond it is freed.
    static constexpr std::size_t kMaxPooledBytes = std::size_t{256} << 20;
    static constexpr std::size_t kSmallest = 64;

    static unsigned bucketOf(std::size_t size) {
        return static_cast<unsigned>(std::bit_width(std::max(size, kSmallest) - 1));
    }

    std::array<std::vector<Block>, 64> _free;
    std::size_t _pooledBytes = 0;
};

} // namespace Platform::D3D11
