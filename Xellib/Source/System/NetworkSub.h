#pragma once
// The program's side of the store. Least form: statistics and achievements come later; the overlay
// flag is already live.

struct GameOverlayActivated_t;

namespace NetworkSub {

// From the application task's first step.
void Initialize();

// Overlay flag = the record's active byte is non-zero. Runs inside SteamAPI_RunCallbacks.
void OnOverlayActivate(GameOverlayActivated_t* record);
// True while the store's overlay is shown. Any thread.
bool IsOverlayActive();

} // namespace NetworkSub
