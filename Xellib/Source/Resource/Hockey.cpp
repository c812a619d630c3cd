#include "Xellib/Source/Resource/Hockey.h"

#include "Xellib/Source/System/PlainDecimal.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// The unused bytes of a chunk stay poisoned, so a read or write past a block is still caught.
#define HOCKEY_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define HOCKEY_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define HOCKEY_POISON(p, n) ((void)(p), (void)(n))
#define HOCKEY_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace hockey {

namespace {

class default_allocator final : public allocator {
public:
    void* allocate(std::size_t size) override { return std::malloc(size); }
    void deallocate(void* pointer) override { std::free(pointer); }
};

// Deeper containers are skipped as empty values, so no document can exhaust the stack.
constexpr int kMaxDepth = 256;

// The C runtime's space test in the "C" locale.
constexpr bool isSpace(char c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Test-only switch: tests read each text with and without the one-walk counts and compare.
bool g_precount = true;

constexpr bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// Character classes of the element count walk.
enum CountClass : std::uint8_t { kOther, kIgnored, kQuote, kOpen, kClose, kComma, kEnd };
// kOther and kIgnored are the only classes below kQuote.

constexpr std::array<std::uint8_t, 256> makeCountClasses() noexcept {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        classes[c] = isSpace(static_cast<char>(c)) ? kIgnored : kOther;
    }
    classes['"'] = kQuote;
    classes['['] = kOpen;
    classes['{'] = kOpen;
    classes[']'] = kClose;
    classes['}'] = kClose;
    classes[','] = kComma;
    classes[0] = kEnd;
    return classes;
}

constexpr std::array<std::uint8_t, 256> kCountClasses = makeCountClasses();

// Eight bytes at a time where the text has them: a word with any zero byte answers non-zero.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

constexpr std::uint64_t zeroBytes(std::uint64_t word) noexcept {
    return (word - kOnes) & ~word & kHighBits;
}

// The lowest marked byte is exact (a borrow can only mark bytes above a zero byte); the text's first
// byte is the word's lowest on this little-endian platform.
static_assert(std::endian::native == std::endian::little);

std::size_t firstMarkedByte(std::uint64_t marks) noexcept {
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

std::uint64_t loadWord(const char* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Steps over one string's bytes a UTF-8 sequence at a time; stops on the closing quote, on a byte that
// starts no sequence of one to three bytes, and before a sequence cut short by the end of the text.
// Runs of plain ASCII without a quote are passed over a word at a time.
const char* scanString(const char* p, const char* end) noexcept {
    for (;;) {
        while (end - p >= 8) {
            const std::uint64_t word = loadWord(p);
            const std::uint64_t marks =
                (word & kHighBits) | zeroBytes(word) | zeroBytes(word ^ ('"' * kOnes));
            if (marks != 0) {
                p += firstMarkedByte(marks);
                break;
            }
            p += 8;
        }
        const auto c = static_cast<std::uint8_t>(*p);
        if (c == '"' || c == 0) {
            return p;
        }
        if (c < 0x80) {
            ++p;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (p[1] == 0) {
                return p;
            }
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (p[1] == 0 || p[2] == 0) {
                return p;
            }
            p += 3;
        } else {
            return p;
        }
    }
}

// The next double quote at or after p, or null before the end.
const char* findQuote(const char* p, const char* end) noexcept {
    while (end - p >= 8) {
        const std::uint64_t marks = zeroBytes(loadWord(p) ^ ('"' * kOnes));
        if (marks != 0) {
            return p + firstMarkedByte(marks);
        }
        p += 8;
    }
    for (; p < end; ++p) {
        if (*p == '"') {
            return p;
        }
    }
    return nullptr;
}

// The bytes of a block of the count walk, one bit each: quotes, commas, brackets and braces, and white
// space.
struct BlockMasks {
    std::uint64_t quotes;
    std::uint64_t commas;
    std::uint64_t brackets;
    std::uint64_t spaces;
};
constexpr std::ptrdiff_t kBlock = 64;

// From the class table: the last bytes before the terminator, or every block without SSE2.
BlockMasks blockMasksByTable(const char* p, std::ptrdiff_t bytes) noexcept {
    BlockMasks masks{0, 0, 0, 0};
    for (std::ptrdiff_t i = 0; i < bytes; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        switch (kCountClasses[static_cast<std::uint8_t>(p[i])]) {
        case kQuote:
            masks.quotes |= bit;
            break;
        case kComma:
            masks.commas |= bit;
            break;
        case kOpen:
        case kClose:
            masks.brackets |= bit;
            break;
        case kIgnored:
            masks.spaces |= bit;
            break;
        default:
            break;
        }
    }
    return masks;
}

#if defined(__SSE2__)
std::uint64_t bitsOf(__m128i marks, int quarter) noexcept {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(marks))) << (16 * quarter);
}

// A whole block that lies before the terminator.
BlockMasks blockMasks(const char* p) noexcept {
    BlockMasks masks{0, 0, 0, 0};
    for (int quarter = 0; quarter < 4; ++quarter) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * quarter));
        // "[" and "]" become "{" and "}" with bit 5 set.
        const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
        const __m128i brackets = _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')),
                                              _mm_cmpeq_epi8(folded, _mm_set1_epi8('}')));
        // Space, or a byte from tab to carriage return.
        const __m128i control = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
        const __m128i spaces =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                         _mm_cmpeq_epi8(_mm_min_epu8(control, _mm_set1_epi8('\r' - '\t')), control));
        masks.quotes |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), quarter);
        masks.commas |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')), quarter);
        masks.brackets |= bitsOf(brackets, quarter);
        masks.spaces |= bitsOf(spaces, quarter);
    }
    return masks;
}
#else
BlockMasks blockMasks(const char* p) noexcept {
    return blockMasksByTable(p, kBlock);
}
#endif

