#include "SampleGame/StageDataTree.h"

#include "SampleGame/HudContent.h"

#include "SampleGame/ActionSceneScript.h"
#include "SampleGame/Declarations.h"

#include "Game/Context/PlayerSlot.h"
#include "SampleGame/PauseScreenWriter.h"
#include "SampleGame/ShopData.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/FlowCodeWriter.h"
#include "SampleGame/Writers/FlowIndexWriter.h"
#include "SampleGame/Writers/LevelExpTableWriter.h"
#include "SampleGame/Writers/NameListWriter.h"
#include "SampleGame/Writers/PlacementWriter.h"
#include "SampleGame/Writers/PolyDataWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

namespace TestSupport {

namespace {

constexpr const char* kStageFile = "stage01";
constexpr const char* kStagePacks[] = {"barrier_touch", "talk_pack",  "common_se",
                                       "ambience",      "demo_voice", "demo_illust"};
constexpr const char* kPawnScripts[] = {"pl00_eko",    "pl01_venn",   "pl02_oru",        "bg00_town",
                                        "bg01_forest", "bg02_castle", "bg10_test_stage", "zk00_zmbman"};
constexpr const char* kHeroines[] = {"pl00_eko", "pl01_venn", "pl02_oru"};
constexpr const char* kFields[] = {"bg00_town", "bg01_forest", "bg02_castle", "bg10_test_stage"};
constexpr const char* kEnemy = "zk00_zmbman";
constexpr const char* kFieldData = "field_floor";

std::vector<std::uint8_t> emptyPawn() {
    BinaryXmlWriter document;
    document.element(document.root(), 0);
    return document.build();
}

std::vector<std::uint8_t>
onePack(const char* entry,
        const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& illustrations) {
    DataPackWriter pack;
    pack.add(entry, "bin", std::vector<std::uint8_t>(4, 0));
    if (std::string_view(entry) == "demo_illust") {
        for (const auto& [picture, image] : illustrations) {
            pack.add(picture, "qmt2", image);
        }
    }
    if (std::string_view(entry) == "barrier_touch") {
        // The shape of every barrier: a wall of 10 by 5 in the plane z = 0.
        PolyDataSpec wall;
        wall.names.push_back({"wall", 0});
        wall.addFace(0, {{-5.0f, 0.0f, 0.0f}, {-5.0f, 5.0f, 0.0f}, {5.0f, 5.0f, 0.0f}, {5.0f, 0.0f, 0.0f}});
        pack.add("barrier_wall", "qch", writePolyData(wall));
    }
    return pack.build();
}

// Steps on "Trigger": value -> what the flow sets.
std::vector<std::uint8_t> stageCode(bool timedWave = false) {
    using W = FlowCodeWriter;
    W code(2);
    code.entry(0).add(W::kI32, "StageFrames", 1);
    if (timedWave) {
        // A survival wave lasts its frames; then the next one comes (or the result after the last).
        code.ifJump(W::kI32, W::kGe, "StageFrames", kSurvivalWaveFrames, "waving")
            .mov(W::kU8, "NextWaveSignal", 1)
            .mov(W::kI32, "StageFrames", 0)
            .label("waving");
    }
    code.end().entry(1);
    const struct {
        std::uint32_t trigger;
        W::Type type;
        const char* name;
        std::uint32_t value;
    } steps[] = {{1, W::kI32, "MissionSuccess", 1},
                 {2, W::kI32, "MissionFailed", 1},
                 {3, W::kI32, "TutorialEvent", 3},
                 {4, W::kU8, "NextAreaSignal", 1},
                 {5, W::kU8, "NextWaveSignal", 1}};
    for (const auto& step : steps) {
        const std::string skip = "skip" + std::to_string(step.trigger);
        code.ifJump(W::kI32, W::kEq, "Trigger", step.trigger, skip)
            .mov(step.type, step.name, step.value)
            .mov(W::kI32, "Trigger", 0)
            .label(skip);
    }
    // 6: the story's checkpoint ("Save"), which also sets play going.
    code.ifJump(W::kI32, W::kEq, "Trigger", 6, "skip6")
        .command(W::kSave, {0})
        .mov(W::kI32, "Trigger", 0)
        .label("skip6");
    return code.end().build();
}

FighterSpec heroine(const char* name) {
    FighterSpec spec{name, "Player", "Enemy"};
    // Oru fights with her weapon pair, whose wear her own gauges show.
    spec.weapons = std::string_view(name) == "pl02_oru";
    if (std::string_view(name) == kHeroines[0]) {
        spec.bodyMarker = kFirstHeroineBodyMarker;
    }
    return spec;
}

FighterSpec zombie() {
    FighterSpec spec{kEnemy, "Enemy", "Player", 50.0f, 1.8f};
    // A heroine's Strike cuts it in two.
    spec.cutHealth = 50.0f;
    return spec;
}

// The fighters' scripts and packs, the AI data, the fields' floor and the documents they need.
void addFighters(BootDataTree& boot, const StageDataTree& tree) {
    std::vector<FighterSpec> fighters;
    for (const char* name : kHeroines) {
        fighters.push_back(heroine(name));
        if (tree.dressHeroine != nullptr) {
            tree.dressHeroine(fighters.back());
        }
    }
    fighters.push_back(zombie());
    for (const FighterSpec& spec : fighters) {
        const bool replaced = spec.pawnName == kEnemy && !tree.zombieScript.empty();
        boot.documents.push_back(
            {spec.pawnName, "Pawn", replaced ? tree.zombieScript : FighterPawnScript(spec)});
        const std::string data = FighterDataName(spec.pawnName);
        boot.extraFiles.push_back({data, "Chara/" + data + ".cat", FighterDataPack(spec)});
    }
    for (const char* name : kFields) {
        boot.documents.push_back({name, "Pawn", FieldPawnScript(kFieldData)});
    }
    boot.extraFiles.push_back({kFieldData, std::string("Field/") + kFieldData + ".cat", FieldDataPack()});
    boot.extraFiles.push_back(
        {"ai_zmb", "AI/ai_zmb.cat", tree.zombieAI.empty() ? ZombieAIData() : tree.zombieAI});
    boot.documents.push_back({"Action", "Selecter", FighterSelecterDocument()});
    boot.rootNumbers = tree.groups;
    for (const StageDataTree::Enemy& enemy : tree.moreEnemies) {
        boot.documents.push_back({enemy.spec.pawnName, "Pawn", FighterPawnScript(enemy.spec)});
        const std::string data = FighterDataName(enemy.spec.pawnName);
        boot.extraFiles.push_back({data, "Chara/" + data + ".cat", FighterDataPack(enemy.spec)});
        boot.extraFiles.push_back({enemy.aiName, "AI/" + enemy.aiName + ".cat", enemy.ai});
    }
}

} // namespace

StageDataTree::StageDataTree() : groups(FighterGroups()) {}

PlacementEntryWriter StageDataTree::ZombieEntry(float x, float y, float z) {
    // The kind word and the character kind; no drop, no aura, the area's level.
    return PlacementEntryWriter()
        .list(0)
        .kind(kZombieKind)
        .i16(0x30, static_cast<std::int16_t>(kZombieKind))
        .i16(0x36, -1)
        .position(x, y, z)
        .rotation(0.0f, 3.14159274f, 0.0f);
}

void StageDataTree::write(const std::filesystem::path& folder) {
    FlowIndexWriter index;
    const auto listed = [&](const std::string& name, const std::vector<std::int32_t>& words) {
        if (std::find(leftOutOfFlowIndex.begin(), leftOutOfFlowIndex.end(), name) ==
            leftOutOfFlowIndex.end()) {
            index.script(name, kStageFile, words);
        }
    };
    std::vector<std::int32_t> storyWords;
    for (std::int32_t field : storyAreaFields) {
        storyWords.push_back(field);
        storyWords.push_back(0);
    }
    // Mission condition words 11..13 stay 0.
    while (storyWords.size() < 14) {
        storyWords.push_back(0);
    }
    listed("cp01_lv00spt", storyWords);
    for (const std::string& name : moreStoryScripts) {
        listed(name, storyWords);
    }
    const auto chapterNamed = [this](const std::string& name) {
        return std::any_of(chapters.begin(), chapters.end(),
                           [&name](const Chapter& chapter) { return chapter.script == name; });
    };
    for (const auto& [name, block] : moreScripts) {
        if (!chapterNamed(name)) {
            listed(name, storyWords);
        }
    }
    for (const char* name : {"cp25_lv00spt", "cp25_lv01spt", "cp25_lv02spt"}) {
        listed(name, {1, 0});
    }
    for (const Chapter& chapter : chapters) {
        std::vector<std::int32_t> words = storyWords;
        // Word 10 (byte 40): player slot 2's character code.
        words[10] = chapter.partnerCode;
        index.script(chapter.script, chapter.stageFile, words);
    }
    const char* survival[] = {"sv01_lv00spt", "sv02_lv00spt", "sv101_lv00spt", "sv150_lv00spt",
                              "sv03_lv00spt"};
    for (std::size_t i = 0; i < std::size(survival); ++i) {
        listed(survival[i], {survivalFields[i], 0});
    }
    for (const auto& [name, block] : levelStoryScripts) {
        listed(name, storyWords);
    }
    index.script("global_behavior", "global_file");

    FlowDataWriter code;
    code.block("global_behavior",
               globalBehavior.empty() ? FlowCodeWriter(1).entry(0).end().build() : globalBehavior);
    for (const char* name :
         {"cp01_lv00spt", "cp25_lv00spt", "cp25_lv01spt", "cp25_lv02spt", "sv101_lv00spt", "sv150_lv00spt"}) {
        const bool own = std::string_view(name) == "cp01_lv00spt" && !storyCode.empty();
        code.block(name, own ? storyCode : stageCode());
    }
    for (const char* name : {"sv01_lv00spt", "sv02_lv00spt", "sv03_lv00spt"}) {
        code.block(name, stageCode(true));
    }
    for (const std::string& name : moreStoryScripts) {
        code.block(name, storyCode.empty() ? stageCode() : storyCode);
    }
    for (const auto& [name, block] : levelStoryScripts) {
        code.block(name, block);
    }
    for (const auto& [name, block] : moreScripts) {
        if (!chapterNamed(name)) {
            code.block(name, block);
        }
    }
    for (const Chapter& chapter : chapters) {
        code.block(chapter.script, chapter.code);
    }

    boot.flowIndex = index.build();
    boot.extraFiles.clear();
    boot.extraFiles.push_back({"flow_data", "Flow/flow_data.cat", code.build()});
    // A start point in list 3.
    std::vector<PlacementEntryWriter> points = {
        PlacementEntryWriter().list(3).kind(0).eventType(0).position(2.0f, 0.0f, 3.0f)};
    points.insert(points.end(), placements.begin(), placements.end());
    std::vector<std::vector<std::uint8_t>> blocks = {placementBlock(points)};
    if (fighters && !enemies.empty()) {
        blocks.push_back(placementBlock(enemies, enemiesClaimedCount));
    }
    boot.extraFiles.push_back(
        {kStageFile, std::string("Stage/") + kStageFile + ".cat", placementPack(blocks)});
    for (const Chapter& chapter : chapters) {
        std::vector<PlacementEntryWriter> own = {points.front()};
        own.insert(own.end(), chapter.points.begin(), chapter.points.end());
        std::vector<std::vector<std::uint8_t>> ownBlocks = {placementBlock(own)};
        if (!chapter.characters.empty()) {
            ownBlocks.push_back(placementBlock(chapter.characters));
        }
        boot.extraFiles.push_back(
            {chapter.stageFile, "Stage/" + chapter.stageFile + ".cat", placementPack(ownBlocks)});
    }
    for (const char* name : kStagePacks) {
        const bool talks = std::string(name) == "talk_pack" && !talkPack.empty();
        boot.extraFiles.push_back(
            {name, std::string("Stage/") + name + ".cat", talks ? talkPack : onePack(name, illustrations)});
    }
    {
        // No ambience sets.
        DataPackWriter fieldSound;
        fieldSound.add("head", "bin", std::vector<std::uint8_t>(8, 0));
        fieldSound.add("info", "bin", std::vector<std::uint8_t>(4, 0));
        boot.extraFiles.push_back({"field_sound", "Stage/field_sound.cat", fieldSound.build()});
    }
    boot.documents.clear();
    boot.rootNumbers.clear();
    if (fighters) {
        addFighters(boot, *this);
    } else {
        for (const char* name : kPawnScripts) {
            boot.documents.push_back({name, "Pawn", emptyPawn()});
        }
    }
    std::vector<std::string> xmlNames = {"pl00_eko", "pl01_venn", "pl02_oru", "zk00_zmbman"};
    std::vector<std::string> aiNames = {"ai_eko", "ai_venn", "ai_oru", "ai_zmb"};
    for (const Enemy& enemy : moreEnemies) {
        xmlNames.push_back(enemy.spec.pawnName);
        aiNames.push_back(enemy.aiName);
    }
    for (const Enemy& enemy : moreEnemies) {
        if (enemy.place < 0) {
            continue;
        }
        const auto place = static_cast<std::size_t>(enemy.place);
        if (place < xmlNames.size()) {
            throw std::logic_error("name-list place " + std::to_string(place) + " is taken by " +
                                   xmlNames[place]);
        }
        xmlNames.resize(place + 1, xmlNames[kZombieKind]);
        aiNames.resize(place + 1, aiNames[kZombieKind]);
        xmlNames[place] = enemy.spec.pawnName;
        aiNames[place] = enemy.aiName;
    }
    boot.documents.push_back(
        {"Menu", "NameList",
         nameListDocument({{"XmlName", xmlNames},
                           {"AIDataName", aiNames},
                           {"FieldName", {"bg00_town", "bg01_forest", "bg02_castle"}}})});
    // The action HUD: its scene script names the texture packs its widgets take pictures from.
    UiSceneScriptWriter hud = ActionSceneScript();
    const std::map<std::string, std::vector<std::string>> hudPacks = HudTexturePacks();
    MergeImagePacks(boot.imagePacks, hudPacks);
    for (const auto& [pack, textures] : hudPacks) {
        hud.files.push_back(pack);
    }
    if (hudModels) {
        AddHudContent(hud, boot);
    }
    boot.uiResources.push_back({"ui_scene_script", "Action", hud.build()});
    boot.documents.push_back({"Result", "Exp", LevelExpTable(99, 100)});
    // The pause screen's shop page reads the price lists (empty unless the tree brings its own).
    const bool ownPrices = std::any_of(moreDocuments.begin(), moreDocuments.end(), [](const auto& document) {
        return document.category == "Menu" && document.name == "Shop";
    });
    if (!ownPrices) {
        boot.documents.push_back({"Menu", "Shop", ShopPriceDocument({}, {})});
    }
    const StageVariableSettings settings{.clearSceneFlow = clearSceneFlow,
                                         .maxSurvivalWave = maxSurvivalWave,
                                         .useTalkSystem = useTalkSystem,
                                         .scoreWeights = scoreWeights};
    const std::function<void(ScriptVariablePackWriter&)> more = moreVariables;
    boot.variables = [settings, more](ScriptVariablePackWriter& pack) {
        DeclareStageVariables(pack, settings);
        if (more) {
            more(pack);
        }
    };
    boot.documents.insert(boot.documents.end(), moreDocuments.begin(), moreDocuments.end());
    boot.extraFiles.insert(boot.extraFiles.end(), moreFiles.begin(), moreFiles.end());
    boot.write(folder);
    if (fighters) {
        // Read by the engine root task at boot.
        writeBytes(folder / "GameData" / "adjdatabase.qadjdbpkg", AdjustDataBaseImage());
    }
}

} // namespace TestSupport
