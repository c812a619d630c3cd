/*
 * Reads one key and value pair, two little-endian 32-bit numbers at _pair. A null _pair means the
 * attribute is absent: the numbers read as 0 and the conversions answer their fallback.
 */
#include "Xellib/Source/Resource/XmlAttribute.h"

#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <cstring>

std::uint32_t CXmlAttribute::GetKey() const noexcept {
    return _pair != nullptr ? Xellib::loadU32(_pair) : 0;
}

std::uint32_t CXmlAttribute::GetValue() const noexcept {
    return _pair != nullptr ? Xellib::loadU32(_pair + 4) : 0;
}

CHashWrap CXmlAttribute::ToHash(CHashWrap fallback) const noexcept {
    return _pair != nullptr ? CHashWrap(GetValue()) : fallback;
}

const char* CXmlAttribute::ToString(const char* fallback) const {
    if (_pair == nullptr) {
        return fallback;
    }
    const std::int32_t offset = static_cast<std::int32_t>(GetValue());
    // The text must also end inside the document: with _size 100 and offset 96, a zero byte has to
    // lie within 96 to 99.
    if (offset < 0 || static_cast<std::uint32_t>(offset) >= _size ||
        std::memchr(_base + offset, 0, _size - static_cast<std::uint32_t>(offset)) == nullptr) {
        throw Xellib::Resource::CorruptImage("corrupt binary XML document: text outside the document");
    }
    return reinterpret_cast<const char*>(_base + offset);
}
