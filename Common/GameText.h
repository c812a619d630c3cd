#pragma once
// The game and cutscene texts of the five text languages. Look-ups return pointers into the loaded text
// packs (valid while the packs stay loaded) for the current text language, or null when missing.
// Threads: Load* and ReleaseGameText on the boot loader's thread before any look-up; look-ups on the
// Update thread, without locks.

#include <cstdint>

#include "Xellib/Source/System/HashWrap.h"

class CFileCatalog;

// Game-text categories, one "bin" file each in a language's game-text pack.
inline constexpr int kGameTextCategoryCount = 10;

// Files the game texts of one language from the catalogue's pack "game_text_" + language; null or
// empty means "game_text_ja" under the key "default". A pack that is missing or not loaded files nothing.
void LoadGameText(const char* language, const CFileCatalog& catalog);
// The same for the cutscene texts of "demo_text_" + language.
void LoadDemoText(const char* language, const CFileCatalog& catalog);
// Empties the game-text tables; the cutscene texts stay until exit.
void ReleaseGameText();

const char* GetGameText(int category, const char* name, int subIndex);
// Category 0, or "" when missing.
const char* GetSystemText(const char* name, int subIndex);
// Entry index of the sub-index-th entry carrying the name hash, or -1.
int FindGameTextEntry(int category, std::uint32_t nameHash, int subIndex);
const char* GetGameTextEntry(int category, int entryIndex);
int GetGameTextCount(int category);
// Callers hash the identifier text themselves.
const char* GetDemoText(CHashWrap identifier);

// Test-only: empties the cutscene texts as well.
void ReleaseAllTextsForTesting();
