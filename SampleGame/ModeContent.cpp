#include "SampleGame/ModeContent.h"

#include "SampleGame/Declarations.h"
#include "SampleGame/PawnContent.h"
#include "SampleGame/PawnScriptParts.h"
#include "SampleGame/SampleContent.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/FlowCodeWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "SampleGame/Writers/UnlockTableWriter.h"

#include <array>
#include <cstdio>
#include <string>

namespace TestSupport {

namespace {

// The practice foe "zk00_zmbman" and the normal and hard difficulties.
constexpr int kZombieFoe = 3;
constexpr int kNormal = 1;
constexpr int kHard = 2;
// The survival and mission select's entries: the survival run, then the missions.
constexpr int kSurvivalEntry = 0;
constexpr int kFirstMission = 1;

constexpr const char* kPreviewPawns[][2] = {
    {"menu_pl00_eko", "pl00_eko"}, {"menu_pl01_venn", "pl01_venn"}, {"menu_pl02_oru", "pl02_oru"}};

// The first heroine's second equipment: the slot of her pawn script that selects it, its part (and
// model) name and marker. Her flags number costumes 0, 2, 4, 1, ... and weapons main 0, sub 1, main 2, sub 3.
struct SecondEquipment {
    const char* slot;
    const char* part;
    float marker;
};
constexpr SecondEquipment kSecondEquipment[] = {{"Costume0100", "coat", kSecondCostumeMarker},
                                                {"MainWeaponB", "spear", kSecondMainWeaponMarker},
                                                {"SubWeaponB", "rifle", kSecondSubWeaponMarker}};
constexpr const char* kFirstHeroine = "pl00_eko";
// The pawn script's tag of a block read only while its slot (attribute 97) is selected.
constexpr std::int32_t kIfSelectedTag = 44;

void secondEquipmentParts(PawnScriptWriter& doc, const std::string& data) {
    for (const SecondEquipment& equipment : kSecondEquipment) {
        const auto selected = doc.element(doc.root(), kIfSelectedTag);
        doc.hash(selected, 97, equipment.slot);
        const auto part = doc.element(selected, PawnTag::kParts);
        doc.text(part, 0, equipment.part);
        const auto model = doc.element(part, PawnTag::kModelOf);
        doc.hash(model, 1, data).hash(model, 82, equipment.part);
        BindToTheChest(doc, part);
    }
}

} // namespace

void CountStageFrames(FlowCodeWriter& code) {
    using W = FlowCodeWriter;
    code.entry(0)
        .ifJump(W::kI32, W::kEq, "StageFrames", 0, "counting")
        .mov(W::kI32, "FlowStep", 1)
        .label("counting")
        .add(W::kI32, "StageFrames", 1)
        .end();
}

void DressFirstHeroine(FighterSpec& spec) {
    if (spec.pawnName != kFirstHeroine) {
        return;
    }
    spec.moreElements = &secondEquipmentParts;
    for (const SecondEquipment& equipment : kSecondEquipment) {
        spec.moreModels.emplace_back(equipment.part, FighterBodyModel(0.3f, equipment.marker));
    }
}

void AddModeUnlocks(UnlockTableWriter& table) {
    table.entry(kMenuUnlocks, kOpenMenu, {0, 0, 0});
    // Any difficulty of the first chapter.
    const auto firstChapterCleared = [&table] { table.condition(kChapterRanked, {0, 0, 0}); };
    for (int entry = 1; entry <= 6; ++entry) {
        table.entry(kResultUnlocks, kOpenMenu, {entry, 0, 0});
        firstChapterCleared();
    }
    for (const auto& [kind, value] :
         {std::pair{kOpenChapter, 0}, std::pair{kOpenChapterDifficulty, kNormal},
          std::pair{kOpenChapterDifficulty, kHard}, std::pair{kOpenMission, kSurvivalEntry},
          std::pair{kOpenMission, kFirstMission}, std::pair{kOpenMission, kPawnMission},
          std::pair{kOpenPracticeEnemy, kZombieFoe}}) {
        table.entry(kResultUnlocks, kind, {value, 0, 0});
        firstChapterCleared();
    }
    // The first heroine's second costume (her flag 01) and weapons (flags 02 and 03).
    for (const auto& args :
         {std::array{kOpenCostume, 1, 0}, std::array{kOpenWeapon, 0, 2}, std::array{kOpenWeapon, 0, 3}}) {
        table.entry(kResultUnlocks, args[0], {args[1], args[2], 0});
        firstChapterCleared();
    }
}

std::vector<std::uint8_t> MissionCode() {
    using W = FlowCodeWriter;
    W code(4);
    CountStageFrames(code);
    // Half a second in, the checkpoint sets play going and the crowd comes at once.
    code.entry(1)
        .ifJump(W::kI32, W::kGe, "StageFrames", 30, "settling")
        .command(W::kSave, {0})
        .command(W::kAppearGroup, {0, 0, 0})
        .mov(W::kI32, "FlowStep", 2)
        .label("settling")
        .end();
    WinWhenAllAreGone(code);
    return code.build();
}

std::vector<std::uint8_t> PracticeCode() {
    using W = FlowCodeWriter;
    W code(4);
    CountStageFrames(code);
    code.entry(1).command(W::kSave, {0}).mov(W::kI32, "FlowStep", 3).end();
    code.entry(3).end();
    return code.build();
}

CharacterSelectScreenWriter::CharacterSelectScreenWriter() {
    const auto panel = [] {
        return std::vector{anim("on", 3), anim("onLoop", 20, true), anim("off", 3),
                           anim("offLoop", 20, true)};
    };
    elements.push_back({.name = "wnd_charactorSelect", .animations = {anim("in", 6), anim("out", 6)}});
    for (int i = 0; i < 2; ++i) {
        std::vector<UiScriptWriter::Animation> animations = panel();
        animations.push_back(anim("change", 4));
        elements.push_back(
            {.name = "panel_charactorSelect", .index = i, .joints = {"charaeyes"}, .animations = animations});
    }
    for (int i = 0; i < 6; ++i) {
        // Each names the costume or weapon chosen.
        elements.push_back({.name = "panel_weaponSelect",
                            .index = i,
                            .joints = {"icon_weponCategoryIcon"},
                            .animations = panel(),
                            .slots = {{}}});
    }
    elements.push_back(
        {.name = "menu_panel_start", .animations = {anim("onLoop", 20, true), anim("offLoop", 20, true)}});
    elements.push_back({.name = "ui_mainmenu_bg", .animations = {anim("loop", 60, true)}});
    elements.push_back(
        {.name = "mainMenu_menutitle", .joints = {"title"}, .animations = {anim("in", 6), anim("out", 6)}});
    textPack = "CharaSelect_text";
    files = {"select_chara_icon", "weapon_category_icon", "menu_title"};
    imagePacks["select_chara_icon"] = {"chara_eyes00", "chara_eyes01", "chara_eyes02", "chara_eyes03"};
    imagePacks["weapon_category_icon"] = {"icon_Equipment_00", "icon_Equipment_01", "icon_Equipment_02"};
    imagePacks["menu_title"] = {"menuTitle_14"};
    for (const auto& [name, shown] : std::vector<std::pair<const char*, const char*>>{
             {"CHARASELECT_CHARA_NONE", "Nobody"},
             {"CHARASELECT_COSTUME_NONE", "No costume"},
             {"CHARASELECT_WEAPON_NONE", "No weapon"},
             {"EQUIP_CHARA_NOCHARA", "No partner"},
             {"CHARASELECT_DECIDE", "Go with these?"},
             {"CHARASELECT_ASSERT", "Pick a heroine first"},
             {"CHARASELECT_DISC", "Pick your heroine and partner"},
             {"CHARASELECT_KEYHELP", "keys"},
             {"CHARASELECT_LIST_KEYHELP", "keys"},
             {"CHARASELECT_STRAT_HELP", "Start the stage"},
             {"CHARASELECT_STRAT_KEYHELP", "keys"},
             {"EQUIP_CHARA_WIN", "Heroine"},
             {"EQUIP_COS_WIN", "Costume"},
             {"EQUIP_MAIN_WIN", "Main weapon"},
             {"EQUIP_SUB_WIN", "Sub weapon"}}) {
        text(0, name, shown);
    }
    for (const auto& [name, shown] :
         std::vector<std::pair<const char*, const char*>>{{"COSTUME_0_0000", kFirstCostumeName},
                                                          {"COSTUME_0_0100", kSecondCostumeName},
                                                          {"COSTUME_1_0000", "Venn's suit"},
                                                          {"COSTUME_2_0000", "Oru's suit"},
                                                          {"WEAPON_MAIN_0_0", kFirstMainWeaponName},
                                                          {"WEAPON_MAIN_0_1", kSecondMainWeaponName},
                                                          {"WEAPON_SUB_0_0", "Eko's gun"},
                                                          {"WEAPON_SUB_0_1", kSecondSubWeaponName},
                                                          {"WEAPON_MAIN_1_0", "Venn's axe"},
                                                          {"WEAPON_SUB_1_0", "Venn's bow"},
                                                          {"WEAPON_MAIN_2_0", "Oru's blade"},
                                                          {"WEAPON_SUB_2_0", "Oru's charm"}}) {
        text(1, name, shown);
    }
}

void AddMissionUnlock(UnlockTableWriter& table, std::int32_t mission) {
    table.entry(kResultUnlocks, kOpenMission, {mission, 0, 0}).condition(kChapterRanked, {0, 0, 0});
}

std::string MissionScript(std::int32_t mission) {
    char name[16];
    std::snprintf(name, sizeof name, "sm%02d_lv00spt", static_cast<int>(mission));
    return name;
}

void AddModeContent(StageDataTree& tree) {
    tree.boot.screens.emplace_back("CharacterSelect", CharacterSelectScreenWriter());
    tree.dressHeroine = &DressFirstHeroine;
    for (const auto& [preview, heroine] : kPreviewPawns) {
        FighterSpec spec{heroine, "Player", "Enemy"};
        DressFirstHeroine(spec);
        tree.moreDocuments.push_back({preview, "Pawn", FighterPawnScript(spec)});
    }
    tree.moreDocuments.push_back({kPracticeField, "Pawn", FieldPawnScript("field_floor")});
    tree.moreDocuments.push_back({"PostEffect", kPracticeField, SamplePostEffect(0.4f, 0.4f, 0.5f)});
    tree.moreScripts.emplace_back(kPracticeScript, PracticeCode());
    for (const char* script : kMissionScripts) {
        tree.moreScripts.emplace_back(script, MissionCode());
    }
    const auto more = tree.moreVariables;
    tree.moreVariables = [more](ScriptVariablePackWriter& pack) {
        if (more) {
            more(pack);
        }
        DeclareModeVariables(pack);
    };
    tree.boot.startGroups.push_back({"PreviewCamera", {{"ScreenOffsetX"}, {"ScreenOffsetY"}}});
    // The zombie as a practice foe: up to ten at once, at levels 0, 1 and 2.
    tree.boot.startGroups.push_back({"PracticeEnemyMax", {{"zk00_zmbman", 10}}});
    std::uint32_t level = 0;
    for (const char* group : {"PracticeNormalLevel", "PracticeHardLevel", "PracticeViolentLevel"}) {
        tree.boot.startGroups.push_back({group, {{"zk00_zmbman", level++}}});
    }
}

} // namespace TestSupport
