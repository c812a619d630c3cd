/*
 * Grows a byte vector one field at a time. The appending calls for fields and text return the
 * offset where their data starts, so a caller can reserve space, carry on, and patch the value in
 * once it is known. Bytes are shifted out lowest first, which makes the image independent of the
 * host's byte order. Patches and reads never grow the image; they throw when the range does not
 * fit.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace TestSupport {

// Appends little-endian fields to a growing image; offsets written early can be patched later.
class ByteWriter {
public:
    std::size_t size() const { return _bytes.size(); }
    // Refers to the writer's own storage, so anything that must outlive the writer needs a copy.
    const std::vector<std::uint8_t>& bytes() const { return _bytes; }
    std::vector<std::uint8_t>& bytes() { return _bytes; }

    std::size_t u8(std::uint8_t v) { return put(&v, 1); }
    std::size_t u16(std::uint16_t v) { return putLe(v, 2); }
    std::size_t u32(std::uint32_t v) { return putLe(v, 4); }
    std::size_t u64(std::uint64_t v) { return putLe(v, 8); }
    std::size_t i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
    std::size_t i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    std::size_t f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    // Raw bytes, no terminator.
    std::size_t raw(std::string_view text) { return put(text.data(), text.size()); }
    std::size_t raw(const std::vector<std::uint8_t>& data) { return put(data.data(), data.size()); }
    // Text followed by its NUL.
    std::size_t cstr(std::string_view text) {
        const std::size_t at = raw(text);
        u8(0);
        return at;
    }
    std::size_t zeros(std::size_t count) {
        const std::size_t at = _bytes.size();
        _bytes.resize(_bytes.size() + count, 0);
        return at;
    }
    // Pads with zeros up to a multiple of the alignment.
    std::size_t align(std::size_t alignment) {
        // The alignment must not be zero. At size 10 with alignment 4 the rest is 2, so two zeros
        // follow and 12 is returned: the start of the next field, not of the padding.
        const std::size_t rest = _bytes.size() % alignment;
        if (rest != 0) {
            zeros(alignment - rest);
        }
        return _bytes.size();
    }

    void patchU32(std::size_t at, std::uint32_t v) { patchLe(at, v, 4); }
    void patchI32(std::size_t at, std::int32_t v) { patchU32(at, static_cast<std::uint32_t>(v)); }
    void patchU16(std::size_t at, std::uint16_t v) { patchLe(at, v, 2); }
    void patchU8(std::size_t at, std::uint8_t v) { patchLe(at, v, 1); }
    std::uint32_t readU32(std::size_t at) const {
        check(at, 4);
        std::uint32_t v = 0;
        // Runs from the highest byte down, so 78 56 34 12 reads as 0x12345678.
        for (int i = 3; i >= 0; --i) {
            v = (v << 8) | _bytes[at + static_cast<std::size_t>(i)];
        }
        return v;
    }

private:
    std::size_t put(const void* data, std::size_t count) {
        const std::size_t at = _bytes.size();
        const auto* p = static_cast<const std::uint8_t*>(data);
        // The source must not lie inside this image, because the insertion may move the storage it
        // points to.
        _bytes.insert(_bytes.end(), p, p + count);
        return at;
    }
    std::size_t putLe(std::uint64_t v, int width) {
        const std::size_t at = _bytes.size();
        for (int i = 0; i < width; ++i) {
            _bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        return at;
    }
    void patchLe(std::size_t at, std::uint64_t v, int width) {
        // Checked before the first byte is stored, so a patch that throws leaves the image
        // unchanged.
        check(at, static_cast<std::size_t>(width));
        for (int i = 0; i < width; ++i) {
            _bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
    void check(std::size_t at, std::size_t width) const {
        if (at + width > _bytes.size()) {
            throw std::out_of_range("ByteWriter patch outside the image");
        }
    }

    std::vector<std::uint8_t> _bytes;
};

} // namespace TestSupport
