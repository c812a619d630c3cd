#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

class PawnScriptWriter;

// The fighting data of the stage data tree: pawn scripts with real parts, the character data packs
// they name, the enemies' AI data, a field with a floor and a navigation mesh, and the action adjust
// data base that declares the timeline events. Every image is the same byte for byte on every run.
//
// A fighter's script builds: the character "body" (model "body" of its data pack, movement, a
// collision capsule and a damage sphere), its action data (standing, walking, running, two attacks
// "Slash" and "Slash2", a hit and a death, each with its motion; the combo tables "GroundTable" and
// "AirTable" and the adjust records), health that sends "Dead" when it runs out, stun, a level table,
// its group and the group it attacks. Its data pack is filed as "<pawn name>_data".
// Ground combos: the attack button ("Pad_R_Left") once for Slash, again during it for Slash2; "Pad_R_Up"
// for Slash2 alone, except for a heroine: hers is the Strike, which stuns (kStrikeStun) and opens a cool
// frame over its frames kStrikeCoolFrom..kStrikeCoolTo, where the attack button follows it with Slash2. A
// heroine also keeps the cool chain (a cool part) and knows "Finish", the finishing move of a cool finish
// (kFinishDamage). The heroines also know "Change_in" and "Change_out", which take one out and bring the
// other in when the player switches heroines.
// The health each attack's one hit takes (the "melee" value of its attack, the health's damage key).
constexpr int kSlashDamage = 25;
constexpr int kStrikeStun = 20;
constexpr int kStrikeCoolFrom = 12;
constexpr int kStrikeCoolTo = 24;
constexpr int kFinishDamage = 100;
// What a heroine's Strike cuts (its attack's "cut" value): only a fighter with a cut health (below) takes it.
constexpr int kStrikeCut = 100;
// The finish closes the camera in from its frame kFinishZoomAt: the field of view eases to
// kFinishZoomFov (radians) over kFinishZoomIn frames, holds while the world runs at kFinishZoomSlow for
// kFinishZoomHold frames, and eases back over kFinishZoomOut.
constexpr int kFinishZoomAt = 2;
constexpr float kFinishZoomFov = 0.5f;
constexpr int kFinishZoomIn = 6;
constexpr int kFinishZoomHold = 18;
constexpr int kFinishZoomOut = 12;
constexpr float kFinishZoomSlow = 0.5f;
// A heroine's moves: her quick steps on the dash button last kHeroineStepFrames; each move leans her chest
// (radians) its own way: the steps to her side (about z), the dash forward, the jump and the parkour jump
// back (about x). A jump pushes her off the ground (metres a frame: sideways, up, forward; the world's
// gravity takes 0.02 a frame each frame), the big parkour jump the harder.
constexpr int kHeroineStepFrames = 16;
// A step's first kHeroineJustAvoidTo frames catch an attack that meets her: a just avoid.
constexpr int kHeroineJustAvoidTo = 10;
constexpr float kHeroineStepLean = 0.6f;
constexpr float kHeroineDashLean = 0.7f;
constexpr float kHeroineLeapLean = -0.35f;
constexpr float kHeroineVaultLean = -0.8f;
inline constexpr float kHeroineJumpPush[3] = {0.0f, 0.2f, 0.0f};
inline constexpr float kHeroineParkourPush[3] = {0.0f, 0.32f, 0.08f};
// The fields' floor carries a strip across it from z = kParkourStripFrom to kParkourStripTo (metres)
// marked kParkourSurface: a heroine dashing over it takes the big parkour jump.
constexpr float kParkourStripFrom = -12.0f;
constexpr float kParkourStripTo = -8.0f;
inline constexpr const char* kParkourSurface = "pl3";
// The sharpness each attack's hit takes off the weapon in hand (of a fighter with weapons).
constexpr float kSharpnessDown = 0.1f;
// The effect of "game_common" each hit plays where it lands.
constexpr const char* kHitEffect = "ComHit00";

