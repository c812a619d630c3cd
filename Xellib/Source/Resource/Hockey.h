#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A small lenient JSON reader: one tree of values per document, object member names kept only as
// FNV-1a 64 hashes. It never reports an error; what it cannot read becomes an empty value.
// Threads: a document belongs to one thread at a time; the shared empty value is read-only.
namespace hockey {

class allocator {
public:
    virtual ~allocator() = default;
    virtual void* allocate(std::size_t size) = 0;
    virtual void deallocate(void* pointer) = 0;
};

// The C heap; one instance per process.
allocator& defaultAllocator();

enum kind : std::int32_t {
    kind_empty = 0, // also the terminator of an element array
    kind_null = 1,
    kind_bool = 2,
    kind_integer = 3,
    kind_number = 4,
    kind_string = 5,
    kind_array = 6,
    kind_object = 7,
};

// Member names longer than this are hashed over their first bytes only, by the reader and by get alike.
inline constexpr std::size_t kNameCapacity = 1023;

constexpr std::uint64_t fnv1a64(std::string_view bytes) noexcept {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (char c : bytes) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 0x100000001B3ull;
    }
    return h;
}

class value {
public:
    constexpr value() noexcept = default;

    std::int32_t type() const noexcept { return _kind; }
    std::uint64_t keyHash() const noexcept { return _keyHash; }
    bool isEmpty() const noexcept { return _kind == kind_empty; }

    bool asBool() const noexcept { return _kind == kind_bool && _payload.b; }
    std::int64_t asInteger() const noexcept { return _kind == kind_integer ? _payload.i : 0; }
    double asNumber() const noexcept { return _kind == kind_number ? _payload.d : 0.0; }
    const char* asString() const noexcept { return _kind == kind_string ? _payload.s : nullptr; }

    // Elements of an array or members of an object up to the terminator; 0 for other kinds.
    std::size_t size() const noexcept;
    // Element i below size(); anything else is the shared empty value.
    const value& operator[](std::size_t index) const noexcept;
    // The first member whose key hash is the hash of the name, else the shared empty value.
    const value& get(std::string_view name) const noexcept;

    // Empties this value. Its blocks belong to the document that parsed it and are freed with it, so
    // nothing is freed here (a copy of a parsed value may be cleared safely).
    void clear(allocator& alloc) noexcept;

    // The value every failed look-up answers: all zero, kind 0.
    static const value& emptyValue() noexcept;

private:
    friend class Reader;
    union Payload {
        bool b;
        std::int64_t i;
        double d;
        char* s;
        value* elements;
    };

    Payload _payload{.i = 0};
    std::int32_t _kind = kind_empty;
    // Slots allocated for an array or object, terminator included, so size() never reads past them
    // even when an empty value stands before the terminator.
    std::uint32_t _slots = 0;
    std::uint64_t _keyHash = 0;
};

static_assert(sizeof(value) == 24);

class document {
public:
    explicit document(allocator& alloc = defaultAllocator()) noexcept : _allocator(&alloc) {}
    document(const document&) = delete;
    document& operator=(const document&) = delete;
    ~document();

    // Reads one value from a NUL-terminated text into an empty root; a root that holds a value is kept.
    void parse(const char* text);

    const value& root() const noexcept { return _root; }
    const value& get(std::string_view name) const noexcept { return _root.get(name); }

private:
    value _root;
    allocator* _allocator;
    // The values' blocks are carved from large chunks of the allocator, freed together with the document.
    void* _chunks = nullptr;
};

namespace detail {
// Test-only: off makes every container count its elements with a walk of its own.
void setPrecountForTesting(bool enabled);
} // namespace detail

} // namespace hockey
