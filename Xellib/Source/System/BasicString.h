/*
 * Declares a string of fixed 24-byte layout that switches between inline and heap storage. The low
 * bit of byte 0 selects the form, and the accessors branch on it, so both forms share the same
 * bytes. Each long string owns its buffer: copies duplicate the text, while moves may hand the
 * buffer over.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tsd {

struct string_traits_with_sso {};

// Declared without a body, so only the specialisation below can be instantiated.
template <typename Traits, typename Allocator = std::allocator<char>> class basic_string;

// 24 bytes. Short form: byte 0 = length * 2, text inline from byte 1 (22 characters + NUL).
// Long form: word 0 = length | 1, word 1 = capacity in bytes (terminator included), word 2 = heap text.
template <> class basic_string<string_traits_with_sso, std::allocator<char>> {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr std::size_t kInlineCapacity = 23;
    // reserve refuses this value and above, so a buffer holds at most 0xFFFFFFFF bytes, terminator
    // included.
    static constexpr std::size_t kMaxCapacity = 0xFFFFFFFFu;

    basic_string() noexcept = default;
    // With npos the length is measured by strlen; a null text gives an empty string.
    basic_string(const char* text, std::size_t count = npos);
    basic_string(const basic_string& other);
    basic_string(basic_string&& other) noexcept;
    ~basic_string();

    basic_string& operator=(const char* text);
    basic_string& operator=(const basic_string& other);
    basic_string& operator=(basic_string&& other) noexcept;

    std::size_t size() const noexcept;
    // Bytes the text may use, terminator included (23 while short).
    std::size_t capacity() const noexcept;
    bool isLong() const noexcept { return (_raw[0] & 1u) != 0; }
    const char* c_str() const noexcept { return data(); }
    const char* data() const noexcept;

    void reserve(std::size_t n);
    std::size_t find(const char* s, std::size_t pos, std::size_t count) const noexcept;
    basic_string& replace(std::size_t pos, std::size_t count, const char* s, std::size_t n);
    basic_string& append(const char* text);
    basic_string& append(const char* s, std::size_t n);

    bool operator==(const char* text) const noexcept;

private:
    char* mutableData() noexcept;
    std::uint64_t word(int index) const noexcept;
    void setWord(int index, std::uint64_t value) noexcept;
    char* heapPointer() const noexcept;
    void setLength(std::size_t length) noexcept;
    // Takes a length without terminator and may replace the buffer.
    void ensureCapacity(std::size_t length);
    void assign(const char* s, std::size_t n);
    void releaseHeap() noexcept;

    // All zero is a valid empty short string, which default construction and moved-from strings
    // rely on.
    alignas(8) unsigned char _raw[24] = {};
};

using string = basic_string<string_traits_with_sso>;

// Fails the build if the layout stops being three 8-byte words.
static_assert(sizeof(string) == 24);

} // namespace tsd
