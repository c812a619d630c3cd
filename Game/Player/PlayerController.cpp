#include "Game/Player/PlayerController.h"

#include "Game/Pawn/Pawn.h"

#include <cstring>

void TPlayerController::AddPlayer(TPawn* pawn) {
    _players.push_back(pawn);
    pawn->SetController(this);
}

TPawn* TPlayerController::FindPlayerByName(const char* name) const {
    for (TPawn* pawn : _players) {
        if (name != nullptr && std::strcmp(pawn->GetName().c_str(), name) == 0) {
            return pawn;
        }
    }
    return nullptr;
}
