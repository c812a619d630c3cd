#pragma once

#include "Xellib/Source/Resource/XmlAttribute.h"
#include "Xellib/Source/Resource/XmlDocument.h"
#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <cstdint>
#include <string>

// A view of one record of a binary XML document: the document and an offset. Views are only made from
// offsets whose whole record (attributes and text included) lies inside the document and, when followed
// from a record, point past it, so every walk ends and the accessors read without further checks.
class CXmlNode {
public:
    static constexpr std::uint32_t kNoTag = 0xFFFFFFFFu;

    bool IsEnd() const noexcept { return _kind == Kind::End; }
    bool IsElement() const noexcept { return _kind == Kind::Element; }
    bool IsText() const noexcept { return _kind == Kind::Text; }

    const CXmlDocument& GetDocument() const noexcept { return *_document; }
    const std::uint8_t* GetBase() const noexcept { return _document->GetBase(); }
    std::uint32_t GetDocumentSize() const noexcept { return _document->GetSize(); }
    std::uint32_t GetOffset() const noexcept { return _offset; }
    // Text of a text record, else null.
    const char* GetText() const noexcept {
        return IsText() ? reinterpret_cast<const char*>(GetBase() + Xellib::loadI32(record() + 4)) : nullptr;
    }
    // kNoTag for anything that is not an element.
    std::uint32_t GetTag() const noexcept { return IsElement() ? Xellib::loadU32(record() + 8) : kNoTag; }
    std::uint32_t GetAttributeCount() const noexcept { return IsElement() ? CountOf(record()) : 0; }
    // The count byte of an element record is signed: a byte of 0x80 or more means no attributes.
    static std::uint32_t CountOf(const std::uint8_t* element) noexcept {
        const auto count = static_cast<std::int8_t>(element[7]);
        return count < 0 ? 0u : static_cast<std::uint32_t>(count);
    }

    CXmlNode FirstChild() const {
        return IsElement() ? Follow(Xellib::loadU32(record() + 4) & kOffsetMask) : EndOf(_document);
    }
    CXmlNode NextSibling() const {
        if (IsEnd()) {
            return *this;
        }
        const std::uint32_t w0 = Xellib::loadU32(record());
        return (w0 & kLastBit) != 0 ? EndOf(_document) : Follow(w0 & kOffsetMask);
    }

    // As FirstChild and NextSibling, except that a link that does not point forward ends the list
    // instead of refusing the document (for walks that read on past such a link).
    CXmlNode FirstChildForward() const {
        return IsElement() ? FollowForward(Xellib::loadU32(record() + 4) & kOffsetMask) : EndOf(_document);
    }
    CXmlNode NextSiblingForward() const {
        if (IsEnd()) {
            return *this;
        }
        const std::uint32_t w0 = Xellib::loadU32(record());
        return (w0 & kLastBit) != 0 ? EndOf(_document) : FollowForward(w0 & kOffsetMask);
    }

    // Every pair in stored order; empty for text and end views.
    CXmlAttributeRange GetAttributes() const noexcept {
        return IsElement() ? CXmlAttributeRange(_document, record() + kElementHead, CountOf(record()))
                           : CXmlAttributeRange(_document, nullptr, 0);
    }
    // The first pair with the key; an absent one for text and end views.
    CXmlAttribute GetAttribute(std::uint32_t key) const noexcept {
        for (const CXmlAttribute attribute : GetAttributes()) {
            if (attribute.GetKey() == key) {
                return attribute;
            }
        }
        return CXmlAttribute(_document, nullptr);
    }
    bool GetAttributeHash(std::uint32_t key, CHashWrap& hash) const noexcept;
    bool GetAttributeString(std::uint32_t key, std::string& text) const;
    bool FindAttribute(std::uint32_t key, std::uint32_t& value) const noexcept;

    // The document's root record, checked; the walk starts at its first child.
    static CXmlNode Root(const CXmlDocument& document);

private:
    enum class Kind : std::uint32_t { End, Element, Text };
    static constexpr std::uint32_t kOffsetMask = 0x00FFFFFFu;
    static constexpr std::uint32_t kTextBit = 1u << 30;
    static constexpr std::uint32_t kLastBit = 1u << 31;
    static constexpr std::uint32_t kElementHead = 12;

    CXmlNode(const CXmlDocument* document, std::uint32_t offset, Kind kind) noexcept
        : _document(document), _offset(offset), _kind(kind) {}
    static CXmlNode EndOf(const CXmlDocument* document) noexcept { return CXmlNode(document, 0, Kind::End); }
    // Checks the record at offset and makes its view; the common case is inline, the rest out of line.
    static CXmlNode At(const CXmlDocument* document, std::uint32_t offset) {
        const std::uint64_t size = document->GetSize();
        if (std::uint64_t{offset} + kElementHead <= size) {
            const std::uint8_t* r = document->GetBase() + offset;
            if ((Xellib::loadU32(r) & kTextBit) == 0) {
                if (std::uint64_t{offset} + kElementHead + 8 * std::uint64_t{CountOf(r)} <= size) {
                    return CXmlNode(document, offset, Kind::Element);
                }
            } else {
                document->TextAt(Xellib::loadI32(r + 4));
                return CXmlNode(document, offset, Kind::Text);
            }
        }
        return AtSlow(document, offset);
    }
    static CXmlNode AtSlow(const CXmlDocument* document, std::uint32_t offset);
    // Links only point forward; a link back could loop for ever.
    CXmlNode Follow(std::uint32_t offset) const {
        if (offset == 0) {
            return EndOf(_document);
        }
        if (offset <= _offset) {
            CXmlDocument::Corrupt("link does not point forward");
        }
        return At(_document, offset);
    }
    CXmlNode FollowForward(std::uint32_t offset) const {
        return offset > _offset ? At(_document, offset) : EndOf(_document);
    }
    const std::uint8_t* record() const noexcept { return GetBase() + _offset; }

    const CXmlDocument* _document;
    std::uint32_t _offset;
    Kind _kind;
};
