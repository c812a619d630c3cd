/*
 * Turns events heard on one pawn's hub into game-context counters, HUD values, achievements,
 * screen blood and camera zooms. The constructor hangs the event node on the pawn and binds the
 * handlers, which then do the work as events arrive, while first() adds a repeating timer for the
 * controller. Cool timing and parries span several events, so their state is kept in members
 * between calls. Handlers that write to the game context first check that there is one.
 */
#include "Game/Player/PlayerMonitor.h"

#include "Game/Camera/CameraZoom.h"
#include "Game/Camera/GameCamera.h"
#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Player/PlayerController.h"
#include "Game/Presentation/ScreenBlood.h"
#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Xellib/Source/System/NetworkSub.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <cstring>

namespace {

// Counters stop rising here, ten below the largest 32-bit signed value, so adding one can never
// overflow.
constexpr std::int32_t kCounterLimit = 0x7FFFFFF5;
constexpr std::int32_t kHundredHitStat = 8;

// The boss name of the attack that was parried; 0 for an ordinary enemy or no attack sender.
std::uint32_t parriedBoss(void* contacts) {
    const auto* hits = static_cast<const XelEngine::Component::HitList*>(contacts);
    auto* sender = dynamic_cast<XelEngine::Component::Action::CollisionAttackSend*>(hits->partner);
    if (sender == nullptr) {
        return 0;
    }
    const HitRecord* record = HitRecord::FromAttack(sender->_atkParam);
    return record != nullptr ? record->bossName : 0;
}

} // namespace

TPlayerMonitor::TPlayerMonitor(TPlayerController* controller, TPawn* pawn, CGameCom* gameCom)
    : controller(controller), pawn(pawn), gameCom(gameCom) {
    // The hub must own the event node and the handlers must be bound before StartIdling goes out,
    // or the monitor could not hear events raised by that send.
    pawn->AddChild(&event);
    BindHandlers();
    pawn->Send("StartIdling", nullptr);
}

std::int32_t TPlayerMonitor::first() {
    TPlayerController* watched = controller;
    // The lambda copies the controller pointer, so a tick does not read the monitor; the
    // controller has to outlive the timer.
    auto check = [watched]() { watched->CheckPartnerDistance(); };
    appendChild(TTimerEvent<decltype(check)>::Create(check, 1.0f, true, nullptr, 0, false));
    return Idle;
}

