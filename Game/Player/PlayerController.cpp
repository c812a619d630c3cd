#include "Game/Player/PlayerController.h"

#include "Game/GameCom.h"
#include "Game/Pawn/Pawn.h"

#include <cstring>

void TPlayerController::AddPlayer(TPawn* pawn) {
    _players.push_back(pawn);
    pawn->SetController(this);
    if (_game != nullptr && _players.size() == 1) {
        _game->playerPawn = pawn;
    }
}

TPawn* TPlayerController::FindPlayerByName(const char* name) const {
    for (TPawn* pawn : _players) {
        if (name != nullptr && std::strcmp(pawn->GetName().c_str(), name) == 0) {
            return pawn;
        }
    }
    return nullptr;
}

void TPlayerController::LookUpCarriedHpRates() const {
    if (_game == nullptr) {
        return;
    }
    for (const auto& [name, rate] : _game->carriedHealth) {
        (void)rate;
        (void)FindPlayerByName(name.c_str());
    }
}

void TPlayerController::PlacePlayer(const Xellib::Vector4& position, const Xellib::Vector4& rotation) {
    if (TPawn* pawn = GetPlayerPawn()) {
        pawn->SetTrans(position);
        pawn->SetRotate(rotation);
    }
}
