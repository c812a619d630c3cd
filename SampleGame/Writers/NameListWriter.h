#pragma once

#include "SampleGame/Writers/BinaryXmlWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// The name-list document ("Menu", "NameList"): under one container, each list a tag-3 element named by
// attribute 4 holding its entries as tag-4 elements with their text in attribute 3.
inline std::vector<std::uint8_t>
nameListDocument(const std::vector<std::pair<std::string, std::vector<std::string>>>& lists) {
    BinaryXmlWriter doc;
    const auto top = doc.element(doc.root(), 9);
    for (const auto& [name, entries] : lists) {
        const auto list = doc.element(top, 3);
        doc.hashOf(list, 4, name);
        for (const std::string& text : entries) {
            doc.string(doc.element(list, 4), 3, text);
        }
    }
    return doc.build();
}

// The three lists the game uses, for the heroines "pl00_eko", "pl01_venn", "pl02_oru".
inline std::vector<std::uint8_t> heroineNameLists() {
    return nameListDocument({{"XmlName", {"pl00_eko", "pl01_venn", "pl02_oru"}},
                             {"AIDataName", {"ai_eko", "ai_venn", "ai_oru"}},
                             {"FieldName", {"bg00_town", "bg01_forest", "bg02_castle"}}});
}

} // namespace TestSupport