void TPlayerMonitor::BindHandlers() {
    event.Bind("HitAttack", [this](void*) {
        OnHitAttack();
        return false;
    });
    event.Bind("DefeatEnemy", [this](void*) {
        if (gameCom != nullptr) {
            gameCom->AddRenzetuNum();
            const std::int32_t beaten = gameCom->GetBeatNum();
            if (beaten < kCounterLimit) {
                gameCom->SetBeatNum(beaten + 1);
            }
        }
        return false;
    });
    event.Bind("StartCameraZoom", [this](void* data) {
        OnCameraZoom(data);
        return false;
    });
    event.Bind("UpdateAction", [this](void* data) {
        if (gameCom == nullptr) {
            return false;
        }
        const auto* block = static_cast<const UpdateActionBlock*>(data);
        // The timing bar needs both an open window and a record to draw; otherwise the bar of the
        // previous action is taken down.
        if (coolWindow != 0 && block != nullptr && block->record != nullptr) {
            CActionManagerComponent::ShowComboTiming(*gameCom, *block->record, block->length);
        } else {
            gameCom->DisableComboTiming();
        }
        gameCom->SetSuccessComboTiming(0);
        return false;
    });
    event.Bind("UpdateCoolComboStatus", [this](void* data) {
        coolStatus = *static_cast<const std::uint8_t*>(data);
        // A new status also resets the window. The status is kept apart because LeachLastCombo
        // clears only the window, and a later bar request can reopen it from the status.
        coolWindow = coolStatus;
        return false;
    });
    event.Bind("UpdateActionFrame", [this](void* data) {
        if (gameCom != nullptr) {
            // The action manager counts its frames as a float; the bar's cursor takes whole frames.
            gameCom->SetVar("CoolComboCharaFrame",
                            static_cast<std::int32_t>(*static_cast<const float*>(data)));
        }
        return false;
    });
    event.Bind("LeachLastCombo", [this](void*) {
        coolWindow = 0;
        return false;
    });
    event.Bind("RequestRenderCoolTimingBar", [this](void* data) {
        // Bitwise, so a request can only keep bits the status already has: status 1 and request 1
        // give 1, status 0 gives 0 for any request.
        coolWindow = coolStatus & *static_cast<const std::uint8_t*>(data);
        return false;
    });
    event.Bind("SuccessInputCool", [this](void*) {
        if (gameCom != nullptr) {
            gameCom->SetSuccessComboTiming(1);
        }
        PadShake shake{8.0f, 1.0f};
        // The pad is reached through the pawn's hub: the player controller binds MainUserPadShake
        // there and checks the pad and its vibration setting.
        this->pawn->Send("MainUserPadShake", &shake);
        return false;
    });
    event.Bind("HitDamage", [this](void*) {
        if (gameCom != nullptr) {
            gameCom->playerDamaged = 1;
        }
        return false;
    });
    event.Bind("StartParry", [this](void*) {
        parrySucceeded = 0;
        return false;
    });
    event.Bind("SuccessParry", [this](void* data) {
        OnSuccessParry(data);
        return false;
    });
    event.Bind("EndParry", [this](void*) {
        // A parry that ends without a success breaks the streak; a success against an ordinary
        // enemy sets the flag too and so keeps it.
        if (parrySucceeded == 0) {
            parryCount = 0;
        }
        return false;
    });
    event.Bind("StartGoddessRevovery", [this](void* data) {
        if (gameCom != nullptr && data != nullptr) {
            gameCom->VisitGoddessArea(static_cast<const CStringHash*>(data)->GetString());
        }
        return false;
    });
}

void TPlayerMonitor::OnHitAttack() {
    if (gameCom != nullptr) {
        const std::int32_t combo = gameCom->GetComboNum();
        if (combo < kCounterLimit) {
            gameCom->SetComboNum(combo + 1);
            if (combo != 0 && combo % 100 == 0) {
                gameCom->AddStatCount(kHundredHitStat);
            }
        }
    }
    SpawnScreenBlood();
}

// Counts successive parries of one boss. The first one counted fixes the attacker; another boss
// neither counts nor resets, so three parries of one, one of another and one more of the first
// give 4. The tests for 5 and 10 are equalities, so each unlock is requested once per streak.
void TPlayerMonitor::OnSuccessParry(void* contacts) {
    parrySucceeded = 1;
    NetworkSub::UnlockAchievement("FirstParrySuccess");
    if (contacts == nullptr) {
        return;
    }
    const std::uint32_t boss = parriedBoss(contacts);
    if (boss == 0) {
        return;
    }
    if (parryCount == 0) {
        parryAttacker = CHashWrap(boss);
    }
    if (boss != parryAttacker.GetHash()) {
        return;
    }
    ++parryCount;
    if (parryCount == 5) {
        NetworkSub::UnlockAchievement("5ParrySuccessSameBoss");
    } else if (parryCount == 10) {
        NetworkSub::UnlockAchievement("10ParrySuccessSameBoss");
    }
}

void TPlayerMonitor::OnCameraZoom(const void* request) {
    if (gameCom == nullptr || gameCom->cameraSlowZoom == 0 || GetCurrentGameCamera() == nullptr) {
        return;
    }
    if (request == nullptr) {
        CameraZoom::Start(CameraZoomParam{});
        return;
    }
    const auto& param = *static_cast<const CameraZoomParam*>(request);
    // A null request means default parameters, while a negative wait time drops the request.
    if (param.waitTime >= 0.0f) {
        CameraZoom::Start(param);
    }
}
