#pragma once

#include "Xellib/Source/System/BasicString.h"

#include <array>
#include <cstdint>
#include <vector>

class CFileCatalog;
class CGameCom;
class CUiCtrlBase;

// One item or ring of the shop.
struct CShopRecord {
    std::uint32_t id = 0;
    // -1 when the price list has none.
    std::int32_t price = -1;
    // Units in the current purchase; 0 when a page opens.
    std::int32_t quantity = 0;
    std::int32_t maxCount = 0;
    std::int32_t owned = 0;
    tsd::string name;
    tsd::string priceText;
    // For sale.
    bool open = false;
};

// What the shop sells: six items and eighteen rings with their prices from the document ("Menu", "Shop"),
// unlock states, counts and the texts the shop shows. Filled once when the status screen is set up.
// Update thread.
class CShopTable {
public:
    static constexpr std::int32_t kItems = 6;
    static constexpr std::int32_t kRings = 18;
    static constexpr std::int32_t kRingMax = 2;
    static constexpr std::size_t kTextSize = 64;

    CShopTable() = default;
    CShopTable(const CShopTable&) = delete;
    CShopTable& operator=(const CShopTable&) = delete;

    // Reads the prices and appends the records. A price list that cannot be read is refused with a log
    // line: every price is then -1 and nothing can be bought.
    void Load(CGameCom* game);
    // The unlock flags "OpenShopItem%02d" and "OpenShopRing%02d"; a list shorter than 6 or 18 raises
    // "invalid vector<T> subscript".
    void RefreshOpenFlags();
    // Price texts and owned counts of the open records, the cost of the current purchase and the money.
    void Refresh();
    // The record of kind 0 (items) or 1 (rings); outside the lists raises "invalid vector<T> subscript".
    CShopRecord& GetRecord(std::int32_t kind, std::int32_t entry);
    const CShopRecord& GetRecord(std::int32_t kind, std::int32_t entry) const;
    CGameCom* GetGame() const { return _game; }

    std::vector<CShopRecord> items;
    std::vector<CShopRecord> rings;
    // Kind 0 and kind 1.
    const std::array<std::vector<CShopRecord>*, 2> lists{&items, &rings};
    std::int32_t itemCount = 0;
    std::int32_t ringCount = 0;
    std::int32_t money = 0;
    std::array<char, kTextSize> totalText{};
    std::array<char, kTextSize> moneyText{};

private:
    CGameCom* _game = nullptr;
};

// The shop widgets' surroundings, stored by the status screen before any of them is set up: the screen
// whose elements they bind, the shop table, the game context and the catalogue holding the icons.
struct ShopEnvironment {
    CUiCtrlBase* controller = nullptr;
    CShopTable* table = nullptr;
    CGameCom* game = nullptr;
    CFileCatalog* catalog = nullptr;
};
void SetShopEnvironment(const ShopEnvironment& environment);
const ShopEnvironment& GetShopEnvironment();

// "MANEY_VALUE" with an amount worked out in 64 bits, shown within the integers a format takes.
void FormatShopMoney(std::array<char, CShopTable::kTextSize>& out, std::int64_t amount);
// The owned count of a ring ("RingNum%02d"), as the inventory keeps it.
std::int32_t GetShopRingNum(const CGameCom& game, std::int32_t ring);
// The record's price text when it is for sale, else "UNKNOWN_LISTNAME" (empty when missing); the table
// is the environment's.
const char* GetShopPriceText(std::int32_t kind, std::int32_t entry);
