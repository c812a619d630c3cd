// The roster side of the player controller: the heroines, the character exchange, the fall and the
// spare heroine, the recovery, the ecstasy cut-in and the post effects that follow the controlled one.
#include "Common/SystemSound.h"
#include "Game/Camera/PlayerCamera.h"
#include "Game/Context/GameCom.h"
#include "Game/Inventory/GameInventory.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptShape.h"
#include "Game/Pawn/Score.h"
#include "Game/Player/PlayerController.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Xellib/Source/System/NetworkSub.h"

#include <stdexcept>
#include <string>

namespace {

constexpr std::int32_t kRecoveryItem = 4;
// The square of 25 units, compared with a squared length to spare the square root. Offsets of 15,
// 0 and 20 give 225 + 400 = 625, which already counts as too far.
constexpr float kPartnerDistanceSquared = 625.0f;

bool useRecoveryItem(TPawn* pawn) {
    CGameInventory* inventory = CGameInventory::GetGlobal();
    return inventory != nullptr && pawn != nullptr && inventory->UseItem(*pawn, kRecoveryItem);
}

bool isNamed(const TPawn* pawn, const char* name) {
    return pawn != nullptr && name != nullptr && pawn->GetName() == name;
}

} // namespace

// Sets up a heroine as an AI-driven partner first; the first one added is then promoted to the
// controlled pawn. The entry is bound before the events are sent, so its handlers hear whatever
// those events set off.
void TPlayerController::AddPlayer(TPawn* pawn) {
    if (pawn == nullptr) {
        return;
    }
    // Entries live on the heap because the handlers in BindEntry keep a raw pointer to theirs;
    // growing the vector moves the owning pointers but not the entries.
    players.push_back(std::make_unique<PlayerEntry>());
    PlayerEntry& entry = *players.back();
    entry.controller = this;
    entry.pawn = pawn;
    pawn->SetController(this);
    BindEntry(entry);
    // Without a game context there is nothing to count into.
    if (gameCom != nullptr) {
        AttachPart<TScore>(pawn, gameCom);
    }
    Send(pawn, "StartAIControl");
    Send(pawn, "StartPlayerFriend");
    Send(pawn, "DisableRim");
    Send(pawn, "StartFallDead");
    Send(pawn, "DisableAutoDisappear");
    Send(pawn, "SleepAutoAction");
    Send(pawn, "StartSleep");
    Send(pawn, "DeathOnLanding");
    if (gameCom != nullptr && gameCom->difficulty == 4) {
        Send(pawn, "StartBerserkModeEvent");
    }
    // Runs before the promotion below because SetCurrentPlayer copies the entry's subWeapon into
    // the HUD flag, and that value is filled in here.
    ApplyActionLocks(entry);
    if (currentPawn == nullptr) {
        SetCurrentPlayer(pawn);
        if (currentPawn != nullptr) {
            FocusCameraOnPlayer();
            TurnCameraBehindPlayer();
        }
    }
}

