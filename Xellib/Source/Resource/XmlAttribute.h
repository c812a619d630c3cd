#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>

// One {key, value} pair of an element, or none; the value means what the document's schema says.
class CXmlAttribute {
public:
    CXmlAttribute() = default;
    CXmlAttribute(const std::uint8_t* base, std::uint32_t size, const std::uint8_t* pair)
        : _base(base), _size(size), _pair(pair) {}

    bool IsPresent() const noexcept { return _pair != nullptr; }
    std::uint32_t GetKey() const noexcept;
    // The raw 32 bits (integers and floats are read from these).
    std::uint32_t GetValue() const noexcept;

    CHashWrap ToHash(CHashWrap fallback) const noexcept;
    // Points into the document; a text offset outside it raises CorruptImage.
    const char* ToString(const char* fallback) const;

private:
    const std::uint8_t* _base = nullptr;
    std::uint32_t _size = 0;
    const std::uint8_t* _pair = nullptr;
};
