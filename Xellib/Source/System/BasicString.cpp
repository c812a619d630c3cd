/*
 * Implements a string that holds up to 22 characters inline and longer text in a heap buffer it
 * owns. Assign, replace and append share one path: ensureCapacity may switch to the long form or
 * grow, mutableData then gives the current buffer, and setLength records the length in the form
 * now in use. Growth frees the old buffer, so pointers into the text must be fetched again after
 * it.
 */
#include "Xellib/Source/System/BasicString.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tsd {

namespace {

// Readers of a long string whose heap pointer is null see this text.
const char kEmptyText[1] = {'\0'};

// Compares addresses as integers, because ordering pointers to unrelated objects with < is
// unspecified.
bool pointsInto(const char* p, const char* begin, std::size_t bytes) noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    return address >= start && address < start + bytes;
}

} // namespace

using sso_string = basic_string<string_traits_with_sso, std::allocator<char>>;

sso_string::basic_string(const char* text, std::size_t count) {
    if (text == nullptr) {
        // _raw is already zeroed, which is the empty short form.
        return;
    }
    assign(text, count == npos ? std::strlen(text) : count);
}

sso_string::basic_string(const basic_string& other) {
    assign(other.data(), other.size());
}

sso_string::basic_string(basic_string&& other) noexcept {
    std::memcpy(_raw, other._raw, sizeof(_raw));
    // Zeroing the source makes it an empty short string, so just one of the two frees the heap
    // buffer.
    std::memset(other._raw, 0, sizeof(other._raw));
}

sso_string::~basic_string() {
    releaseHeap();
}

sso_string& sso_string::operator=(const char* text) {
    if (text == nullptr) {
        assign("", 0);
    } else {
        assign(text, std::strlen(text));
    }
    return *this;
}

// A long string stays long, also when the new text is short: assignment grows like every other store.
sso_string& sso_string::operator=(const basic_string& other) {
    if (this != &other) {
        assign(other.data(), other.size());
    }
    return *this;
}

// A heap buffer is taken over; a short text is copied so that a long string keeps its buffer.
sso_string& sso_string::operator=(basic_string&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    if (other.isLong()) {
        releaseHeap();
        std::memcpy(_raw, other._raw, sizeof(_raw));
    } else if (isLong()) {
        // A short text fits any long buffer (capacity 23 or more), so nothing is allocated.
        std::memcpy(mutableData(), other.data(), other.size() + 1);
        setLength(other.size());
    } else {
        std::memcpy(_raw, other._raw, sizeof(_raw));
    }
    std::memset(other._raw, 0, sizeof(other._raw));
    return *this;
}

std::uint64_t sso_string::word(int index) const noexcept {
    std::uint64_t value = 0;
    std::memcpy(&value, _raw + 8 * index, sizeof(value));
    return value;
}

void sso_string::setWord(int index, std::uint64_t value) noexcept {
    std::memcpy(_raw + 8 * index, &value, sizeof(value));
}

char* sso_string::heapPointer() const noexcept {
    return reinterpret_cast<char*>(word(2));
}

std::size_t sso_string::size() const noexcept {
    if (!isLong()) {
        return _raw[0] >> 1;
    }
    // The stored word lost the length's lowest bit; the character at the even part tells it back.
    const std::size_t even = word(0) & ~std::uint64_t{1};
    return data()[even] != '\0' ? even + 1 : even;
}

std::size_t sso_string::capacity() const noexcept {
    return isLong() ? word(1) : kInlineCapacity;
}

const char* sso_string::data() const noexcept {
    if (!isLong()) {
        return reinterpret_cast<const char*>(_raw + 1);
    }
    const char* heap = heapPointer();
    return heap != nullptr ? heap : kEmptyText;
}

char* sso_string::mutableData() noexcept {
    return isLong() ? heapPointer() : reinterpret_cast<char*>(_raw + 1);
}

void sso_string::setLength(std::size_t length) noexcept {
    if (isLong()) {
        // The low bit doubles as the long-form flag, which isLong reads from byte 0; this relies
        // on little-endian words.
        setWord(0, length | 1u);
    } else {
        _raw[0] = static_cast<unsigned char>(length * 2);
    }
}

void sso_string::releaseHeap() noexcept {
    if (isLong() && heapPointer() != nullptr) {
        // Word 1 is the exact count that was allocated, as deallocate requires. The words stay as
        // they are, so callers overwrite them or are being destroyed.
        std::allocator<char>().deallocate(heapPointer(), word(1));
    }
}