void TPlayerController::BindEntry(PlayerEntry& entry) {
    entry.pawn->AddChild(&entry.event);
    PlayerEntry* e = &entry;
    // Binds an event that stores a fixed value in one byte of the entry and then refreshes what
    // depends on it: exchange readiness when exchangeState is true, the over-berserk effect
    // otherwise. The captures are copies because the handler outlives this call.
    auto bindState = [this, e](const char* name, std::uint8_t PlayerEntry::*field, std::uint8_t value,
                               bool exchangeState) {
        e->event.Bind(name, [this, e, field, value, exchangeState](void*) {
            e->*field = value;
            if (exchangeState) {
                UpdateExchangeReady();
            } else {
                UpdateOverBerserkEffect();
            }
            return false;
        });
    };
    bindState("StartHigh", &PlayerEntry::overBerserk, 0, false);
    bindState("StartBerserk", &PlayerEntry::overBerserk, 0, false);
    bindState("StartOverBerserk", &PlayerEntry::overBerserk, 1, false);
    e->event.Bind("EndCoolFinishDemo", [this](void*) {
        SendToAll("Active");
        return false;
    });
    // While a berserk action, a cool finish or death holds a heroine, she is not available as an
    // exchange target; the matching end event frees her again.
    bindState("OnBerserkAction", &PlayerEntry::available, 0, true);
    bindState("OffBerserkAction", &PlayerEntry::available, 1, true);
    bindState("OnOverBerserkAction", &PlayerEntry::available, 0, true);
    bindState("OffOverBerserkAction", &PlayerEntry::available, 1, true);
    bindState("StartCoolFinishAttack", &PlayerEntry::available, 0, true);
    bindState("EndCoolFinishAttack", &PlayerEntry::available, 1, true);
    bindState("Dead", &PlayerEntry::available, 0, true);
    bindState("Revive", &PlayerEntry::available, 1, true);
    e->event.Bind("StartPostVolume", [this, e](void* data) {
        if (data != nullptr) {
            CPostEffectHandle& handle = static_cast<CPostVolumeSetting*>(data)->postEffect;
            // Volumes are kept per heroine and ranked by priority, so one entered by the partner
            // is remembered and shows once control passes to her. Start and end identify a volume
            // by the address of its handle, so both must pass the same setting object.
            if (e->postVolumes.Add(&handle, handle.priority)) {
                UpdateCurrentPostVolume();
            }
        }
        return false;
    });
    e->event.Bind("EndPostVolume", [this, e](void* data) {
        if (data != nullptr && e->postVolumes.Remove(&static_cast<CPostVolumeSetting*>(data)->postEffect)) {
            UpdateCurrentPostVolume();
        }
        return false;
    });

    e->event.Bind("UseRecoveryGem", [this, e](void* data) {
        const bool used = useRecoveryItem(e->pawn);
        // Using the item also clears spareUses, which lifts the block that TryExchange puts on
        // exchanges after a fall. The sender may pass a byte to learn whether an item was used.
        if (used) {
            spareUses = 0;
        }
        if (data != nullptr) {
            *static_cast<std::uint8_t*>(data) = used ? 1 : 0;
        }
        return false;
    });
    e->event.Bind("TryRecovery", [this](void*) {
        OnTryRecovery();
        return false;
    });
    e->event.Bind("Dead", [this, e](void*) {
        OnPlayerDown(e->pawn);
        return false;
    });
    // Second half of an exchange: StartPartnerTeleport sends the partner into her teleport action,
    // and the swap or the pull happens only when this event comes back.
    e->event.Bind("OffBeforeTeleportAction", [this](void*) {
        ExchangeCharacter();
        return false;
    });
    e->event.Bind("MainUserPadShake", [this](void* data) {
        if (pad != nullptr && data != nullptr && pad->isVibrationEnabled()) {
            const auto* shake = static_cast<const PadShake*>(data);
            pad->vibrate(shake->time, shake->strength);
        }
        return false;
    });
    e->event.Bind("StartCombo", [this](void*) {
        StartAutoLockon();
        return false;
    });
    e->event.Bind("ChainCombo", [this](void*) {
        StartAutoLockon();
        return false;
    });
    e->event.Bind("OnEcstasy", [this, e](void*) {
        PlayEcstasyCutIn(e->characterIndex);
        return false;
    });
}

// The index is checked by hand, and a bad one throws instead of reading past the list, so callers
// test for an empty roster first.
PlayerEntry* TPlayerController::GetCurrentPlayer() {
    if (currentIndex < 0 || static_cast<std::size_t>(currentIndex) >= players.size()) {
        throw std::out_of_range("invalid vector<T> subscript");
    }
    return players[static_cast<std::size_t>(currentIndex)].get();
}

// Wraps round the list: with two heroines, index 1 gives entry 0. Returns null for fewer than two,
// so callers check the size before using the result.
PlayerEntry* TPlayerController::GetNextPlayer() {
    if (players.size() < 2) {
        return nullptr;
    }
    return players[(static_cast<std::size_t>(currentIndex) + 1) % players.size()].get();
}

TPawn* TPlayerController::FindPlayerByName(const char* name) const {
    for (const auto& entry : players) {
        if (isNamed(entry->pawn, name)) {
            return entry->pawn;
        }
    }
    return nullptr;
}

