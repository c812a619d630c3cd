#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// The fighting data of the stage data tree: pawn scripts with real parts, the character data packs
// they name, the enemies' AI data, a field with a floor and a navigation mesh, and the action adjust
// data base that declares the timeline events. Every image is the same byte for byte on every run.
//
// A fighter's script builds: the character "body" (model "body" of its data pack, movement, a
// collision capsule and a damage sphere), its action data (actions, one motion, a ground combo table
// "GroundTable" and the adjust records), health, stun, a level table, its group and the group it
// attacks. Its data pack is filed as "<pawn name>_data".
// The health the combo's one hit takes (the "melee" value of its attack, the health's damage key).
constexpr int kSlashDamage = 25;

struct FighterSpec {
    std::string pawnName;
    std::string group;       // "Player" or "Enemy"
    std::string attackGroup; // the other one
    float health = 100.0f;
    // The combo's first entry (pressed with R left, the attack button) and the action it plays.
    std::string comboAction = "Slash";
};

// Groups the start settings list: name -> bit.
const std::vector<std::pair<std::string, std::uint32_t>>& FighterGroups();

std::string FighterDataName(const std::string& pawnName);
std::vector<std::uint8_t> FighterPawnScript(const FighterSpec& spec);
std::vector<std::uint8_t> FighterDataPack(const FighterSpec& spec);

// The AI data of the zombie ("ai_zmb"): it takes the player as its target and walks up to her.
std::vector<std::uint8_t> ZombieAIData();

// An action selecter document branching on "Location": each row names a location value and the combo
// table it selects.
std::vector<std::uint8_t> SelecterDocument(const std::vector<std::pair<std::string, std::string>>& rows);
// The fighters' selecter ("Action", "Selecter"): the ground and air combo tables by "Location".
std::vector<std::uint8_t> FighterSelecterDocument();

// A field's pawn script naming its data pack, and that pack: a floor of 60 by 60 metres at height 0
// and a navigation mesh of a 3 by 3 grid of squares over it.
std::vector<std::uint8_t> FieldPawnScript(const std::string& dataName);
std::vector<std::uint8_t> FieldDataPack();

// "GameData/adjdatabase.qadjdbpkg": the event types the fighters' timelines use.
std::vector<std::uint8_t> AdjustDataBaseImage();

} // namespace TestSupport
