#include "Menu/Shop/ShopTable.h"

#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Game/Inventory/GameInventory.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MenuPieces.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/XmlReader.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace {

// Reads the price lists: tag 0 starts the item list, tag 1 the ring list, tag 2 is one entry (key 0 the
// id, key 1 the price) of the list last started.
class CShopXmlReader : public CXmlReader {
public:
    static constexpr std::uint32_t kMaxId = INT_MAX;
    static constexpr std::uint32_t kMaxPrice = INT_MAX;

    CShopXmlReader() : itemPrices(8), ringPrices(8) {
        itemPrices.max_load_factor(1.0f);
        ringPrices.max_load_factor(1.0f);
        Parse("Menu", "Shop");
    }

    void OnNode(CXmlNode node) override {
        VisitTree(
            node,
            [this](const CXmlNode& element) {
                switch (element.GetTag()) {
                case 0:
                    current = &itemPrices;
                    break;
                case 1:
                    current = &ringPrices;
                    break;
                case 2: {
                    std::uint32_t id = 0;
                    std::uint32_t price = 0;
                    // An entry before any list has nowhere to go; one without id or price says nothing.
                    if (current != nullptr && element.FindAttribute(0, id) &&
                        element.FindAttribute(1, price)) {
                        // Read as a negative price the goods would quietly leave the shop.
                        if (id > kMaxId || price > kMaxPrice) {
                            ErrorPrintf("shop price list: entry %u with price %u refused", id, price);
                        } else {
                            current->emplace(static_cast<std::int32_t>(id), static_cast<std::int32_t>(price));
                        }
                    }
                    break;
                }
                default:
                    break;
                }
                return true;
            },
            [](const CXmlNode&) {});
    }

    std::int32_t GetItemPrice(std::int32_t id) const { return find(itemPrices, id); }
    std::int32_t GetRingPrice(std::int32_t id) const { return find(ringPrices, id); }

private:
    using PriceMap = std::unordered_map<std::int32_t, std::int32_t>;

    static std::int32_t find(const PriceMap& prices, std::int32_t id) {
        const auto found = prices.find(id);
        return found != prices.end() ? found->second : -1;
    }

    PriceMap itemPrices;
    PriceMap ringPrices;
    PriceMap* current = nullptr;
};

struct ShopEnvironmentHolder {
    ShopEnvironment environment;
};

ShopEnvironment& environment() {
    return Xellib::Singleton<ShopEnvironmentHolder>::instance().environment;
}

const char* kOpenPatterns[2] = {"OpenShopItem%02d", "OpenShopRing%02d"};

[[noreturn]] void throwShopSubscript() {
    throw std::out_of_range("invalid vector<T> subscript");
}

} // namespace

void CShopTable::Load(CGameCom* game) {
    _game = game;
    // Only the prices come from the document: without it every price stays -1.
    std::unique_ptr<CShopXmlReader> reader;
    try {
        reader = std::make_unique<CShopXmlReader>();
    } catch (const std::exception& error) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string((std::string("shop price list refused: ") + error.what()).c_str()));
    }
    for (std::int32_t kind = 0; kind < 2; ++kind) {
        const std::int32_t count = kind == 0 ? kItems : kRings;
        for (std::int32_t j = 0; j < count; ++j) {
            CShopRecord record;
            record.id = static_cast<std::uint32_t>(j);
            if (reader != nullptr) {
                record.price = kind == 0 ? reader->GetItemPrice(j) : reader->GetRingPrice(j);
            }
            record.quantity = 0;
            record.maxCount = kind == 0 ? game->GetItemNumMax(j) : kRingMax;
            record.owned = kind == 0 ? game->GetItemNum(j) : GetShopRingNum(*game, j);
            record.name = MenuText(1, kind == 0 ? "ITEM_NAME" : "RING_NAME", j);
            record.priceText = std::to_string(record.price).c_str();
            record.open = IsOpenFlagSet(*game, kOpenPatterns[kind], j);
            lists[static_cast<std::size_t>(kind)]->push_back(std::move(record));
        }
    }
    itemCount = static_cast<std::int32_t>(items.size());
    ringCount = static_cast<std::int32_t>(rings.size());
    money = 0;
}

void CShopTable::RefreshOpenFlags() {
    for (std::int32_t kind = 0; kind < 2; ++kind) {
        const std::int32_t count = kind == 0 ? kItems : kRings;
        for (std::int32_t j = 0; j < count; ++j) {
            GetRecord(kind, j).open = IsOpenFlagSet(*_game, kOpenPatterns[kind], j);
        }
    }
}

void CShopTable::Refresh() {
    std::int64_t total = 0;
    std::array<char, kTextSize> priceText{};
    for (std::int32_t kind = 0; kind < 2; ++kind) {
        for (CShopRecord& record : *lists[static_cast<std::size_t>(kind)]) {
            if (!record.open) {
                continue;
            }
            FormatShopMoney(priceText, record.price);
            record.priceText = priceText.data();
            const auto id = static_cast<std::int32_t>(record.id);
            record.owned = kind == 0 ? _game->GetItemNum(id) : GetShopRingNum(*_game, id);
            total += static_cast<std::int64_t>(record.quantity) * record.price;
        }
    }
    FormatShopMoney(totalText, total);
    money = _game->GetVar("PlayerMoney");
    FormatShopMoney(moneyText, money);
}

CShopRecord& CShopTable::GetRecord(std::int32_t kind, std::int32_t entry) {
    return const_cast<CShopRecord&>(static_cast<const CShopTable&>(*this).GetRecord(kind, entry));
}

const CShopRecord& CShopTable::GetRecord(std::int32_t kind, std::int32_t entry) const {
    if (kind < 0 || kind > 1) {
        throwShopSubscript();
    }
    const std::vector<CShopRecord>& list = *lists[static_cast<std::size_t>(kind)];
    if (entry < 0 || static_cast<std::size_t>(entry) >= list.size()) {
        throwShopSubscript();
    }
    return list[static_cast<std::size_t>(entry)];
}

void SetShopEnvironment(const ShopEnvironment& shop) {
    environment() = shop;
}

const ShopEnvironment& GetShopEnvironment() {
    return environment();
}

void FormatShopMoney(std::array<char, CShopTable::kTextSize>& out, std::int64_t amount) {
    const int shown = static_cast<int>(std::clamp<std::int64_t>(amount, INT_MIN, INT_MAX));
    FormatInto(out, MenuText(0, "MANEY_VALUE", 0), {shown});
}

std::int32_t GetShopRingNum(const CGameCom& game, std::int32_t ring) {
    if (const CGameInventory* inventory = CGameInventory::GetGlobal()) {
        return inventory->GetRingNum(ring);
    }
    return game.GetVar(FormatVariableName("RingNum%02d", ring).text);
}

const char* GetShopPriceText(std::int32_t kind, std::int32_t entry) {
    const CShopRecord& record = GetShopEnvironment().table->GetRecord(kind, entry);
    return record.open ? record.priceText.c_str() : MenuText(0, "UNKNOWN_LISTNAME", 0);
}