// Moves control to the given pawn. The old one is released and handed back to the AI while
// currentPawn still names it. currentIndex is not touched here, so a caller that switches heroines
// must set it first, as ExchangeCharacter does.
void TPlayerController::SetCurrentPlayer(TPawn* pawn) {
    if (currentPawn != nullptr) {
        ReleasePawn(currentPawn, "StartAIControl");
        Send(currentPawn, "StartPlayerFriend");
    }
    currentPawn = pawn;
    CStringHash uniqueName("player_control");
    Send(pawn, "SetUniqueName", &uniqueName);
    UpdateDashState();
    UpdateLockonState();
    UpdateLockonRotateState();
    TakeControl(pawn);
    Send(pawn, "EndPlayerFriend");
    if (gameCom == nullptr) {
        return;
    }
    for (const auto& entry : players) {
        if (entry->pawn == pawn) {
            gameCom->SetFlag("SubWeaponUiDisp", entry->subWeapon);
        }
    }
}

// Recomputes the flag from nothing: ready means no exchange is under way, there are at least two
// heroines and the next one is available. The size test must precede GetNextPlayer, which returns
// null for a single heroine.
void TPlayerController::UpdateExchangeReady() {
    exchangeReady = 0;
    if (exchangeStarted == 0 && players.size() >= 2 && GetNextPlayer()->available != 0) {
        exchangeReady = 1;
    }
}

void TPlayerController::StartPartnerTeleport() {
    // Marking the exchange as started before the refresh drops exchangeReady to 0, so no second
    // teleport can begin until ExchangeCharacter clears the mark.
    exchangeStarted = 1;
    UpdateExchangeReady();
    Send(GetNextPlayer()->pawn, "StartTeleportAction");
}

// Asks for the partner to teleport in, with control passing to her only if switchControl is set.
// With retry, an unready partner is polled for every 0.1 seconds. True means started or waiting,
// not finished; calls are refused while a poll is pending or a spare heroine is in use.
bool TPlayerController::TryExchange(bool switchControl, bool retry) {
    if (players.size() < 2 || spareUses > 0 || exchangeTimer != nullptr) {
        return false;
    }
    // In the air, each call that gets this far is counted whether or not an exchange follows, and
    // is refused once the count passes 1. Calls made on the ground leave the count alone.
    if (currentPawn != nullptr && currentPawn->grounded == 0 && ++airExchanges > 1) {
        return false;
    }
    // Stored because the choice is needed only later, when ExchangeCharacter runs from the
    // partner's event.
    switchOnExchange = switchControl ? 1 : 0;
    if (exchangeReady != 0) {
        StartPartnerTeleport();
        return true;
    }
    if (!retry) {
        return false;
    }
    exchangeTimer = StartTimer(0.1f, true, [this]() {
        if (exchangeReady == 0) {
            return;
        }
        StartPartnerTeleport();
        exchangeTimer->setState(Finished);
        // Clearing the pointer lets TryExchange accept requests again; the timer has to be
        // finished through it first.
        exchangeTimer = nullptr;
    });
    return true;
}

void TPlayerController::ExchangeCharacter() {
    if (players.size() < 2 || currentPawn == nullptr) {
        return;
    }
    // The order is filled in from the current pawn before any switch, since SetCurrentPlayer makes
    // currentPawn the arriving heroine. She lands one unit to the side of the old one, turned by
    // her yaw, with the base raised by one unit.
    TeleportOrder order;
    order.basePosition = currentPawn->GetTrans();
    order.basePosition.y += 1.0f;
    order.baseYaw = currentPawn->GetRotateY();
    RotateOffsetByYaw(order, Xellib::Vector4{-1.0f, 0.0f, 0.0f, 0.0f});
    order.focusYawOffset = -1.5707964f;
    order.focus = 1;
    order.landing = currentPawn->grounded;

    const std::size_t nextIndex = (static_cast<std::size_t>(currentIndex) + 1) % players.size();
    PlayerEntry& next = *players[nextIndex];
    if (switchOnExchange != 0) {
        if (gameCom != nullptr && (gameCom->gameMode == 1 || gameCom->gameMode == 5) &&
            next.characterIndex == 1) {
            NetworkSub::UnlockAchievement("ChangeVennInStory");
        }
        currentIndex = static_cast<std::int32_t>(nextIndex);
        SetCurrentPlayer(next.pawn);
        UpdateCurrentPostVolume();
        UpdateOverBerserkEffect();
    }
    Send(next.pawn, "StartTeleport", &order);
    friendTeleportPawn = next.pawn;
    exchangeReady = 0;
    exchangeStarted = 0;
    // After a switch the next player is a different entry: with two heroines, the one just left.
    // Readiness therefore has to be judged again from her state.
    if (GetNextPlayer()->available != 0) {
        exchangeReady = 1;
    }
}

