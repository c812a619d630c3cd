#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstddef>
#include <memory>

class CPawnScript;
class CFileCatalog;
using CCacheResource = CFileCatalog;
namespace DataPack {
class Head;
}

// Part-slot names of the costume (by costume index 0-53) and of the weapons (by weapon index 0-11; the
// same table serves main and sub weapons).
extern const std::array<CHashWrap, 54> CostumeSlotNames;
extern const std::array<CHashWrap, 12> WeaponSlotNames;

// The pawn scripts of the drop items and orbs, slot i holding the script named ItemPawnScriptNames[i].
inline constexpr std::size_t kItemPawnScriptCount = 10;
extern const std::array<const char*, kItemPawnScriptCount> ItemPawnScriptNames;
extern std::array<std::unique_ptr<CPawnScript>, kItemPawnScriptCount> ItemPawnScripts;

// Loads the ten scripts in slot order and requests their files from the cache, each replacing (and deleting)
// the one before; from the system document pack or the given pack. Threads: Update thread.
void PreloadItemScripts(CCacheResource* cache);
void PreloadItemScripts(const DataPack::Head& pack, CCacheResource* cache);
// The boot loader's name for the same load.
inline void LoadItemPawnScripts(CCacheResource* cache) {
    PreloadItemScripts(cache);
}
inline void LoadItemPawnScripts(const DataPack::Head& pack, CCacheResource* cache) {
    PreloadItemScripts(pack, cache);
}
// Deletes every slot's script. Threads: Update thread.
void ReleaseItemPawnScripts();
// The script of slot 0-9; another index throws "invalid array<T, N> subscript".
CPawnScript* GetItemPawnScript(std::size_t slot);
