#pragma once

#include "Xellib/Source/Resource/XmlAttribute.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <string>

// A view of one record of a binary XML document. Views are only made from offsets that lie inside the
// document and, when followed from a record, point past it, so every walk ends and reads nothing outside.
class CXmlNode {
public:
    static constexpr std::uint32_t kNoTag = 0xFFFFFFFFu;

    // Offset 0 gives the end view.
    CXmlNode(const std::uint8_t* base, std::uint32_t size, std::uint32_t offset);

    bool IsEnd() const noexcept { return _end; }
    bool IsElement() const noexcept { return _element != nullptr; }
    bool IsText() const noexcept { return _text != nullptr; }

    const std::uint8_t* GetBase() const noexcept { return _base; }
    std::uint32_t GetDocumentSize() const noexcept { return _size; }
    std::uint32_t GetOffset() const noexcept { return _offset; }
    // Text of a text record, else null.
    const char* GetText() const noexcept { return _text; }
    // kNoTag for anything that is not an element.
    std::uint32_t GetTag() const noexcept;
    std::uint32_t GetAttributeCount() const noexcept;

    CXmlNode FirstChild() const;
    CXmlNode NextSibling() const;

    bool GetAttributeHash(std::uint32_t key, CHashWrap& hash) const noexcept;
    bool GetAttributeString(std::uint32_t key, std::string& text) const;
    bool FindAttribute(std::uint32_t key, std::uint32_t& value) const noexcept;
    // The first pair with the key; an absent one for text and end views.
    CXmlAttribute GetAttribute(std::uint32_t key) const noexcept;

    // The document's root record, checked; the walk starts at its first child.
    static CXmlNode Root(const std::uint8_t* base, std::uint32_t size);

private:
    CXmlNode(const std::uint8_t* base, std::uint32_t size, std::uint32_t offset, bool root);
    CXmlNode Follow(std::uint32_t offset) const;

    const std::uint8_t* _base = nullptr;
    const char* _text = nullptr;
    const std::uint8_t* _record = nullptr;
    const std::uint8_t* _element = nullptr;
    bool _end = true;
    std::uint32_t _size = 0;
    std::uint32_t _offset = 0;
};
