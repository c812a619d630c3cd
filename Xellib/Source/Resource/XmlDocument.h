#pragma once

#include <cstdint>

// One binary XML document image as its views see it. The text pool is checked once here: a text that
// starts before the document's last NUL ends inside the document, so each text then needs one compare.
// Views point at it; it outlives every view made from it.
class CXmlDocument {
public:
    CXmlDocument(const std::uint8_t* base, std::uint32_t size) noexcept;
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    const std::uint8_t* GetBase() const noexcept { return _base; }
    std::uint32_t GetSize() const noexcept { return _size; }

    // The NUL-terminated text at a signed offset from the base; CorruptImage unless it ends inside the
    // document.
    const char* TextAt(std::int32_t offset) const {
        if (offset < 0 || static_cast<std::uint32_t>(offset) >= _textEnd) {
            TextOutside();
        }
        return reinterpret_cast<const char*>(_base + offset);
    }

    [[noreturn]] static void Corrupt(const char* why);

private:
    [[noreturn]] static void TextOutside();

    const std::uint8_t* _base;
    std::uint32_t _size;
    std::uint32_t _textEnd; // one past the last NUL, 0 without one
};