// Without a population-count instruction in the baseline, std::popcount would be a library call.
constexpr std::uint32_t countBits(std::uint64_t bits) noexcept {
    bits -= (bits >> 1) & 0x5555555555555555ull;
    bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<std::uint32_t>((bits * 0x0101010101010101ull) >> 56);
}
static_assert(countBits(0) == 0 && countBits(~0ull) == 64 && countBits(0x8000000000000011ull) == 3);

// Bit i answers whether an odd number of bits 0 to i are set.
constexpr std::uint64_t prefixParity(std::uint64_t bits) noexcept {
    for (int shift = 1; shift < 64; shift *= 2) {
        bits ^= bits << shift;
    }
    return bits;
}

// Hands out a document's blocks from chunks of its allocator, so a parse makes a few large requests
// instead of one per string and element array. Blocks go only with their chunk. Each chunk starts with
// the link to the chunk made before it and its own size.
class ChunkArena final : public allocator {
public:
    ChunkArena(allocator& upstream, void*& chunks) noexcept : _upstream(upstream), _chunks(chunks) {}

    void* allocate(std::size_t size) override {
        if (size > kOwnChunk) {
            // A large block gets a chunk of its own and leaves the current one to the small blocks.
            char* block = size <= SIZE_MAX - sizeof(ChunkHead) ? newChunk(sizeof(ChunkHead) + size) : nullptr;
            HOCKEY_UNPOISON(block, block != nullptr ? size : 0);
            return block;
        }
        const std::size_t rounded = (size + kAlign - 1) & ~(kAlign - 1);
        if (static_cast<std::size_t>(_limit - _cursor) < rounded) {
            char* chunk = newChunk(kChunkSize);
            if (chunk == nullptr) {
                return nullptr;
            }
            _cursor = chunk;
            _limit = chunk + (kChunkSize - sizeof(ChunkHead));
        }
        char* block = _cursor;
        _cursor += rounded;
        HOCKEY_UNPOISON(block, size);
        return block;
    }
    void deallocate(void*) override {}

