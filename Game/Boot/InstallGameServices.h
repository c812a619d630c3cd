#pragma once

// Installs what the shared vocabulary reads of the game: the text language, the game contexts of the
// HUD and of the common screen, and the game's variables; and the enemy AI as the characters' AI maker.
// Called once at start-up, before the frames.
void InstallGameServices();
