#pragma once

#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>

class CGameCom;
class TPawn;
class TPlayerController;

// Watches the controlled heroine: her hits and defeats become the combo and beat counters and screen
// blood, her parries the parry achievements, her cool timing the combo HUD; it also wakes the
// controller once a second to pull a distant partner back. Made by TakeControl, ended by ReleasePawn.
// Threads: Update thread.
class TPlayerMonitor : public CTask {
public:
    TPlayerMonitor(TPlayerController* controller, TPawn* pawn, CGameCom* gameCom);

    // Starts the partner-distance timer; then idles.
    std::int32_t first() override;

    TPlayerController* controller;
    TPawn* pawn;
    CGameCom* gameCom;
    CEvent event;
    CHashWrap parryAttacker;
    std::uint32_t parryCount = 0;
    std::uint8_t coolWindow = 0;
    std::uint8_t parrySucceeded = 0;
    std::uint8_t coolStatus = 0;

private:
    void BindHandlers();
    void OnHitAttack();
    void OnSuccessParry(void* contacts);
    void OnCameraZoom(const void* request);
};