struct FighterSpec {
    std::string pawnName;
    std::string group;       // "Player" or "Enemy"
    std::string attackGroup; // the other one
    float health = 100.0f;
    // The height of its body model in metres.
    float modelHeight = 1.6f;
    // Its body model's first vertex's x: a marker from 1000 on tells a draw of this fighter's body.
    float bodyMarker = -0.3f;
    // Tagged "Boss": the enemy manager gives it a boss gauge.
    bool boss = false;
    // Knows the jump ("Jamp_in", "Jamp_loop", "Jamp_out"), which an AI's jump asks for.
    bool jumps = false;
    // Carries a weapon group with a main and a sub weapon ("<pawn name>_main", "<pawn name>_sub"); each
    // hit she lands wears the weapon in hand by kSharpnessDown.
    bool weapons = false;
    // Answers the lock-on and cool-finish choices (a focus point on its chest). A heroine always does.
    bool focusPoint = false;
    // Seconds a stun lasts.
    float stunSeconds = 2.0f;
    // Its character carries the damage sphere it is struck through; without it, only damage volumes of its
    // further elements can be struck.
    bool damageSphere = true;
    // Further elements at the end of its pawn script (given the writer and its data pack's name) and
    // further models of its data pack by name.
    void (*moreElements)(PawnScriptWriter& doc, const std::string& dataName) = nullptr;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> moreModels;
    // Further timeline events of an action (adjust rows: event name, syntax, timing, then name and value
    // pairs); a fighter with them needs a package stamp of its own (below).
    void (*moreEvents)(const std::string& action, std::vector<std::vector<std::string>>& rows) = nullptr;
    // What the experience orb it drops when felled is worth: in story play at the easy and normal
    // difficulties; in story play at the hard one and in a mission at the normal one; in a mission at the
    // hard one and in survival. All 0: it drops no orb.
    std::array<float, 3> orbWorths{};
    // Timeline events (adjust cells from the event's name on) that stand in place of the melee hit of the
    // named action, and the stamp its packages are cached under (0: the stamp of its kind); a fighter whose
    // timelines differ from its kind's needs a stamp of its own.
    std::vector<std::pair<std::string, std::vector<std::string>>> actionEvents;
    std::uint32_t packageStamp = 0;
    // Further actions by name and frames, each on the second slash's motion and followed by "Neutral".
    std::vector<std::pair<std::string, int>> moreActions;
    // A second health, "CutHealth", which only attacks with a "cut" value wear; when it runs out it sends
    // "BreakWidth", which cuts the fighter in two (its life runs out, it plays "CutHorizontal_l") and
    // has the hit that did it whoosh and widen the striker's lens. 0: none.
    float cutHealth = 0.0f;
    // The frames each of its actions blends its motion in from the pose before (0: it snaps); a fighter
    // that blends needs a package stamp of its own.
    int fusionFrames = 0;
};

// Groups the start settings list: name -> bit.
const std::vector<std::pair<std::string, std::uint32_t>>& FighterGroups();

std::string FighterDataName(const std::string& pawnName);
std::vector<std::uint8_t> FighterPawnScript(const FighterSpec& spec);
std::vector<std::uint8_t> FighterDataPack(const FighterSpec& spec);
// A small skinned body of the given height: one triangle over the joints "base" and "thorax" (and the root
// "ido" under "base", which no vertex follows), its first vertex at x = firstX (a marker a draw of the model
// can be told by, from 1000 on). A textured one samples the first texture of the set swapped into it, in
// slot 0.
std::vector<std::uint8_t> FighterBodyModel(float height, float firstX = -0.3f, bool textured = false);

// The AI data of the zombie ("ai_zmb"): it takes the player as its target and walks up to her.
std::vector<std::uint8_t> ZombieAIData();
// AI data of two behaviours: the target action (3 the player, 4 a chosen foe), then at once a walk at full
// speed to the distance (centimetres) in front of the target.
std::vector<std::uint8_t> TargetAndApproachAIData(std::int32_t targetAction, std::int32_t distance);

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

// The effect block of "game_common": the hit effect, a short burst of sparks, and the same burst under
// each of the further names; then whatever more adds to the same block.
class Fx00Writer;
std::vector<std::uint8_t> HitEffectBlock(const std::vector<std::string>& alsoNamed = {},
                                         void (*more)(Fx00Writer& writer) = nullptr);

} // namespace TestSupport
