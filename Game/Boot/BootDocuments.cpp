#include "Game/Boot/BootDocuments.h"

void CBootDocumentReader::Load() {
    _elements = 0;
    Parse(CStringHash(_category), CStringHash(_name));
    _loaded = true;
}

void CBootDocumentReader::OnNode(CXmlNode node) {
    // A document holds at most size / 4 records; more siblings than that are shared links.
    std::uint64_t budget = node.GetDocumentSize() / 4 + 1;
    for (CXmlNode element = node; !element.IsEnd() && budget-- > 0; element = element.NextSibling()) {
        ++_elements;
    }
}
