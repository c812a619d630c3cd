/*
 * Turns document offsets into checked record views and reads single attributes out of them. AtSlow
 * takes over when the inline check in At fails, and either accepts a short text record near the
 * end or names the fault.
 */
#include "Xellib/Source/Resource/XmlNode.h"

CXmlNode CXmlNode::AtSlow(const CXmlDocument* document, std::uint32_t offset) {
    const std::uint64_t size = document->GetSize();
    // Sums are 64-bit so that a large offset cannot wrap past the check.
    if (std::uint64_t{offset} + 4 > size) {
        CXmlDocument::Corrupt("record outside the document");
    }
    const std::uint8_t* r = document->GetBase() + offset;
    if ((Xellib::loadU32(r) & kTextBit) != 0) {
        if (std::uint64_t{offset} + 8 > size) {
            CXmlDocument::Corrupt("text record outside the document");
        }
        // Called only for its bounds check, since GetText reads without one.
        document->TextAt(Xellib::loadI32(r + 4));
        return CXmlNode(document, offset, Kind::Text);
    }
    if (std::uint64_t{offset} + kElementHead > size) {
        CXmlDocument::Corrupt("element outside the document");
    }
    if (std::uint64_t{offset} + kElementHead + 8 * std::uint64_t{CountOf(r)} > size) {
        CXmlDocument::Corrupt("attributes outside the document");
    }
    return CXmlNode(document, offset, Kind::Element);
}

CXmlNode CXmlNode::Root(const CXmlDocument& document) {
    // Bypasses Follow, which takes offset 0 as no link.
    return At(&document, 0);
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
    // A bad text offset throws here, leaving text unchanged.
    text = attribute.ToString("");
    return true;
}

// Tells a stored 0 from a missing key, which GetValue alone reports alike.
bool CXmlNode::FindAttribute(std::uint32_t key, std::uint32_t& value) const noexcept {
    const CXmlAttribute attribute = GetAttribute(key);
    if (!attribute.IsPresent()) {
        return false;
    }
    value = attribute.GetValue();
    return true;
}
