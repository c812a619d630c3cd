#include "SampleGame/ExtrasContent.h"

#include "SampleGame/BootDataTree.h"
#include "SampleGame/ExtrasRoad.h"
#include "SampleGame/MenuScreenWriters.h"
#include "SampleGame/ScreenPacks.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/MusicTableWriter.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "SampleGame/Writers/UnlockTableWriter.h"

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

namespace TestSupport {

namespace {

constexpr int kQuests = 15;
constexpr int kQuestTexts = 8;
constexpr int kMusicTexts = 4;
constexpr int kGalleryTexts = 3;
// The first chapter, ranked at any difficulty (b outside 1..4).
constexpr std::int32_t kFirstChapter = 0;
// Main menu entries: the quest screen and the gallery.
constexpr std::int32_t kQuestEntry = 4;
constexpr std::int32_t kGalleryEntry = 5;
// Illustrations and the profile a clear earns.
constexpr std::int32_t kEarnedIllusts = 2;
constexpr std::int32_t kEarnedProfile = 0;
// BGMs 0 to 2 are the situations' own tracks.
constexpr std::int32_t kLastOwnTrack = 2;
// Behaviour rules: the joint-shown action, the "at least" test and an operand read from the variable.
constexpr std::int32_t kJointShown = 2;
constexpr std::int32_t kAtLeast = 2;
constexpr float kReadVariable = -1.0f;
// The packs of the screens' models and text descriptions.
constexpr const char* kQuestModels = "ui_quest_model";
constexpr const char* kQuestTextPack = "ui_quest_text";
constexpr const char* kMusicModels = "ui_music_model";
constexpr const char* kMusicTextPack = "ui_music_text";
constexpr const char* kMainMenuModels = "ui_mainmenu_model";
constexpr const char* kMainMenuTextPack = "ui_mainmenu_text";

// A flat UI model: a root joint and the named joints beside it, each a child of the root, drawn with
// the model shader the sample's catalogue carries. A textured one draws each joint's node with its own
// material and texture, so a picture put on a joint shows. A marked one has its first vertex at x = marker.
std::vector<std::uint8_t> uiModel(const std::vector<std::string>& named, bool textured, float marker = 0.0f) {
    std::vector<std::string> joints = {"root"};
    joints.insert(joints.end(), named.begin(), named.end());
    Qmd2Writer w;
    w.flags(0x0497);
    for (int i = 0; i < 3; ++i) {
        Qmd2Writer::Vertex vertex;
        vertex.position = {i == 0 && marker > 0.0f ? marker
                           : i == 1                ? 40.0f
                                                   : -40.0f,
                           i == 2 ? 30.0f : 0.0f, 0.0f};
        w.vertex(vertex);
    }
    for (std::size_t i = 0; i < joints.size(); ++i) {
        w.joint(joints[i], {10.0f * static_cast<float>(i), 0.0f, 0.0f}, i == 0 ? -1 : 0);
    }
    w.mesh({0, 1, 2});
    if (textured) {
        for (std::size_t i = 0; i < joints.size(); ++i) {
            const auto n = static_cast<std::uint16_t>(i);
            w.textureRef(n, 0);
            w.material(Qmd2Writer::code("SKN0"), n, 1);
            w.node(0, 0, {Qmd2Writer::attach(2, n), Qmd2Writer::attach(3, 0)});
        }
    } else {
        w.material(Qmd2Writer::code("SKN0"));
        w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
    }
    w.bounds({-40.0f, 0.0f, -1.0f}, {40.0f, 30.0f, 1.0f});
    return w.build();
}

// A text description of the given number of slots in the basic font, left aligned one above another.
std::vector<std::uint8_t> textDescription(int slots) {
    std::string json = "{\"FontSet\": [";
    for (int slot = 0; slot < slots; ++slot) {
        json += std::string(slot == 0 ? "" : ", ") +
                "{\"FontName\": \"BasicFont\", \"Scale\": [1.0, 1.0], \"PreviewText\": \"\", "
                "\"Location\": [0.0, " +
                std::to_string(-40 * slot) + ".0], \"GradeColor0\": [1.0, 1.0, 1.0], \"Alpha\": 1.0}";
    }
    json += "]}";
    return {json.begin(), json.end()};
}

// One model per element name of the screen, in a model pack the screen's scene script names first: the
// named ones (all, when none are named) with their textures beside them, the others as the screens'
// shared element model.
std::vector<std::uint8_t> modelPack(const ScreenWriter& screen, const std::set<std::string>& only = {}) {
    DataPackWriter pack;
    std::set<std::string> done;
    for (const ScreenWriter::Element& e : screen.elements) {
        if (!done.insert(e.name).second) {
            continue;
        }
        if (!only.empty() && only.count(e.name) == 0) {
            pack.add(e.name, "qmd2", UiElementModel(e.joints));
            continue;
        }
        pack.add(e.name, "qmd2",
                 uiModel(e.joints, e.textured, e.name == "pnl_gallery" ? kGalleryPanelMarker : 0.0f));
        if (e.textured) {
            pack.add(e.name, "qmt2", dataTextureImage(static_cast<std::uint32_t>(e.joints.size() + 1)));
        }
    }
    return pack.build();
}

// Text descriptions by element name: the slots named here beside those the screen's elements lay out.
std::vector<std::uint8_t> textPack(const ScreenWriter& screen,
                                   const std::vector<std::pair<std::string, int>>& slots) {
    DataPackWriter pack = ScreenTextPack(screen);
    for (const auto& [element, count] : slots) {
        pack.add(element, "json", textDescription(count));
    }
    return pack.build();
}

// Files the tree lists: a screen's model and text packs; the screen names them.
void addScreenPacks(StageDataTree& tree, ScreenWriter& screen, const char* models, const char* texts,
                    const std::vector<std::pair<std::string, int>>& slots,
                    const std::set<std::string>& modelled = {}) {
    screen.modelPack = models;
    screen.textPack = texts;
    screen.packsElsewhere = true;
    tree.moreFiles.push_back({models, std::string("Ui/") + models + ".cat", modelPack(screen, modelled)});
    tree.moreFiles.push_back({texts, std::string("Ui/") + texts + ".cat", textPack(screen, slots)});
}

} // namespace

UiBehaviorScriptWriter::Rule JointShownWhile(const char* element, std::int32_t index, const char* joint,
                                             std::int32_t kind, const std::string& variable, float atLeast) {
    return {.element = element,
            .index = index,
            .action = kJointShown,
            .target = joint,
            .operation = kAtLeast,
            .a = kReadVariable,
            .b = atLeast,
            .kind = kind,
            .variable = variable};
}

UiBehaviorScriptWriter QuestBehaviour() {
    UiBehaviorScriptWriter rules;
    rules.rules.push_back(JointShownWhile("quest_wnd", 0, kQuestBadge, kRuleVar32, "QuestRank00", 4.0f));
    return rules;
}

UiBehaviorScriptWriter MusicBehaviour() {
    UiBehaviorScriptWriter rules;
    rules.rules.push_back(JointShownWhile("wnd_music", 0, kMusicNote, kRuleFlag, "OpenBGM03", 1.0f));
    return rules;
}

const std::vector<SampleBgm>& SampleBgms() {
    static const std::vector<SampleBgm> kBgms = {
        {0, 0, 0, "bgm_00", "Morning Road"}, {0, 3, 0, "bgm_03", "Old Town"},
        {0, 4, 1, "bgm_04", "Quiet Square"}, {1, 1, 0, "bgm_01", "Teeth and Steel"},
        {1, 5, 0, "bgm_05", "Second Wind"},  {2, 2, 0, "bgm_02", "The Great Rot"},
    };
    return kBgms;
}

std::vector<std::uint8_t> SampleQuestPrizes() {
    BinaryXmlWriter prizes;
    for (int quest = 0; quest < kQuests; ++quest) {
        const auto node = prizes.element(prizes.root(), 0);
        for (std::uint32_t tier = 0; tier < 3; ++tier) {
            const std::int32_t threshold =
                quest == 0 ? kSampleKillQuestTiers[tier] : 1000 * static_cast<std::int32_t>(tier + 1);
            prizes.integer(node, 1 + tier, threshold);
            prizes.string(node, 4 + tier, numberedName("tier %d", static_cast<int>(tier) + 1));
        }
    }
    return prizes.build();
}

QuestScreenWriter::QuestScreenWriter() {
    // The window's badge shows once the first quest is complete (its behaviour rule).
    elements.push_back(
        {.name = "quest_wnd", .joints = {kQuestBadge}, .animations = {anim("in", 6), anim("out", 6)}});
    elements.push_back({.name = "allow_R", .animations = {anim("loop", 20, true)}, .parent = "quest_wnd"});
    elements.push_back({.name = "allow_L", .animations = {anim("loop", 20, true)}, .parent = "quest_wnd"});
    for (int i = 0; i < kQuests; ++i) {
        elements.push_back({.name = "quest_panel",
                            .index = i,
                            .animations = {anim("on", 3), anim("onLoop", 20, true), anim("offLoop", 20, true),
                                           anim("feedOut", 4), anim("feedIn", 4)},
                            .parent = "quest_wnd"});
        elements.push_back({.name = "quest_completeLogo",
                            .index = i,
                            .animations = {anim("offLoop", 20, true), anim("get", 3),
                                           anim("onloop", 20, true), anim("slideOut", 4)},
                            .parent = "quest_panel",
                            .parentIndex = i});
        for (int tier = 0; tier < 3; ++tier) {
            elements.push_back({.name = "quest_gauge",
                                .index = 3 * i + tier,
                                .joints = {"quest_gauge_eff", "quest_gauge_blue", "j_quest_gauge_end"},
                                .animations = {anim("offLoop", 20, true), anim("up", 3),
                                               anim("onLoop", 20, true), anim("slideOut", 4)},
                                .parent = "quest_panel",
                                .parentIndex = i});
        }
    }
    followUps = {{"quest_panel", "on", "onLoop"},
                 {"quest_completeLogo", "get", "onloop"},
                 {"quest_gauge", "up", "onLoop"}};
    text(kQuestTexts, "QUEST_KEYHELP", "Decide: details  Cancel: back");
    static const char* const kTitles[kQuests] = {
        "Zombie Hunter", "Combo Artist", "Eko's Finish", "Venn's Finish", "Well Supplied",
        "Wrecker",       "Grand Ranks",  "Ecstasy",      "Tag Team",      "Cool Combos",
        "Untouched",     "Survivor",     "Breaker",      "Parry Master",  "Just Avoid"};
    for (int q = 0; q < kQuests; ++q) {
        text(kQuestTexts, "QUEST_TITLE", kTitles[q]);
        text(kQuestTexts, "QUEST_HELP", numberedName("Quest %d: reach its three tiers.", q + 1));
        text(kQuestTexts, "QUEST_DESC", std::string(kTitles[q]) + ": raise the record to earn each prize.");
        text(kQuestTexts, "QUEST_CLEAR_TEXT", std::string(kTitles[q]) + " cleared");
    }
    text(0, "QUEST_CLEAR", "Quest %d: %s (tier %d)");
}

MusicScreenWriter::MusicScreenWriter() {
    // The window's note shows once a second field track is open (its behaviour rule).
    elements.push_back({.name = "wnd_music", .joints = {kMusicNote}, .animations = {anim("loop", 20, true)}});
    for (int i = 0; i < 3; ++i) {
        elements.push_back({.name = "music_panel_00",
                            .index = i,
                            .animations = {anim("onLoop", 20, true), anim("offLoop", 20, true)},
                            .parent = "wnd_music"});
    }
    for (const char* situation : {"Field", "Battle", "Boss"}) {
        text(0, "MUSIC_ITEM", situation);
    }
    text(0, "MUSIC_DEFAULT", "Default");
    text(0, "MUSIC_TOP_KEY_HELP", "Decide: choose  Square: reset  Cancel: back");
    text(0, "MUSIC_KEY_HELP", "Decide: set  Square: listen  Cancel: back");
    text(0, "MUSIC_DEFAULT_RESET", "Put back the default music?");
    text(0, "GALLARY_LOCK_ITEM", "Not yet open");
    text(0, "BGMLISTTAB", "Tracks");
    text(0, "BGMLISTTAB", "More");
    // Titles and helps by BGM id.
    std::vector<const SampleBgm*> byId;
    for (const SampleBgm& bgm : SampleBgms()) {
        byId.push_back(&bgm);
    }
    std::sort(byId.begin(), byId.end(), [](const SampleBgm* a, const SampleBgm* b) { return a->id < b->id; });
    for (const SampleBgm* bgm : byId) {
        text(kMusicTexts, "MUSIC_TITLE", bgm->title);
        text(kMusicTexts, "MUSIC_HELP", std::string("Plays ") + bgm->title);
    }
}

std::vector<ScreenWriter::Text> GalleryTexts() {
    std::vector<ScreenWriter::Text> texts;
    for (const char* panel : {"Profiles", "Illustrations", "Music", "Tutorials", "Tips"}) {
        texts.push_back({0, "GALLARY_PANEL", panel});
        texts.push_back({0, "GALLARY_LISTTITLE", panel});
    }
    texts.push_back({0, "UNKNOWN_LISTNAME", "???"});
    texts.push_back({0, "GALLARY_KEYHELP", "Decide: open  Cancel: back"});
    texts.push_back({0, "GALLARY_LIST_KEYHELP", "Decide: view  Cancel: back"});
    texts.push_back({0, "GALLARY_PROFILE_KEYHELP", "Cancel: back"});
    texts.push_back({0, "GALLARY_SOUNDLIST_KEYHELP", "Decide: play  Cancel: back"});
    texts.push_back({0, "GALLARY_TIPS_KEYHELP", "Cancel: back"});
    texts.push_back({0, "GALLARY_DESIGN_ILLUST_KEYHELP", "L1/R1: turn  Cancel: back"});
    texts.push_back({kGalleryTexts, "PROFILE_CHARANAME", "Eko"});
    texts.push_back({kGalleryTexts, "PROFILE_TEXT", "A swordswoman of the town.\nShe fears no zombie."});
    for (int i = 0; i < kEarnedIllusts; ++i) {
        texts.push_back({kGalleryTexts, "GALLARY_ILLUST_TITLE", numberedName("Sketch %d", i + 1)});
    }
    texts.push_back({kGalleryTexts, "TIPS_TITLE", "Combos"});
    texts.push_back({kGalleryTexts, "TIPS_DISC", "Chain your slashes."});
    // The other tips (read by their index): a title each, and the last one's text.
    for (int tip = 2; tip <= kTipCount; ++tip) {
        texts.push_back({kGalleryTexts, "TIPS_TITLE", numberedName("Tip %d", tip)});
        texts.push_back({kGalleryTexts, "TIPS_DISC", tip == kTipCount ? "The last tip." : ""});
    }
    return texts;
}

void AddExtrasUnlocks(UnlockTableWriter& unlocks) {
    // At the result, so the result's save keeps them.
    for (std::int32_t entry : {kQuestEntry, kGalleryEntry}) {
        unlocks.entry(kResultUnlocks, kOpenMenu, {entry, 0, 0})
            .condition(kChapterRanked, {kFirstChapter, 0, 0});
    }
    for (std::int32_t illust = 0; illust < kEarnedIllusts; ++illust) {
        unlocks.entry(kResultUnlocks, kOpenIllust, {illust, 0, 0})
            .condition(kChapterRanked, {kFirstChapter, 0, 0});
    }
    unlocks.entry(kResultUnlocks, kOpenProfile, {kEarnedProfile, 0, 0})
        .condition(kChapterRanked, {kFirstChapter, 0, 0});
    for (const SampleBgm& bgm : SampleBgms()) {
        if (bgm.id > kLastOwnTrack) {
            unlocks.entry(kResultUnlocks, kOpenBgm, {bgm.id, 0, 0})
                .condition(kChapterRanked, {kFirstChapter, 0, 0});
        }
    }
}

void AddExtrasContent(StageDataTree& tree) {
    QuestScreenWriter quest;
    addScreenPacks(tree, quest, kQuestModels, kQuestTextPack, {{"quest_panel", 1}});
    MusicScreenWriter music;
    addScreenPacks(tree, music, kMusicModels, kMusicTextPack, {{"music_panel_00", 2}});
    tree.boot.screens.emplace_back("Quest", quest);
    tree.boot.screens.emplace_back("Music", music);
    const auto mainMenu = std::find_if(tree.boot.screens.begin(), tree.boot.screens.end(),
                                       [](const auto& screen) { return screen.first == "MainMenu"; });
    if (mainMenu == tree.boot.screens.end()) {
        throw std::logic_error("the gallery's texts need the main menu screen");
    }
    // The gallery's elements of the main menu screen: their models (the viewer's picture joint and the page
    // panels' marks drawn on their own) and the descriptions of their text slots.
    ScreenWriter& menu = mainMenu->second;
    const std::vector<ScreenWriter::Text> gallery = GalleryTexts();
    menu.texts.insert(menu.texts.end(), gallery.begin(), gallery.end());
    for (ScreenWriter::Element& e : menu.elements) {
        e.textured = e.textured || e.name == "illustViewer" || e.name == "pnl_gallery";
        // The page panels show with the backdrop.
        if (e.name == "pnl_gallery") {
            e.parent = "bg_gallery";
        }
    }
    addScreenPacks(tree, menu, kMainMenuModels, kMainMenuTextPack,
                   {{"pnl_gallery", 1}, {"profile", 2}, {"illust_viewer_keyGuide", 1}},
                   {"bg_gallery", "pnl_gallery", "profile", "illustViewer", "illust_viewer_keyGuide"});
    std::vector<std::string>& pictures = tree.boot.imagePacks["gallery_illust"];
    for (int i = 0; i < kEarnedIllusts; ++i) {
        pictures.push_back(numberedName("illust_%02d", i));
    }

    // A new game has each situation's own track open.
    const std::function<void(ScriptVariablePackWriter&)> more = tree.moreVariables;
    tree.moreVariables = [more](ScriptVariablePackWriter& pack) {
        if (more) {
            more(pack);
        }
        for (const SampleBgm& bgm : SampleBgms()) {
            if (bgm.id <= kLastOwnTrack) {
                pack.region("play_flag").flag(numberedName("OpenBGM%02d", bgm.id), 1);
            }
        }
    };

    tree.boot.uiResources.push_back({"ui_behavior_script", "Quest", QuestBehaviour().build()});
    tree.boot.uiResources.push_back({"ui_behavior_script", "Music", MusicBehaviour().build()});

    MusicTableWriter table;
    for (const SampleBgm& bgm : SampleBgms()) {
        table.bgm({static_cast<std::uint32_t>(bgm.situation), bgm.id, bgm.list, bgm.cue});
    }
    tree.moreDocuments.push_back({"Music", "BGM", table.build()});
    tree.moreDocuments.push_back({"Quest", "Prize", SampleQuestPrizes()});
}

} // namespace TestSupport
