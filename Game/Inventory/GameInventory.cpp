/*
 * Spends items and money held by the game context and turns equipped rings into buffs. Item
 * effects are asked for by sending an event with a request to the pawn, whose answer decides
 * whether the item is used up. Ring effects come from the ring script: each player record names
 * the rings worn, and a ring also worn by another character uses its shared value. The same ring
 * data can be read as combined rates or sent to the pawn as continuous buffs.
 */
#include "Game/Inventory/GameInventory.h"

#include "Game/Character/Buff.h"
#include "Game/Character/InstantBuff.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Player/PlayerController.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/NetworkSub.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

std::atomic<CGameInventory*> g_inventory{nullptr};

// The argument of "TryHeal" and "TryAddBerserkGauge".
struct RateRequest {
    float rate;
    std::uint8_t done;
};

// The result starts at 0, so a pawn that does not answer counts as not started and the item is
// kept.
bool startInstanceBuff(TPawn& pawn, std::int32_t kind, float rate) {
    InstanceBuffRequest request{kind, rate, 0.0f, 30.0f, 0};
    pawn.Send(CHashWrap("StartInstanceBuff"), &request);
    return request.result != 0;
}

// As with the instance buff, done stays 0 unless the receiver sets it. The request lives on the
// stack and is valid only during the send.
bool sendRate(TPawn& pawn, const char* event, float rate) {
    RateRequest request{rate, 0};
    pawn.Send(CHashWrap(event), &request);
    return request.done != 0;
}

// Words 9, 10 and 11 of a player record are the ring slots; -1 marks an empty one.
constexpr std::int32_t kFirstRingWord = 9;
constexpr std::int32_t kRingSlots = 3;
constexpr const char* kPlayerPawnNames[CGameCom::kCharacterCount] = {"pl00_eko", "pl01_venn", "pl02_oru"};

// The script's block goes into the first free record of the memory registry, under the inventory's tag.
void recordAllocation(const CRingBuffScript* script) {
    Xellib::Memory* memory = Xellib::Memory::getInstance();
    Xellib::MemoryRecord record;
    for (int index = 0; index < static_cast<int>(Xellib::Memory::kCapacity); ++index) {
        // A null base marks a free record. If none is free, the loop ends and the block is simply
        // not recorded.
        if (memory->getRecord(index, record) && record.base == nullptr) {
            record.base = const_cast<CRingBuffScript*>(script);
            record.size = sizeof(CRingBuffScript);
            record.kind = Xellib::kMemoryHeap;
            std::snprintf(record.sourceFile, sizeof record.sourceFile, "%s",
                          "Game\\Inventory\\CGameInventory");
            std::snprintf(record.function, sizeof record.function, "%s", "CGameInventory::CGameInventory");
            record.line = 44;
            memory->setRecord(index, record);
            return;
        }
    }
}

} // namespace

CGameInventory::CGameInventory(CGameCom& game)
    : _game(game), _ringBuffs(std::make_unique<CRingBuffScript>()) {
    recordAllocation(_ringBuffs.get());
    g_inventory.store(this, std::memory_order_release);
}