    static void release(allocator& upstream, void*& chunks) noexcept {
        while (chunks != nullptr) {
            ChunkHead head;
            std::memcpy(&head, chunks, sizeof head);
            HOCKEY_UNPOISON(chunks, head.bytes);
            upstream.deallocate(chunks);
            chunks = head.previous;
        }
    }

private:
    struct ChunkHead {
        void* previous;
        std::size_t bytes;
    };
    static constexpr std::size_t kAlign = 8;
    // Below the C heap's threshold for mapping blocks of their own, so freed chunks are reused.
    static constexpr std::size_t kChunkSize = 64 * 1024 - 64;
    static constexpr std::size_t kOwnChunk = kChunkSize / 4;

    // The usable bytes of a new chunk of that size, linked in; null when the allocator has none.
    char* newChunk(std::size_t bytes) noexcept {
        auto* chunk = static_cast<char*>(_upstream.allocate(bytes));
        if (chunk == nullptr) {
            return nullptr;
        }
        const ChunkHead head{_chunks, bytes};
        std::memcpy(chunk, &head, sizeof head);
        _chunks = chunk;
        HOCKEY_POISON(chunk + sizeof head, bytes - sizeof head);
        return chunk + sizeof head;
    }

    allocator& _upstream;
    void*& _chunks;
    char* _cursor = nullptr;
    char* _limit = nullptr;
};

} // namespace

namespace detail {
void setPrecountForTesting(bool enabled) {
    g_precount = enabled;
}
} // namespace detail

allocator& defaultAllocator() {
    static default_allocator instance;
    return instance;
}

// The reading half of a document; one per parse.
class Reader {
public:
    Reader(ChunkArena& alloc, const char* end) noexcept : _alloc(alloc), _end(end) {}

    // One walk over the whole text that gives every container the count its own walk would give, so
    // nested containers are not walked again for each level above them. A close that does not match
    // the innermost open container leaves that container to its own walk.
    void precount(const char* text) {
        struct Frame {
            std::size_t entry;
            std::uint32_t commas;
            bool other;
            char close;
        };
        std::vector<Frame> frames;
        // Commas and other bytes (any but white space, quotes included) seen by the innermost container.
        auto take = [&](std::uint64_t commas, std::uint64_t others) {
            if (!frames.empty()) {
                frames.back().commas += countBits(commas);
                frames.back().other = frames.back().other || others != 0;
            }
        };
        // A block at a time. Strings are the bytes between a quote and the next one (there is no escape
        // here), found by the parity of the quotes before each byte; outside them only the brackets and
        // braces are visited one at a time.
        std::uint64_t inString = 0; // all ones while a string runs on from the block before
        for (const char* block = text;; block += kBlock) {
            const std::ptrdiff_t bytes = _end - block < kBlock ? _end - block : kBlock;
            const BlockMasks masks = bytes == kBlock ? blockMasks(block) : blockMasksByTable(block, bytes);
            const std::uint64_t valid = bytes == kBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << bytes) - 1;
            const std::uint64_t strings = prefixParity(masks.quotes) ^ inString;
            inString = std::uint64_t{0} - (strings >> 63);
            const std::uint64_t outside = ~strings & ~masks.quotes & valid;
            std::uint64_t commas = masks.commas & outside;
            std::uint64_t brackets = masks.brackets & outside;
            std::uint64_t others = (~(masks.commas | masks.brackets | masks.spaces) & outside) | masks.quotes;
            while (brackets != 0) {
                const int at = std::countr_zero(brackets);
                const std::uint64_t before = (std::uint64_t{1} << at) - 1;
                take(commas & before, others & before);
                commas &= ~before;
                others &= ~before;
                brackets &= brackets - 1;
                const char* p = block + at;
                const char c = *p;
                if (c == '[' || c == '{') {
                    take(0, 1);
                    frames.push_back({_counts.size(), 0, false, c == '[' ? ']' : '}'});
                    _counts.push_back({p, nullptr, 0, false});
                } else if (!frames.empty()) {
                    if (frames.back().close == c) {
                        finish(frames.back(), p);
                    }
                    frames.pop_back();
                    take(0, 1);
                }
            }
            take(commas, others);
            if (bytes < kBlock) {
                // The terminator ends every open container, also one whose string runs to it.
                for (const Frame& frame : frames) {
                    finish(frame, _end);
                }
                return;
            }
        }
    }

    // Begins the value in out, also in a fresh slot of an element array.
    void readValue(const char*& p, char end, value& out, int depth) {
        new (&out) value();
        const std::int32_t kind = classify(p, end);
        switch (kind) {
        case kind_empty:
            advance(p);
            return;
        case kind_null:
            if (matchWord(p, "null")) {
                out._kind = kind_null;
            }
            return;
        case kind_bool:
            if (*p == 'f') {
                if (matchWord(p, "false")) {
                    out._kind = kind_bool;
                    out._payload.b = false;
                }
            } else if (matchWord(p, "true")) {
                out._kind = kind_bool;
                out._payload.b = true;
            }
            return;
        case kind_integer:
            readInteger(p, out);
            return;
        case kind_number:
            readNumber(p, out);
            return;
        case kind_string:
            readString(p, out);
            return;
        case kind_array:
        case kind_object:
            readContainer(p, kind, out, depth);
            return;
        default:
            return;
        }
    }

