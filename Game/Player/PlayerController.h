#pragma once

#include "Xellib/Source/System/CTask.h"

#include <vector>

class TPawn;

// Least form: the player controller's list of player pawns with AddPlayer and FindPlayerByName; pad
// control, lock-on, roster changes and the camera come with player control. Update thread.
class TPlayerController : public CTask {
public:
    // Appends the pawn to the player list and makes the pawn point back at the controller.
    void AddPlayer(TPawn* pawn);
    // The player pawn of that name; null when none.
    TPawn* FindPlayerByName(const char* name) const;

private:
    std::vector<TPawn*> _players;
};
