#pragma once

#include "SampleGame/BootDataTree.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/PlacementWriter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// The boot data tree with what a stage loads: a flow index and flow code for the story scripts
// "cp01_lv00spt" and "cp25_lv00spt".."cp25_lv02spt" and the survival scripts "sv01", "sv02", "sv03", "sv101"
// and "sv150" (level 0), one placement file, the stage's sound and data packs ("barrier_touch" holding a wall
// as the barriers' shape), pawn scripts for the three heroines, the fields and the enemy "zk00_zmbman",
// the name lists and the stage's variables.
// With fighters (the default) the heroines and the enemy are real fighters (StageFighters.h): their
// data packs, the enemy's AI data "ai_zmb", fields with a floor and a navigation mesh, the action
// selecter, the groups "Player" and "Enemy" in the start settings and the engine's action adjust data
// base "GameData/adjdatabase.qadjdbpkg"; placement list 0 of area 0 holds the enemies.
// Every script runs the same code: entry 0 counts "StageFrames"; flow step 1 answers "Trigger":
// 1 mission success, 2 mission failure, 3 tutorial 3, 4 next area, 5 next survival wave, 6 the
// checkpoint save, which sets play going (then 0). The survival run's waves (sv01, sv02, sv03) each last
// kSurvivalWaveFrames of "StageFrames", then signal the next wave.
inline constexpr std::int32_t kSurvivalWaveFrames = 1100;
// The first heroine's body model is marked (its first vertex's x), so a draw of her body names her.
inline constexpr float kFirstHeroineBodyMarker = 3950.0f;
class StageDataTree {
public:
    // Field numbers of areas 0, 1, 2 of "cp01_lv00spt".
    std::vector<std::int32_t> storyAreaFields = {0, 0, 1};
    // Field number of area 0 of each survival script, in the order sv01, sv02, sv101, sv150, sv03.
    std::vector<std::int32_t> survivalFields = {0, 0, 1, 2, 0};
    // The stage's "ClearSceneFlow" default.
    std::int32_t clearSceneFlow = 0;
    // Score weights ("TimeScore%d", "ViolentScore%d"...) the result counts with; the others are 0.
    std::map<std::string, std::int32_t> scoreWeights;
    // The stage's "MaxSurvivalWave" default.
    std::int32_t maxSurvivalWave = 3;
    // Placement entries after the start point (cool-finish areas, for one).
    std::vector<PlacementEntryWriter> placements;
    // Empty pawn scripts, no AI data and no groups when false.
    bool fighters = true;
    // Placement list 0 of area 0 (with fighters): one zombie six metres in front of the start point.
    std::vector<PlacementEntryWriter> enemies = {ZombieEntry(2.0f, 0.0f, 9.0f)};
    // The count list 0's block claims when set (damaged data), whatever it holds.
    std::optional<std::int32_t> enemiesClaimedCount;

    // A placement entry of list 0 placing the enemy "zk00_zmbman" (kind 3) facing -z.
    static PlacementEntryWriter ZombieEntry(float x, float y, float z);
    static constexpr std::int32_t kZombieKind = 3;
    // With fighters: the groups the start settings list, and in place of the zombie's pawn script and
    // AI data the given documents when not empty.
    std::vector<std::pair<std::string, std::uint32_t>> groups;
    std::vector<std::uint8_t> zombieScript;
    std::vector<std::uint8_t> zombieAI;

    StageDataTree();

    // The stage's "talk_pack" (a placeholder pack when empty) and its "UseTalkSystem" default.
    std::vector<std::uint8_t> talkPack;
    std::uint8_t useTalkSystem = 0;
    // Pictures of the stage's "demo_illust" pack that cutscenes show: texture images ("qmt2") by name.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> illustrations;

    // The global behaviour's code block; empty: one entry that ends at once.
    std::vector<std::uint8_t> globalBehavior;
    // The code block of "cp01_lv00spt"; empty: the code every script runs (above).
    std::vector<std::uint8_t> storyCode;
    // Further story scripts ("cp02_lv00spt", say) on the fields of "cp01_lv00spt", running its code.
    std::vector<std::string> moreStoryScripts;
    // Story scripts of the higher difficulties' levels ("cp01_lv01spt", say) with code of their own, on
    // the fields of "cp01_lv00spt"; listed after every other script but the global behaviour (which ends
    // the index), so no other script moves.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> levelStoryScripts;
    // Further flow scripts by name with code of their own, on the fields of "cp01_lv00spt". A chapter of
    // the same name stands in its place (with its own stage), so a placeholder may be given freely.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> moreScripts;

    // Story chapters with a stage file of their own: their flow code, their event points and areas
    // (list 3 of area 0, after the start point) and their characters (list 0 of area 0).
    struct Chapter {
        std::string script;
        std::string stageFile;
        std::vector<std::uint8_t> code;
        std::vector<PlacementEntryWriter> points;
        std::vector<PlacementEntryWriter> characters;
        // The flow index's character code of player slot 2 (0 keeps the slot; 2, 3, 4 are heroines 0, 1, 2).
        std::int32_t partnerCode = 0;
    };
    std::vector<Chapter> chapters;
    // Enemies beyond the zombie (with fighters): each is the next character kind after it (4, 5, ...),
    // with its AI data filed under its name. One with a place is also listed there in the name list (the
    // places between filled with the zombie), so its kind may be a number the game gives a meaning.
    struct Enemy {
        FighterSpec spec;
        std::string aiName;
        std::vector<std::uint8_t> ai;
        std::int32_t place = -1;
    };
    std::vector<Enemy> moreEnemies;
    // With fighters: changes each heroine's fighter before her script and pack are written (the parts her
    // costumes and weapons select, say).
    void (*dressHeroine)(FighterSpec& spec) = nullptr;

    // Declares more variables after the stage's own (menu entries and missions open, say).
    std::function<void(ScriptVariablePackWriter&)> moreVariables;
    // Flow scripts left out of the flow index (damaged data), whichever this tree or the game names.
    std::vector<std::string> leftOutOfFlowIndex;

    // Documents and files added to the boot tree after the stage's own (write rebuilds those).
    std::vector<BootDataTree::Document> moreDocuments;
    std::vector<BootDataTree::ExtraFile> moreFiles;

    // The HUD's element models, animation table and further texture packs (HudContent.h) when set.
    bool hudModels = false;

    // The boot tree this stage tree extends; write fills its extra parts.
    BootDataTree boot;

    void write(const std::filesystem::path& folder);
};

} // namespace TestSupport
