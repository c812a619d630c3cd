#include "Xellib/Source/Resource/XmlNode.h"

#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <cstring>

namespace {

constexpr std::uint32_t kOffsetMask = 0x00FFFFFFu;
constexpr std::uint32_t kTextBit = 1u << 30;
constexpr std::uint32_t kLastBit = 1u << 31;
constexpr std::uint64_t kElementHead = 12;
constexpr std::uint64_t kTextRecord = 8;

[[noreturn]] void corrupt(const char* why) {
    throw Xellib::Resource::CorruptImage(std::string("corrupt binary XML document: ") + why);
}

} // namespace

CXmlNode::CXmlNode(const std::uint8_t* base, std::uint32_t size, std::uint32_t offset)
    : CXmlNode(base, size, offset, false) {}

CXmlNode::CXmlNode(const std::uint8_t* base, std::uint32_t size, std::uint32_t offset, bool root)
    : _base(base), _end(offset == 0 && !root), _size(size), _offset(offset) {
    if (_end) {
        return;
    }
    if (base == nullptr || std::uint64_t{offset} + 4 > size) {
        corrupt("record outside the document");
    }
    _record = base + offset;
    const std::uint32_t w0 = Xellib::loadU32(_record);
    if ((w0 & kTextBit) != 0) {
        if (std::uint64_t{offset} + kTextRecord > size) {
            corrupt("text record outside the document");
        }
        const std::int32_t textOffset = Xellib::loadI32(_record + 4);
        if (textOffset < 0 || static_cast<std::uint32_t>(textOffset) >= size ||
            std::memchr(base + textOffset, 0, size - static_cast<std::uint32_t>(textOffset)) == nullptr) {
            corrupt("text outside the document");
        }
        _text = reinterpret_cast<const char*>(base + textOffset);
        return;
    }
    if (std::uint64_t{offset} + kElementHead > size) {
        corrupt("element outside the document");
    }
    const std::uint64_t count = _record[7];
    if (std::uint64_t{offset} + kElementHead + 8 * count > size) {
        corrupt("attributes outside the document");
    }
    _element = _record;
}

CXmlNode CXmlNode::Root(const std::uint8_t* base, std::uint32_t size) {
    return CXmlNode(base, size, 0, true);
}

CXmlNode CXmlNode::Follow(std::uint32_t offset) const {
    // Links only point forward; a link back could loop for ever.
    if (offset != 0 && offset <= _offset) {
        corrupt("link does not point forward");
    }
    return CXmlNode(_base, _size, offset);
}

std::uint32_t CXmlNode::GetTag() const noexcept {
    return _element != nullptr ? Xellib::loadU32(_element + 8) : kNoTag;
}

std::uint32_t CXmlNode::GetAttributeCount() const noexcept {
    return _element != nullptr ? _element[7] : 0;
}

CXmlNode CXmlNode::FirstChild() const {
    if (_element == nullptr) {
        return CXmlNode(_base, _size, 0);
    }
    return Follow(Xellib::loadU32(_element + 4) & kOffsetMask);
}

CXmlNode CXmlNode::NextSibling() const {
    if (_record == nullptr) {
        return CXmlNode(_base, _size, 0);
    }
    const std::uint32_t w0 = Xellib::loadU32(_record);
    if ((w0 & kLastBit) != 0) {
        return CXmlNode(_base, _size, 0);
    }
    return Follow(w0 & kOffsetMask);
}

CXmlAttribute CXmlNode::GetAttribute(std::uint32_t key) const noexcept {
    const std::uint32_t count = GetAttributeCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* pair = _element + kElementHead + 8 * i;
        if (Xellib::loadU32(pair) == key) {
            return CXmlAttribute(_base, _size, pair);
        }
    }
    return CXmlAttribute(_base, _size, nullptr);
}

bool CXmlNode::GetAttributeHash(std::uint32_t key, CHashWrap& hash) const noexcept {
    const CXmlAttribute attribute = GetAttribute(key);
    if (!attribute.IsPresent()) {
        return false;
    }
    hash = CHashWrap(attribute.GetValue());
    return true;
}

bool CXmlNode::GetAttributeString(std::uint32_t key, std::string& text) const {
    const CXmlAttribute attribute = GetAttribute(key);
    if (!attribute.IsPresent()) {
        return false;
    }
    text = attribute.ToString("");
    return true;
}

bool CXmlNode::FindAttribute(std::uint32_t key, std::uint32_t& value) const noexcept {
    const CXmlAttribute attribute = GetAttribute(key);
    if (!attribute.IsPresent()) {
        return false;
    }
    value = attribute.GetValue();
    return true;
}
