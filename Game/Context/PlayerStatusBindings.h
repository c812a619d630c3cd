#pragma once

class CEvent;
class CGameCom;
class CPlayerSlot;
class TPawn;
struct CPracticeSettings;

// Writes the slot's identity variables ("Player1ID", "Player1Weapon1ID", "Player1Weapon2ID" with the
// slot's digit), binds the handlers that copy the pawn's status events into the slot's HUD variables
// (they go with the pawn's event object) and sends "SendPlayerUI" so the parts report at once.
// The slot and the context outlive the pawn. Update thread.
void BindPlayerStatusEvents(CPlayerSlot& slot, CGameCom& game, CEvent& pawnEvent);

// Invincibility or the health rate, berserk or its rate, and a full ecstasy gauge, as the practice
// menu chose them, sent to the pawn. Update thread.
void ApplyPracticeSettings(const CPracticeSettings& settings, TPawn& pawn);
