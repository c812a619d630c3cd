#include "Game/Pawn/EquipSlots.h"

#include "Game/Pawn/PawnScript.h"
#include "Xellib/Source/System/CheckedIndex.h"
#include "Xellib/Source/System/Singleton.h"

#include <utility>

namespace {

std::array<CHashWrap, 54> makeCostumeSlots() {
    static constexpr const char* kGroups[][6] = {
        {"Costume0000", "Costume0001", "Costume0002", "Costume0100", "Costume0101", "Costume0102"},
    };
    static constexpr const char* kTriples[][3] = {
        {"Costume1000", "Costume1001", "Costume1002"},
        {"Costume1100", "Costume1101", "Costume1102"},
        {"Costume1200", "Costume1201", "Costume1202"},
        {"Costume1300", "Costume1301", "Costume1302"},
    };
    std::array<CHashWrap, 54> slots;
    std::size_t at = 0;
    for (int repeat = 0; repeat < 3; ++repeat) {
        for (const char* name : kGroups[0]) {
            slots[at++] = CHashWrap(name);
        }
    }
    for (const auto& triple : kTriples) {
        for (int repeat = 0; repeat < 3; ++repeat) {
            for (const char* name : triple) {
                slots[at++] = CHashWrap(name);
            }
        }
    }
    return slots;
}

std::array<CHashWrap, 12> makeWeaponSlots() {
    std::array<CHashWrap, 12> slots;
    const char* names[] = {"MainWeaponA", "MainWeaponB", "SubWeaponA", "SubWeaponB"};
    for (std::size_t i = 0; i < slots.size(); ++i) {
        slots[i] = CHashWrap(names[i % 4]);
    }
    return slots;
}

template <typename LoadOne> void loadItemScripts(CCacheResource* cache, LoadOne&& loadOne) {
    for (std::size_t slot = 0; slot < kItemPawnScriptCount; ++slot) {
        auto script = std::make_unique<CPawnScript>(cache);
        loadOne(*script, ItemPawnScriptNames[slot]);
        script->LoadResources();
        ItemPawnScripts[slot] = std::move(script);
    }
}

} // namespace

const std::array<CHashWrap, 54> CostumeSlotNames = makeCostumeSlots();
const std::array<CHashWrap, 12> WeaponSlotNames = makeWeaponSlots();

const std::array<const char*, kItemPawnScriptCount> ItemPawnScriptNames = {
    "prop_item00_cure",     "prop_item01_pow",    "prop_item02_rapid",  "prop_item03_maga",
    "prop_item04_recovery", "prop_item05_kakera", "prop_item06_kekkai", "prop_item07_rainbow",
    "orb00_yellow",         "orb01_red",
};

std::array<std::unique_ptr<CPawnScript>, kItemPawnScriptCount> ItemPawnScripts;

void PreloadItemScripts(CCacheResource* cache) {
    loadItemScripts(cache, [](CPawnScript& script, const char* name) { script.Load(name); });
}

void PreloadItemScripts(const DataPack::Head& pack, CCacheResource* cache) {
    loadItemScripts(cache, [&pack](CPawnScript& script, const char* name) { script.Load(pack, name); });
}

void ReleaseItemPawnScripts() {
    for (auto& slot : ItemPawnScripts) {
        slot.reset();
    }
}

CPawnScript* GetItemPawnScript(std::size_t slot) {
    return Xellib::checkedAt(ItemPawnScripts, slot).get();
}

namespace {
const Xellib::SingletonResetRegistration g_resetEquipSlots(&ReleaseItemPawnScripts);
} // namespace
