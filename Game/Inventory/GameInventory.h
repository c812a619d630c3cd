#pragma once

#include "Game/Inventory/RingBuffScript.h"

#include <cstdint>
#include <memory>

class CGameCom;
class TPawn;
class TPlayerController;

// The factors the rings of one heroine give.
struct CRingBuffRates {
    float health = 1.0f;
    float attack = 1.0f;
    float defence = 1.0f;
};

// The player's items, money and rings over the context's variables, with the rules of item use and ring
// buffs. The boot loader owns the one inventory; the inventory owns the ring buff script, which the boot
// loader reads once. Threads: Update thread.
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
    // The heroine's player pawn ends its ring buffs and starts those of her three rings again; nothing
    // without a player controller or her pawn.
    void ReapplyRingBuffs(std::int32_t character);
    // Starts the continuous buffs of one ring on the heroine's player pawn; nothing for ring -1 or
    // without her pawn.
    void ApplyRingBuff(std::int32_t character, std::int32_t ring);

    CRingBuffScript& GetRingBuffScript() { return *_ringBuffs; }
    // Set by the stage when it builds its players; null before.
    void SetPlayerController(TPlayerController* controller) { _controller = controller; }
    TPlayerController* GetPlayerController() const { return _controller; }

private:
    TPawn* findPlayer(std::int32_t character) const;

    CGameCom& _game;
    std::unique_ptr<CRingBuffScript> _ringBuffs;
    TPlayerController* _controller = nullptr;
};