void TPlayerController::CheckPartnerDistance() {
    if (players.size() < 2 || currentPawn == nullptr) {
        return;
    }
    const Xellib::Vector4 a = currentPawn->GetTrans();
    const Xellib::Vector4 b = GetNextPlayer()->pawn->GetTrans();
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    if (dx * dx + dy * dy + dz * dz >= kPartnerDistanceSquared) {
        TryExchange(false, false);
    }
}

// Takes control away at once, then waits five seconds before trying the spare heroine. If
// TryExchange accepts, play goes on with her; if it refuses, for want of a partner or because the
// spare was already used, GameOver is sent.
void TPlayerController::OnPlayerDown(TPawn* pawn) {
    playerDown = 1;
    controlActive = 0;
    dashHeld = 0;
    UpdateDashState();
    ReleasePawn(currentPawn, "EndControl");
    StartTimer(5.0f, false, [this, pawn]() {
        IEvent* scene = gameCom != nullptr ? gameCom->eventObject : nullptr;
        if (TryExchange(true, true)) {
            // Counted only after TryExchange, which refuses whenever spareUses is above zero. The
            // next fall then ends the game unless a recovery item has reset the count.
            ++spareUses;
            Send(pawn, "AlphaFadeOut");
            playerDown = 0;
            controlActive = controlSuspended == 0 ? 1 : 0;
            if (scene != nullptr) {
                scene->Send(CHashWrap("StartSparePlayer"), nullptr);
            }
        } else if (scene != nullptr) {
            scene->Send(CHashWrap("GameOver"), nullptr);
        }
    });
    if (gameCom != nullptr && gameCom->eventObject != nullptr) {
        gameCom->eventObject->Send(CHashWrap("DownPlayer"), nullptr);
    }
}

void TPlayerController::OnTryRecovery() {
    // The item test comes last because it consumes the item; with no fallen partner to bring back,
    // nothing is spent.
    if (players.size() < 2 || spareUses <= 0 || !useRecoveryItem(currentPawn)) {
        return;
    }
    spareUses = 0;
    TPawn* partner = GetNextPlayer()->pawn;
    Send(partner, "Revive");
    Send(partner, "StartRecovery");
    CSystemSound* sound = CSystemSound::GetGlobal();
    if (sound != nullptr && sound->IsReady()) {
        sound->PlaySe("item_heal_use");
    }
    // Needs spareUses at 0, set above, or it would be refused. Control stays where it is: the
    // revived partner is only pulled over, and only if she is ready now.
    TryExchange(false, false);
}

void TPlayerController::PlayEcstasyCutIn(std::int32_t characterIndex) {
    static constexpr const char* kCutIns[] = {"EXC_pl00_main", "EXC_pl00_sub",  "EXC_pl01_main",
                                              "EXC_pl01_sub",  "EXC_pl02_main", "EXC_pl02_sub"};
    // A heroine outside the three named ones has no cut-in.
    if (characterIndex < 0 || characterIndex > 2 || gameCom == nullptr) {
        return;
    }
    const bool main = gameCom->GetFlag("UsePlayer1") != 0 ? gameCom->GetFlag("UseMainWeaponPlayer1") != 0
                                                          : gameCom->GetFlag("UseMainWeaponPlayer2") != 0;
    // Each heroine has two names, main weapon first: index 1 with the sub weapon gives 2 * 1 + 1 =
    // 3, EXC_pl01_sub.
    const char* name = kCutIns[2 * characterIndex + (main ? 0 : 1)];
    if (playCutIn) {
        playCutIn(name, currentPawn);
    }
}