CGameInventory::~CGameInventory() {
    // The record goes while the block still exists; the member is destroyed only after this body.
    Xellib::Memory::getInstance()->removeRecord(_ringBuffs.get());
    CGameInventory* self = this;
    // Clears the global pointer only if it still names this object, so an inventory created later
    // stays published.
    g_inventory.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

CGameInventory* CGameInventory::GetGlobal() {
    return g_inventory.load(std::memory_order_acquire);
}

// An item is spent only when its effect took hold: the count is checked first, the effect tried
// next, and the books are changed last.
bool CGameInventory::UseItem(TPawn& pawn, std::int32_t kind) {
    if (_game.gameMode == 4 || kind < 0 || kind >= kItemKinds) {
        return false;
    }
    const std::int32_t count = _game.GetItemNum(kind);
    if (count <= 0) {
        return false;
    }
    bool used = false;
    switch (kind) {
    case 0:
        used = TryHeal(pawn, _game.GetVarFloat("CureGem_Heal"));
        break;
    case 1:
        used = startInstanceBuff(pawn, 0, _game.GetVarFloat("PowerGam_AtkRate"));
        break;
    case 2:
        used = startInstanceBuff(pawn, 3, _game.GetVarFloat("RapidGem_SpdRate"));
        break;
    case 3:
        used = startInstanceBuff(pawn, 4, 1.0f);
        break;
    case 4:
        // The player controller carries out this one.
        used = true;
        break;
    case 5:
        used = TryAddBerserkGauge(pawn, _game.GetVarFloat("Statue_BerserkDecRate"));
        break;
    default:
        // The remaining kind depends on the pawn's state: it heals while coolCondition is set and
        // fills the gauge otherwise.
        used = pawn.coolCondition != 0 ? TryHeal(pawn, _game.GetVarFloat("Clot_Heal"))
                                       : TryAddBerserkGauge(pawn, _game.GetVarFloat("Clot_BerserkAddRate"));
        break;
    }
    if (used) {
        // Record 13 is "RecordUseItem". The run without items ends here too, and going down to 0
        // keeps the item's obtained mark.
        _game.AddRecord(13);
        _game.SetVar("NoItemClearCount", 0);
        _game.SetItemNum(kind, count - 1);
    }
    return used;
}

bool CGameInventory::TryHeal(TPawn& pawn, float rate) {
    return sendRate(pawn, "TryHeal", rate);
}

bool CGameInventory::TryAddBerserkGauge(TPawn& pawn, float rate) {
    return sendRate(pawn, "TryAddBerserkGauge", rate);
}

std::int32_t CGameInventory::GetMoney() const {
    return _game.GetVar("PlayerMoney");
}

void CGameInventory::AddMoney(std::int32_t amount) {
    // In 64 bits: a large amount or a damaged maximum must not wrap.
    const std::int64_t money = _game.GetVar("PlayerMoney");
    const std::int64_t room = static_cast<std::int64_t>(_game.GetVar("MoneyMax")) - money;
    // With 900 held and a maximum of 1000, adding 250 gives 1000 and adding -950 gives 0. Money
    // above the maximum has negative room, so even an amount of 0 brings it down to the maximum.
    const std::int64_t result = std::max<std::int64_t>(0, money + std::min<std::int64_t>(amount, room));
    _game.SetVar("PlayerMoney", static_cast<std::int32_t>(std::min<std::int64_t>(result, INT32_MAX)));
}

std::int32_t CGameInventory::GetRingNum(std::int32_t kind) const {
    char name[32];
    std::snprintf(name, sizeof name, "RingNum%02d", kind);
    return _game.GetVar(name);
}

// Looks for the ring in the slots of the other characters. Callers must rule out -1 first, since
// it would match an empty slot.
bool CGameInventory::IsRingShared(std::int32_t character, std::int32_t ring) const {
    for (std::int32_t other = 0; other < CGameCom::kCharacterCount; ++other) {
        if (other == character) {
            continue;
        }
        const std::int32_t* record = _game.GetPlayerRecord(_game.GetSaveSlot(), other);
        if (std::find(record + kFirstRingWord, record + kFirstRingWord + kRingSlots, ring) !=
            record + kFirstRingWord + kRingSlots) {
            return true;
        }
    }
    return false;
}

// Multiplies the values of all worn rings onto the starting rates, separately for health, attack
// and defence; buffs of other kinds are left out.
CRingBuffRates CGameInventory::GetRingBuffRates(std::int32_t character) const {
    CRingBuffRates rates;
    const std::int32_t* record = _game.GetPlayerRecord(_game.GetSaveSlot(), character);
    for (std::int32_t slot = 0; slot < kRingSlots; ++slot) {
        const std::int32_t ring = record[kFirstRingWord + slot];
        if (ring == -1) {
            continue;
        }
        const bool shared = IsRingShared(character, ring);
        for (const CRingBuff& buff : _ringBuffs->GetRingBuffs(ring)) {
            const float value = shared ? buff.sharedValue : buff.value;
            if (buff.kind == 0) {
                rates.health *= value;
            } else if (buff.kind == 1) {
                rates.attack *= value;
            } else if (buff.kind == 2) {
                // A defence value below 1 is taken as a reduction: 0.2 multiplies by 0.8, while
                // 1.25 multiplies by 1.25 directly.
                rates.defence *= value < 1.0f ? 1.0f - value : value;
            }
        }
    }
    return rates;
}

// Stops at the first ring worn by two characters, so one call asks for the achievement at most
// once.
void CGameInventory::CheckPairRing() const {
    for (std::int32_t character = 0; character < CGameCom::kCharacterCount; ++character) {
        const std::int32_t* record = _game.GetPlayerRecord(_game.GetSaveSlot(), character);
        for (std::int32_t slot = 0; slot < kRingSlots; ++slot) {
            const std::int32_t ring = record[kFirstRingWord + slot];
            if (ring != -1 && IsRingShared(character, ring)) {
                NetworkSub::UnlockAchievement("PairRing");
                return;
            }
        }
    }
}

// Null without a controller or for a number outside the name table, so callers must check the
// result.
TPawn* CGameInventory::findPlayer(std::int32_t character) const {
    if (_controller == nullptr || character < 0 || character >= CGameCom::kCharacterCount) {
        return nullptr;
    }
    return _controller->FindPlayerByName(kPlayerPawnNames[character]);
}

void CGameInventory::ReapplyRingBuffs(std::int32_t character) {
    TPawn* pawn = findPlayer(character);
    if (pawn == nullptr) {
        return;
    }
    // The old buffs end before the slots are applied again; otherwise they would still run beside
    // the new ones.
    pawn->Send(CHashWrap("EndContinuousBuff"), nullptr);
    const std::int32_t* record = _game.GetPlayerRecord(_game.GetSaveSlot(), character);
    for (std::int32_t slot = 0; slot < kRingSlots; ++slot) {
        // Empty slots are passed on as well; ApplyRingBuff returns at once for -1.
        ApplyRingBuff(character, record[kFirstRingWord + slot]);
    }
}

void CGameInventory::ApplyRingBuff(std::int32_t character, std::int32_t ring) {
    TPawn* pawn = ring != -1 ? findPlayer(character) : nullptr;
    if (pawn == nullptr) {
        return;
    }
    const bool shared = IsRingShared(character, ring);
    // One ring can carry several buffs, each sent as its own event. Kinds are passed on
    // unfiltered, unlike in GetRingBuffRates.
    for (const CRingBuff& buff : _ringBuffs->GetRingBuffs(ring)) {
        ContinuousBuffRequest request{buff.kind, shared ? buff.sharedValue : buff.value};
        pawn->Send(CHashWrap("StartContinuousBuff"), &request);
    }
}