private:
    template <typename Frame> void finish(const Frame& frame, const char* stop) noexcept {
        _counts[frame.entry].count = frame.commas + (frame.other ? 1u : 0u);
        _counts[frame.entry].stop = stop;
        _counts[frame.entry].known = true;
    }

    static void advance(const char*& p) noexcept {
        if (*p != 0) {
            ++p;
        }
    }

    static std::int32_t classify(const char*& p, char end) noexcept {
        if (*p == end) {
            return kind_empty;
        }
        while (isSpace(*p)) {
            ++p;
            if (*p == end) {
                return kind_empty;
            }
        }
        const char c = *p;
        switch (c) {
        case '"':
            ++p;
            return kind_string;
        case '[':
            ++p;
            return kind_array;
        case '{':
            ++p;
            return kind_object;
        case 'f':
        case 't':
            return kind_bool;
        case 'n':
            return kind_null;
        default:
            break;
        }
        if (isDigit(c) || c == '+' || c == '-') {
            const char* q = p + 1;
            while (isDigit(*q)) {
                ++q;
            }
            return *q == '.' ? kind_number : kind_integer;
        }
        return kind_empty;
    }

    // Advances over each matching character; true when the whole word matched.
    static bool matchWord(const char*& p, const char* word) noexcept {
        for (; *word != 0; ++word) {
            if (*p != *word) {
                return false;
            }
            ++p;
        }
        return true;
    }

    // The C runtime's base-10 conversion as the original platform had it: its long is 32 bits, so
    // out-of-range values saturate; a sign without digits converts nothing and leaves the cursor.
    static void readInteger(const char*& p, value& out) noexcept {
        const char* q = p;
        const bool negative = *q == '-';
        if (*q == '-' || *q == '+') {
            ++q;
        }
        std::uint64_t magnitude = 0;
        const char* digits = q;
        for (; isDigit(*q); ++q) {
            if (magnitude <= 0xFFFFFFFFull) {
                magnitude = magnitude * 10 + static_cast<std::uint64_t>(*q - '0');
            }
        }
        std::int64_t v = 0;
        if (q != digits) {
            const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
            const std::uint64_t clamped = magnitude > limit ? limit : magnitude;
            v = negative ? -static_cast<std::int64_t>(clamped) : static_cast<std::int64_t>(clamped);
            p = q;
        }
        out._payload.i = v;
        out._kind = kind_integer;
    }

    // Plain decimals are converted exactly without the C runtime; everything else goes to its conversion.
    void readNumber(const char*& p, value& out) const noexcept {
        const char* q = p;
        const bool negative = *q == '-';
        if (*q == '-' || *q == '+') {
            ++q;
        }
        double magnitude = 0.0;
        if (const char* stop = Xellib::readPlainDecimal(q, _end, magnitude)) {
            out._payload.d = negative ? -magnitude : magnitude;
            p = stop;
        } else {
            char* rest = nullptr;
            out._payload.d = std::strtod(p, &rest);
            p = rest;
        }
        out._kind = kind_number;
    }

    void readString(const char*& p, value& out) {
        const char* stop = scanString(p, _end);
        const auto length = static_cast<std::size_t>(stop - p);
        auto* bytes = static_cast<char*>(_alloc.allocate(length + 1));
        if (bytes != nullptr) {
            std::memcpy(bytes, p, length);
            bytes[length] = 0;
            out._payload.s = bytes;
            out._kind = kind_string;
        }
        p = stop;
        advance(p);
    }

    // Walks to the container's closing character at nesting depth 0 (or the end of the text) and
    // answers its element count. Strings are skipped; white space is not an element.
    std::uint32_t countElements(const char* p, char close, const char** stop) const noexcept {
        std::uint32_t commas = 0;
        bool other = false;
        std::int64_t depth = 0;
        for (;;) {
            // Once a value has been seen only the structural characters matter.
            if (other) {
                while (kCountClasses[static_cast<std::uint8_t>(*p)] <= kIgnored) {
                    ++p;
                }
            }
            const char c = *p;
            switch (kCountClasses[static_cast<std::uint8_t>(c)]) {
            case kIgnored:
                break;
            case kOther:
                other = true;
                break;
            case kQuote: {
                other = true;
                const char* quote = findQuote(p + 1, _end);
                if (quote == nullptr) {
                    *stop = _end;
                    return commas + 1;
                }
                p = quote;
                break;
            }
            case kOpen:
                other = true;
                ++depth;
                break;
            case kClose:
                if (depth == 0 && c == close) {
                    *stop = p;
                    return commas + (other ? 1u : 0u);
                }
                other = true;
                --depth;
                break;
            case kComma:
                if (depth == 0) {
                    ++commas;
                }
                break;
            case kEnd:
            default:
                *stop = p;
                return commas + (other ? 1u : 0u);
            }
            ++p;
        }
    }

    void readContainer(const char*& p, std::int32_t kind, value& out, int depth) {
        const char close = kind == kind_array ? ']' : '}';
        const char* stop = nullptr;
        std::uint32_t count = 0;
        if (!knownCount(p - 1, count, stop)) {
            count = countElements(p, close, &stop);
        }
        const std::uint64_t slots = static_cast<std::uint64_t>(count) + 1;
        value* elements = nullptr;
        if (depth < kMaxDepth && slots <= SIZE_MAX / sizeof(value)) {
            elements = static_cast<value*>(_alloc.allocate(static_cast<std::size_t>(slots) * sizeof(value)));
        }
        if (elements == nullptr) {
            // Too deep or no memory: the whole container reads as one empty value.
            p = stop;
            advance(p);
            return;
        }
        // Every slot is begun by the read below.
        out._payload.elements = elements;
        out._kind = kind;
        out._slots = static_cast<std::uint32_t>(slots);
        if (kind == kind_array) {
            for (std::uint32_t i = 0; i <= count; ++i) {
                while (isSpace(*p)) {
                    ++p;
                }
                while (*p == ',') {
                    ++p;
                }
                readValue(p, ']', elements[i], depth + 1);
            }
        } else {
            for (std::uint32_t i = 0; i < count; ++i) {
                while (*p != '"' && *p != 0) {
                    ++p;
                }
                advance(p);
                const char* nameStart = p;
                p = scanString(p, _end);
                const std::uint64_t hash = nameHash(nameStart, static_cast<std::size_t>(p - nameStart));
                while (*p != ':' && *p != 0) {
                    ++p;
                }
                advance(p);
                readValue(p, '}', elements[i], depth + 1);
                elements[i]._keyHash = hash;
            }
            readValue(p, '}', elements[count], depth + 1);
        }
        // The last slot always ends the array, whatever the text put there.
        if (!elements[count].isEmpty()) {
            elements[count].clear(_alloc);
        }
        elements[count]._keyHash = 0;
    }

    // The reader only moves forward, so the entries are met in order of their opening bracket.
    bool knownCount(const char* open, std::uint32_t& count, const char*& stop) noexcept {
        while (_next < _counts.size() && _counts[_next].open < open) {
            ++_next;
        }
        if (_next < _counts.size() && _counts[_next].open == open && _counts[_next].known) {
            count = _counts[_next].count;
            stop = _counts[_next].stop;
            return true;
        }
        return false;
    }

    static std::uint64_t nameHash(const char* name, std::size_t length) noexcept {
        return fnv1a64(std::string_view(name, length < kNameCapacity ? length : kNameCapacity));
    }

    ChunkArena& _alloc;
    const char* _end; // the text's terminator
    struct CountEntry {
        const char* open;
        const char* stop;
        std::uint32_t count;
        bool known;
    };
    // Entries in blocks that never move: a long text's list grows without copying what it holds.
    class CountList {
    public:
        std::size_t size() const noexcept { return _size; }
        CountEntry& operator[](std::size_t index) noexcept { return _blocks[index >> kShift][index & kMask]; }
        void push_back(const CountEntry& entry) {
            if ((_size >> kShift) == _blocks.size()) {
                _blocks.emplace_back(new CountEntry[kMask + 1]);
            }
            (*this)[_size++] = entry;
        }

    private:
        static constexpr std::size_t kShift = 12;
        static constexpr std::size_t kMask = (std::size_t{1} << kShift) - 1;
        std::vector<std::unique_ptr<CountEntry[]>> _blocks;
        std::size_t _size = 0;
    };
    CountList _counts;
    std::size_t _next = 0;
};

