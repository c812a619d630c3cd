#pragma once

#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"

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

// The shop's variables: the unlock flags "OpenShopItem00".."05" and "OpenShopRing00".."17" (clear), the
// item counts "ItemNum00".."06" (0) with their maximum "ItemNumMax00".."06", the ring counts
// "RingNum00".."17" (0), "PlayerMoney" and "MoneyMax", "BigPurchase" and "UsePlayer1" (set).
inline void DeclareShopVariables(ScriptVariablePackWriter& pack, std::int32_t itemMax = 9,
                                 std::int32_t bigPurchase = 5) {
    const auto numbered = [](const char* name, int n) {
        return std::string(name) + (n < 10 ? "0" : "") + std::to_string(n);
    };
    auto& flags = pack.region("play_flag");
    for (int j = 0; j < 18; ++j) {
        if (j < 6) {
            flags.flag(numbered("OpenShopItem", j), 0);
        }
        flags.flag(numbered("OpenShopRing", j), 0);
    }
    flags.flag("UsePlayer1", 1);
    auto& vars = pack.region("play_var");
    for (int j = 0; j < 7; ++j) {
        vars.i32(numbered("ItemNum", j), 0).i32(numbered("ItemNumMax", j), itemMax);
    }
    for (int j = 0; j < 18; ++j) {
        vars.i32(numbered("RingNum", j), 0);
    }
    vars.i32("BigPurchase", bigPurchase);
    pack.region("sys_var").i32("PlayerMoney", 0).i32("MoneyMax", 9999999);
}

// The status page's variables with the shop's: the eight status ranges ("StatusHpMax" 98,
// "StatusHpMin" 0, ...), "CharacterCursor" (0) and the nine equipped rings "Chara%dEquipRing%d" (-1).
inline void DeclareStatusVariables(ScriptVariablePackWriter& pack) {
    DeclareShopVariables(pack);
    auto& ranges = pack.region("sys_var");
    for (const char* status : {"Hp", "WeaponPower", "Defense", "EXCGuage"}) {
        ranges.f32(std::string("Status") + status + "Max", 98.0f)
            .f32(std::string("Status") + status + "Min", 0.0f);
    }
    pack.region("tmp_var").i32("CharacterCursor", 0);
    for (int heroine = 0; heroine < 3; ++heroine) {
        for (int slot = 0; slot < 3; ++slot) {
            pack.region("play_var")
                .i32("Chara" + std::to_string(heroine) + "EquipRing" + std::to_string(slot), -1);
        }
    }
}

} // namespace TestSupport