void TPlayerController::ApplyActionLocks(PlayerEntry& entry) {
    if (gameCom == nullptr) {
        return;
    }
    if (gameCom->GetFlag("OpenAction00") == 0) {
        Send(entry.pawn, "LockBerserk");
    }
    if (gameCom->GetFlag("OpenAction01") == 0) {
        Send(entry.pawn, "LockOverBerserk");
    }
    // The heroine's index is found by matching her name against the three configured ones. It must
    // be known before the sub-weapon update, which chooses the flag by it.
    for (std::int32_t i = 0; i < 3; ++i) {
        if (isNamed(entry.pawn, gameCom->GetXmlNameAt(i))) {
            entry.characterIndex = i;
            break;
        }
    }
    UpdateSubWeaponFlags(entry.characterIndex);
}

// Refreshes the heroine with this index, or the whole roster for -1. Only indices 0 and 1 have a
// sub-weapon flag; other entries keep their value.
void TPlayerController::UpdateSubWeaponFlags(std::int32_t index) {
    if (gameCom == nullptr) {
        return;
    }
    const char* name = index != -1 ? gameCom->GetXmlNameAt(index) : nullptr;
    for (auto& entry : players) {
        if ((index == -1 || isNamed(entry->pawn, name)) &&
            (entry->characterIndex == 0 || entry->characterIndex == 1)) {
            entry->subWeapon = gameCom->GetFlag(entry->characterIndex == 0 ? "OpenWep00_01" : "OpenWep01_01");
        }
    }
    if (currentPawn != nullptr) {
        gameCom->SetFlag("SubWeaponUiDisp", GetCurrentPlayer()->subWeapon);
    }
}

void TPlayerController::UpdateUsePlayer1() {
    if (gameCom == nullptr || players.empty()) {
        return;
    }
    // PlayEcstasyCutIn reads this flag to decide which player's main-weapon flag applies.
    gameCom->SetFlag("UsePlayer1",
                     gameCom->player1.characterIndex == GetCurrentPlayer()->characterIndex ? 1 : 0);
}

void TPlayerController::UpdateCurrentPostVolume() {
    if (players.empty() || gameCom == nullptr || gameCom->eventObject == nullptr) {
        return;
    }
    const PlayerEntry& entry = *GetCurrentPlayer();
    if (const auto* top = entry.postVolumes.TopAs<CPostEffectHandle>()) {
        // The top volume is copied into one member, so registering and unregistering both pass the
        // same object whichever volume is on top.
        CopyPostEffectHandle(postVolumeEffect, *top);
        gameCom->eventObject->Send(CHashWrap("RegisterPostEffect"), &postVolumeEffect);
    } else {
        gameCom->eventObject->Send(CHashWrap("UnregisterPostEffect"), &postVolumeEffect);
    }
}

void TPlayerController::UpdateOverBerserkEffect() {
    if (players.empty() || gameCom == nullptr || gameCom->difficulty == 4) {
        return;
    }
    const PlayerEntry& entry = *GetCurrentPlayer();
    // Events go out only when the shown state changes, so repeated berserk events or a switch
    // between heroines in the same state send nothing.
    if (entry.overBerserk == overBerserkShown) {
        return;
    }
    overBerserkShown = entry.overBerserk;
    if (gameCom->eventObject == nullptr) {
        return;
    }
    if (overBerserkShown != 0) {
        overBerserkEffect.name =
            overBerserkPostEffectName ? overBerserkPostEffectName() : CStringHash("overberserk_");
        gameCom->eventObject->Send(CHashWrap("RegisterPostEffect"), &overBerserkEffect);
    } else {
        gameCom->eventObject->Send(CHashWrap("UnregisterPostEffect"), &overBerserkEffect);
    }
}