std::size_t value::size() const noexcept {
    if (_kind != kind_array && _kind != kind_object) {
        return 0;
    }
    std::size_t n = 0;
    while (n + 1 < _slots && !_payload.elements[n].isEmpty()) {
        ++n;
    }
    return n;
}

const value& value::operator[](std::size_t index) const noexcept {
    if (index >= size()) {
        return emptyValue();
    }
    return _payload.elements[index];
}

const value& value::get(std::string_view name) const noexcept {
    if (_kind != kind_array && _kind != kind_object) {
        return emptyValue();
    }
    const std::uint64_t h = fnv1a64(name.substr(0, kNameCapacity));
    for (const value* e = _payload.elements; !e->isEmpty(); ++e) {
        if (e->_keyHash == h) {
            return *e;
        }
    }
    return emptyValue();
}

void value::clear(allocator&) noexcept {
    // Every block of a value lies inside its document's chunks and goes with the document: freeing one
    // here would hand the allocator a pointer it never gave out.
    *this = value();
}

const value& value::emptyValue() noexcept {
    static const value empty;
    return empty;
}

document::~document() {
    if (_allocator != nullptr) {
        ChunkArena::release(*_allocator, _chunks);
    }
    _root = value();
    _allocator = nullptr;
}

void document::parse(const char* text) {
    if (text == nullptr || !_root.isEmpty()) {
        return;
    }
    const char* p = text;
    ChunkArena arena(*_allocator, _chunks);
    Reader reader(arena, text + std::strlen(text));
    if (g_precount) {
        reader.precount(text);
    }
    reader.readValue(p, '\0', _root, 0);
}

} // namespace hockey
