/*
 * Bounds the text of a binary XML image once, so that later text lookups need one offset compare,
 * and raises the corruption errors.
 */
#include "Xellib/Source/Resource/XmlDocument.h"

#include "Xellib/Source/Resource/CorruptImage.h"

#include <string>

CXmlDocument::CXmlDocument(const std::uint8_t* base, std::uint32_t size) noexcept
    : _base(base), _size(base != nullptr ? size : 0), _textEnd(0) {
    // With 10 bytes and the last NUL at index 7, _textEnd becomes 8.
    for (std::uint32_t at = _size; at > 0; --at) {
        if (_base[at - 1] == 0) {
            _textEnd = at;
            break;
        }
    }
}

void CXmlDocument::Corrupt(const char* why) {
    throw Xellib::Resource::CorruptImage(std::string("corrupt binary XML document: ") + why);
}

void CXmlDocument::TextOutside() {
    Corrupt("text outside the document");
}