// Here n excludes the terminator, so the buffer gets n + 1 bytes. A short string stays inline for
// n up to 22. On a long string, an n below the current length cuts the text to n characters.
void sso_string::reserve(std::size_t n) {
    if (n >= kMaxCapacity) {
        throw std::length_error("reserve size is over than max_size().");
    }
    if (!isLong() && n + 1 <= kInlineCapacity) {
        return;
    }
    if (isLong() && word(1) == n + 1) {
        return;
    }
    const std::size_t kept = std::min(size(), n);
    char* buffer = std::allocator<char>().allocate(n + 1);
    // Copy before releaseHeap, since data() may still point into the old buffer.
    std::memcpy(buffer, data(), kept);
    buffer[kept] = '\0';
    releaseHeap();
    // Setting the low bit switches a short string to the long form.
    setWord(0, kept | 1u);
    setWord(1, n + 1);
    setWord(2, reinterpret_cast<std::uint64_t>(buffer));
}

void sso_string::ensureCapacity(std::size_t length) {
    const std::size_t current = capacity();
    if (current < length + 1) {
        // Doubling keeps repeated appends cheap: from capacity 23, a length of 23 reserves 46 and
        // gives capacity 47, while a length of 100 reserves exactly 100.
        reserve(std::max(length, std::min(2 * current, kMaxCapacity)));
    }
}

void sso_string::assign(const char* s, std::size_t n) {
    ensureCapacity(n);
    char* target = mutableData();
    // The source may be a tail of this very string. Such a tail already fits, so the buffer is not
    // replaced, and memmove copes with the overlap.
    std::memmove(target, s, n);
    target[n] = '\0';
    setLength(n);
}

// An empty or null pattern is never found, unlike in std::string, where an empty one matches.
std::size_t sso_string::find(const char* s, std::size_t pos, std::size_t count) const noexcept {
    const std::size_t length = size();
    if (count == 0 || s == nullptr || pos > length) {
        return npos;
    }
    const char* text = data();
    for (std::size_t i = pos; i + count <= length; ++i) {
        if (std::memcmp(text + i, s, count) == 0) {
            return i;
        }
    }
    return npos;
}

sso_string& sso_string::replace(std::size_t pos, std::size_t count, const char* s, std::size_t n) {
    const std::size_t length = size();
    // Callers stay inside the text; a range past it is cut to the text rather than written past it.
    pos = std::min(pos, length);
    count = std::min(count, length - pos);
    std::vector<char> copy;
    // Growth may free the source and moving the tail may overwrite it, so a piece of this string
    // is copied out first.
    if (n > 0 && pointsInto(s, data(), capacity())) {
        copy.assign(s, s + n);
        s = copy.data();
    }
    const std::size_t newLength = length + n - count;
    ensureCapacity(newLength);
    char* text = mutableData();
    if (count != n) {
        // Shifts the tail with its terminator. Replacing 2 characters at 1 in "abcdef" by "XYZ"
        // moves the 4 bytes of "def" and its NUL from 3 to 4, giving "aXYZdef".
        std::memmove(text + pos + n, text + pos + count, length - pos - count + 1);
    }
    if (n > 0 && text + pos != s) {
        std::memcpy(text + pos, s, n);
    }
    setLength(newLength);
    return *this;
}

sso_string& sso_string::append(const char* text) {
    return text == nullptr ? *this : append(text, std::strlen(text));
}

sso_string& sso_string::append(const char* s, std::size_t n) {
    if (n == 0) {
        return *this;
    }
    const std::size_t length = size();
    // Appending a piece of the string itself must survive the move to a new buffer.
    const bool own = pointsInto(s, data(), capacity());
    // Taken before ensureCapacity, after which s may dangle; the offset finds the same text in the
    // new buffer.
    const std::size_t offset = own ? static_cast<std::size_t>(s - data()) : 0;
    ensureCapacity(length + n);
    char* text = mutableData();
    std::memmove(text + length, own ? text + offset : s, n);
    text[length + n] = '\0';
    setLength(length + n);
    return *this;
}

bool sso_string::operator==(const char* text) const noexcept {
    // Null compares equal to an empty string.
    const char* other = text != nullptr ? text : kEmptyText;
    const std::size_t length = std::strlen(other);
    return length == size() && std::memcmp(data(), other, length) == 0;
}

} // namespace tsd
