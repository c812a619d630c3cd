#pragma once

#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

class CGameCom;
class TPawn;

// One buff of a ring kind: its kind (0 health, 1 attack, 2 defence), the value worn alone and the value
// when another heroine wears the same ring.
struct CRingBuff {
    std::int32_t kind = 0;
    float normal = 1.0f;
    float paired = 1.0f;
};

// The factors the rings of one heroine give.
struct CRingBuffRates {
    float health = 1.0f;
    float attack = 1.0f;
    float defence = 1.0f;
};

// The player's items, money and rings over the context's variables, with the rules of item use and ring
// buffs. The boot loader owns the one inventory. Threads: Update thread.
class CGameInventory {
public:
    static constexpr std::int32_t kItemKinds = 7;
    static constexpr std::int32_t kRingKinds = 18;

    explicit CGameInventory(CGameCom& game);
    ~CGameInventory();
    CGameInventory(const CGameInventory&) = delete;
    CGameInventory& operator=(const CGameInventory&) = delete;

    static CGameInventory* GetGlobal();

    // Uses one item of the kind on the pawn; true when it was used up (and counted down).
    bool UseItem(TPawn& pawn, std::int32_t kind);
    bool TryHeal(TPawn& pawn, float rate);
    bool TryAddBerserkGauge(TPawn& pawn, float rate);

    std::int32_t GetMoney() const;
    // A negative amount spends; the result stays within 0 and "MoneyMax".
    void AddMoney(std::int32_t amount);

    bool HasRing(std::int32_t kind) const { return GetRingNum(kind) > 0; }
    std::int32_t GetRingNum(std::int32_t kind) const;
    // Another heroine wears the ring too.
    bool IsRingShared(std::int32_t character, std::int32_t ring) const;
    CRingBuffRates GetRingBuffRates(std::int32_t character) const;
    // "PairRing" once two heroines wear the same ring.
    void CheckPairRing() const;
    // Starts the continuous buffs of one ring on the heroine's pawn; nothing for ring -1.
    void ApplyRingBuff(TPawn& pawn, std::int32_t character, std::int32_t ring);

    // The buffs of each ring kind, from the ring buff document.
    void SetRingBuffs(std::int32_t ring, std::vector<CRingBuff> buffs);
    // Least form: the player controller reports a pawn's cool condition (between its events
    // "StartCoolCondition" and "EndCoolCondition"); the clot reads it.
    void SetCoolCondition(const TPawn& pawn, bool cool);

private:
    const std::vector<CRingBuff>& buffsOf(std::int32_t ring) const;

    CGameCom& _game;
    std::array<std::vector<CRingBuff>, kRingKinds> _ringBuffs;
    std::unordered_set<const TPawn*> _coolPawns;
};
