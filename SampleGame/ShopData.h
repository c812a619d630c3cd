#pragma once

#include "SampleGame/Writers/BinaryXmlWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// One price entry: the item or ring id and its price.
using ShopPrice = std::pair<std::int32_t, std::int32_t>;

// The shop's price lists ("Menu"/"Shop"): entries written before any list (tag 2 straight under the
// root), then the item list (tag 0) and the ring list (tag 1), each entry a tag-2 child with the id
// (key 0) and the price (key 1).
inline std::vector<std::uint8_t> ShopPriceDocument(const std::vector<ShopPrice>& items,
                                                   const std::vector<ShopPrice>& rings,
                                                   const std::vector<ShopPrice>& beforeLists = {}) {
    BinaryXmlWriter document;
    const auto entries = [&document](BinaryXmlWriter::NodeId parent, const std::vector<ShopPrice>& prices) {
        for (const auto& [id, price] : prices) {
            const auto entry = document.element(parent, 2);
            document.integer(entry, 0, id).integer(entry, 1, price);
        }
    };
    entries(document.root(), beforeLists);
    entries(document.element(document.root(), 0), items);
    entries(document.element(document.root(), 1), rings);
    return document.build();
}

} // namespace TestSupport
