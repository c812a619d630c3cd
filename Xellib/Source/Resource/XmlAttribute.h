#pragma once

#include "Xellib/Source/Resource/XmlDocument.h"
#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <cstdint>

// One {key, value} pair of an element, or none; the value means what the document's schema says. Pairs
// come only from element views, which have checked that every pair lies inside the document.
class CXmlAttribute {
public:
    CXmlAttribute() = default;
    CXmlAttribute(const CXmlDocument* document, const std::uint8_t* pair) noexcept
        : _document(document), _pair(pair) {}

    bool IsPresent() const noexcept { return _pair != nullptr; }
    std::uint32_t GetKey() const noexcept { return _pair != nullptr ? Xellib::loadU32(_pair) : 0; }
    // The raw 32 bits (integers and floats are read from these).
    std::uint32_t GetValue() const noexcept { return _pair != nullptr ? Xellib::loadU32(_pair + 4) : 0; }

    CHashWrap ToHash(CHashWrap fallback) const noexcept {
        return _pair != nullptr ? CHashWrap(GetValue()) : fallback;
    }
    // Points into the document; a text offset outside it raises CorruptImage.
    const char* ToString(const char* fallback) const {
        return _pair != nullptr ? _document->TextAt(static_cast<std::int32_t>(GetValue())) : fallback;
    }

private:
    const CXmlDocument* _document = nullptr;
    const std::uint8_t* _pair = nullptr;
};

// An element's pairs in stored order, for readers that take each attribute as it comes instead of looking
// keys up one by one.
class CXmlAttributeRange {
public:
    class Iterator {
    public:
        Iterator(const CXmlDocument* document, const std::uint8_t* pair) noexcept
            : _document(document), _pair(pair) {}
        CXmlAttribute operator*() const noexcept { return CXmlAttribute(_document, _pair); }
        Iterator& operator++() noexcept {
            _pair += 8;
            return *this;
        }
        bool operator==(const Iterator& other) const noexcept { return _pair == other._pair; }
        bool operator!=(const Iterator& other) const noexcept { return _pair != other._pair; }

    private:
        const CXmlDocument* _document;
        const std::uint8_t* _pair;
    };

    CXmlAttributeRange(const CXmlDocument* document, const std::uint8_t* first, std::uint32_t count) noexcept
        : _document(document), _first(first), _count(count) {}
    Iterator begin() const noexcept { return Iterator(_document, _first); }
    Iterator end() const noexcept { return Iterator(_document, _first + 8 * std::uint64_t{_count}); }
    std::uint32_t size() const noexcept { return _count; }

private:
    const CXmlDocument* _document;
    const std::uint8_t* _first;
    std::uint32_t _count;
};
