#include "SampleGame/SampleContent.h"

#include "SampleGame/CutsceneContent.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"

#include <cstdio>

namespace TestSupport {

namespace {

constexpr const char* kHeroineAI[] = {"ai_eko", "ai_venn", "ai_oru"};

std::vector<CueSpec> cues(const std::vector<std::string>& names, double seconds) {
    std::vector<CueSpec> out;
    for (const std::string& name : names) {
        out.push_back({name, seconds});
    }
    return out;
}

} // namespace

std::vector<std::pair<std::string, std::vector<CueSpec>>> SampleCueSheets() {
    std::vector<std::string> music = {"bgm_theme", "bgm_theme_inst"};
    for (int track = 0; track <= 12; ++track) {
        char name[16];
        std::snprintf(name, sizeof name, "bgm_%02d", track);
        music.push_back(name);
    }
    // The kit plays in real time and the music would loop: a track outlasts any run, however slow its
    // frames, so only the game stops it. The jingles end.
    std::vector<CueSpec> bgm = cues(music, 24 * 3600.0);
    for (const char* jingle : {"jin_00", "jin_01"}) {
        bgm.push_back({jingle, 90.0});
    }
    // The orbs' pickup sounds play on the engine's track beside the system sounds.
    const std::vector<std::string> system = {"item_heal_use",
                                             "item_red_orb_get",
                                             "item_yellow_orb_get",
                                             "sys_buki_change_1",
                                             "sys_cancel_1",
                                             "sys_clear_genocide",
                                             "sys_cursor_1",
                                             "sys_decision_1",
                                             "sys_decision_2",
                                             "sys_exc_gauge_max",
                                             "sys_ng_1",
                                             "sys_pause",
                                             "sys_purchase",
                                             "sys_quest_finish",
                                             "sys_result_1",
                                             "sys_result_2",
                                             "sys_result_3",
                                             "sys_result_levelup",
                                             "sys_result_roll_end",
                                             "sys_result_roll_start",
                                             "sys_title_logo",
                                             "sys_touch_statue",
                                             "sys_window_close_1",
                                             "sys_window_open_1",
                                             "weapon_gauge_max_reload",
                                             "weapon_gauge_refresh"};
    return {{"system", cues(system, 0.5)},
            {"bgm", bgm},
            {"system_voice", {}},
            {"rich_demo", CutsceneCues()},
            {"prologue", {}}};
}

std::vector<std::uint8_t> HeroineAIData() {
    return TargetAndApproachAIData(4, 200);
}

std::vector<std::uint8_t> SamplePostEffect(float red, float green, float blue) {
    BinaryXmlWriter doc;
    const auto root = doc.root();
    doc.string(doc.element(root, 0), 0, "Normal");
    const auto fog = doc.element(root, 5);
    doc.real(fog, 1, red).real(fog, 2, green).real(fog, 3, blue);
    doc.real(doc.element(root, 6), 5, 0.3f);
    doc.real(doc.element(root, 7), 5, 20.0f);
    doc.real(doc.element(root, 8), 5, 80.0f);
    doc.string(doc.element(root, 130), 6, "warm");
    return doc.build();
}

std::vector<std::string> SamplePostEffectNames() {
    return {"bg00_town", "bg01_forest", "bg02_castle", "bg10_test_stage", "CharacterSelect", "DemoDefault"};
}

void AddSampleContent(StageDataTree& tree) {
    tree.boot.cueSheets = SampleCueSheets();
    tree.boot.shaderCatalogues = true;
    for (const char* name : kHeroineAI) {
        tree.moreFiles.push_back({name, std::string("AI/") + name + ".cat", HeroineAIData()});
    }
    float shade = 0.5f;
    for (const std::string& name : SamplePostEffectNames()) {
        tree.moreDocuments.push_back({"PostEffect", name, SamplePostEffect(shade, shade, 0.6f)});
        shade += 0.05f;
    }
}

} // namespace TestSupport
