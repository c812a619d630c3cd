#pragma once

#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <vector>

class CGameCom;
class TPawn;

// Least form: the player controller's list of player pawns with AddPlayer and FindPlayerByName, the
// game context it is bound to (whose current player pawn is the first player), and the switches the
// stage turns: paused, camera restored, pad edges latched, weapon equipped directly, exchange allowed,
// and the player placed at a point. Pad control, lock-on, roster changes and the camera come with
// player control. Update thread.
class TPlayerController : public CTask {
public:
    // Appends the pawn to the player list and makes the pawn point back at the controller; the first
    // player becomes the bound context's current player pawn.
    void AddPlayer(TPawn* pawn);
    // The player pawn of that name; null when none.
    TPawn* FindPlayerByName(const char* name) const;
    const std::vector<TPawn*>& GetPlayers() const { return _players; }
    // The current player; null when none.
    TPawn* GetPlayerPawn() const { return _players.empty() ? nullptr : _players.front(); }

    void BindGameCom(CGameCom* game) { _game = game; }
    // Gives the player back the camera and the control.
    void RestoreCamera() { ++cameraRestored; }
    // Looks each carried-over health entry up by name; no health is taken from it.
    void LookUpCarriedHpRates() const;
    // The current player stands at the point.
    void PlacePlayer(const Xellib::Vector4& position, const Xellib::Vector4& rotation);
    void FocusCameraOnPlayer() { ++cameraFocused; }
    // Paused as the pause button does it.
    void Pause() { paused = true; }
    void LatchPadEdges() {
        paused = false;
        ++padEdgesLatched;
    }
    void EquipWeaponDirect(bool main) { directWeapon = main ? 1 : 0; }

    std::int32_t cameraRestored = 0;
    std::int32_t cameraFocused = 0;
    std::int32_t padEdgesLatched = 0;
    bool paused = false;
    // -1 none, 1 main weapon, 0 sub weapon.
    std::int32_t directWeapon = -1;
    bool exchangeAllowed = true;
    // Posted to the owner when the pause button is pressed.
    std::int32_t pauseEvent = 2;

private:
    std::vector<TPawn*> _players;
    CGameCom* _game = nullptr;
};
