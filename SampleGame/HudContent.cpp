#include "SampleGame/HudContent.h"

#include "SampleGame/ActionSceneScript.h"
#include "SampleGame/BootDataTree.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "SampleGame/Writers/TextureImageWriter.h"

#include <algorithm>
#include <cstdio>

namespace TestSupport {

namespace {

constexpr int kWidgets = 98;

std::vector<std::string> withRoot(std::vector<std::string> joints) {
    joints.insert(joints.begin(), "root");
    return joints;
}

bool within(int widget, int from, int to) {
    return widget >= from && widget <= to;
}

} // namespace

std::vector<std::string> HudElementJoints(int widget) {
    if (widget == 5 || widget == 6) {
        std::vector<std::string> joints = {"gauge_frame", "hp_gauge_lr", "hp_gauge_d"};
        for (const std::string& digit : NumberedNames("num_%02d", 0, 4)) {
            joints.push_back(digit);
        }
        return withRoot(joints);
    }
    if (widget == 7 || widget == 8) {
        return withRoot({"face_icon", "face_gauge_edge"});
    }
    if (within(widget, 9, 14)) {
        return withRoot({"itemIcon"});
    }
    if (widget == 27 || widget == 28) {
        return withRoot({"crack_00", "crack_eff_00"});
    }
    if (widget == 33) {
        std::vector<std::string> joints;
        for (const char* part : {"h0", "h1", "m0", "m1", "s0", "s1"}) {
            joints.push_back(std::string("time_num_") + part);
            joints.push_back(std::string("time_num_b_") + part);
        }
        return withRoot(joints);
    }
    switch (widget) {
    case 31:
        return withRoot({"face_eko", "face_venn"});
    case 34:
        return withRoot({"num001", "num010", "num100", "renetsu_txt"});
    case 35:
        return withRoot({"num0001", "num0010", "num0100", "num1000"});
    case 36:
        return withRoot({"j_info"});
    case 41:
    case 42:
        return withRoot({"j_smoke", "weapon_icon", "weapon_frame_gauge", "weapon_rust"});
    case 43:
    case 44:
        return withRoot({"j_weapon"});
    case 46:
    case 51:
        return withRoot({"j_weapon", "j_box"});
    case 47:
    case 52:
        return withRoot({"j_effect", "weapon_icon", "weapon_frame_gauge"});
    case 48:
    case 53:
        return withRoot({"j_effect", "j_oru_weponGauge_top", "j_oru_weponGauge_end"});
    case 82:
        return withRoot({"j_part", "j_coolComboBar_cursor", "j_coolComboBar_bar_l", "j_coolComboBar_bar_r"});
    case 89:
        return withRoot({"item00", "pnl_xmove"});
    case 90:
        return withRoot({"gauge"});
    case 92:
        return withRoot({"clear_logo", "clear_logo_flash", "clear_logo_shadow"});
    case 97:
        return withRoot({"pnl_xmove"});
    default:
        break;
    }
    if (within(widget, 58, 59) || within(widget, 75, 77)) {
        return withRoot({"boss_icon_icon", "boss_icon_frame", "boss_icon_base"});
    }
    if (within(widget, 60, 61) || within(widget, 78, 80)) {
        return withRoot({"j_boss_gauge_end", "boss_hp_eff", "boss_hp_hitEff"});
    }
    return {"root"};
}

std::vector<std::uint8_t> UiElementModel(const std::vector<std::string>& joints, float marker) {
    Qmd2Writer w;
    w.flags(0x0497);
    Qmd2Writer::Vertex first;
    first.position = {marker, static_cast<float>(joints.size()), 0.0f};
    w.vertex(first);
    for (int i = 0; i < 2; ++i) {
        w.vertex(Qmd2Writer::Vertex{});
    }
    for (std::size_t i = 0; i < joints.size(); ++i) {
        w.joint(joints[i], {i == 0 ? 0.0f : 1.0f, 0.0f, 0.0f}, i == 0 ? -1 : 0);
    }
    w.mesh({0, 1, 2});
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const auto n = static_cast<std::uint16_t>(i);
        w.textureRef(n, 0);
        w.material(Qmd2Writer::code("UI00"), n, 1);
        w.node(0, 0, {Qmd2Writer::attach(2, n), Qmd2Writer::attach(3, 0)});
    }
    w.bounds({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    return w.build();
}

std::vector<TextSlotSpec> HudTextSlots(int widget) {
    switch (widget) {
    case 31: // talk window
        return {{"root", "BasicFont"}};
    case 37: // information window: the sub text, the main text
        return {{"root", "BasicFont", 2}, {"root", "PopFury36", 2}};
    case 38: // phase message
        return {{"root"}, {"root"}, {"root"}};
    case 45: // reload icon
    case 94: // reload filter
        return {{"root", "Chiaro30Icon", 2}};
    case 91: // cool-finish marker
        return {{"root", "Chiaro30Icon", 2}, {"root", "Chiaro30Icon", 2}};
    case 92: // clear logo: the title, the label
        return {{"root", "ChapTitle", 2}, {"root", "ChapDesc", 2}};
    case 93: // destination marker
        return {{"root", "BasicOutBlack", 2}};
    case 97: // chapter name: the label, the title
        return {{"root", "ChapDesc"}, {"root", "ChapTitle"}};
    default:
        return {};
    }
}

UiScriptWriter HudAnimationTable() {
    static const char* const kPlayed[] = {
        "in",           "out",         "loop",       "Loop",     "countUp",   "anim0",      "on",
        "off",          "oneshot",     "offLoop",    "off_loop", "loop0",     "loop1",      "loop2",
        "change00",     "change01",    "reflesh",    "redOn",    "redRollOn", "redRollOff", "redLoop",
        "redOffLoop",   "break",       "breakLoop",  "repair",   "up",        "hit",        "dead",
        "dead_loop",    "bouga",       "bouga_loop", "eff",      "clean",     "charge_00",  "charge_01",
        "gray_countUp", "red_countUp", "red_loop"};
    UiScriptWriter script;
    for (int widget = 0; widget < kWidgets; ++widget) {
        UiScriptWriter::Table table{ActionElementName(widget), {}};
        for (const char* name : kPlayed) {
            const std::string text = name;
            const bool loops =
                text.find("loop") != std::string::npos || text.find("Loop") != std::string::npos;
            table.animations.push_back({text, 0.0f, 10.0f, loops ? 1 : 0});
        }
        script.tables.push_back(table);
    }
    return script;
}

std::map<std::string, std::vector<std::string>> HudExtraTexturePacks() {
    std::map<std::string, std::vector<std::string>> packs = {
        {"renzetu_count", NumberedNames("ui_action_renzetsu_num_%d", 0, 9)},
        {"boss_icon", NumberedNames("boss_icon_%02d", 0, 9)},
    };
    for (const char* language : {"ja", "en", "zh-TW", "zh-CN", "ko"}) {
        packs[std::string("renzetu_text_") + language] = {"ui_action_renzetsu_txt"};
    }
    std::vector<std::string>& items = packs["item_icon"];
    items = NumberedNames("item_icon_%03d", 0, 9);
    items.push_back("ui_action_item");
    std::vector<std::string>& logo = packs["clear_logo"];
    for (const char* pattern : {"clear_logo_%02d", "clear_logo_flash_%02d", "clear_logo_shadow_%02d"}) {
        for (const std::string& name : NumberedNames(pattern, 0, 2)) {
            logo.push_back(name);
        }
    }
    return packs;
}

namespace {

// The elements' names, each once, in their order.
template <typename Elements> std::vector<std::string> distinctNames(const Elements& elements) {
    std::vector<std::string> names;
    for (const auto& element : elements) {
        if (std::find(names.begin(), names.end(), element.name) == names.end()) {
            names.push_back(element.name);
        }
    }
    return names;
}

} // namespace

std::vector<std::string> ScreenModelNames(const ScreenWriter& screen) {
    return distinctNames(screen.elements);
}

namespace {

// Models of the named elements with their joints, marked in order from the first marker on.
std::vector<std::uint8_t>
elementModelPack(const std::vector<std::pair<std::string, std::vector<std::string>>>& elements,
                 float firstMarker) {
    DataPackWriter models;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& [name, joints] = elements[i];
        models.add(name, "qmd2", UiElementModel(joints, firstMarker + static_cast<float>(i)));
        models.add(name, "qmt2", dataTextureImage(static_cast<std::uint32_t>(joints.size())));
    }
    return models.build();
}

} // namespace

std::vector<std::uint8_t> ScreenModelPack(const ScreenWriter& screen, float firstMarker) {
    std::vector<std::pair<std::string, std::vector<std::string>>> elements;
    for (const std::string& name : ScreenModelNames(screen)) {
        const auto element = std::find_if(screen.elements.begin(), screen.elements.end(),
                                          [&](const ScreenWriter::Element& e) { return e.name == name; });
        elements.emplace_back(name, withRoot(element->joints));
    }
    return elementModelPack(elements, firstMarker);
}

std::vector<std::string> CommonModelNames(const UiSceneScriptWriter& scene) {
    return distinctNames(scene.elements);
}

std::vector<std::uint8_t> CommonModelPack(const UiSceneScriptWriter& scene, const ScreenWriter& layout) {
    std::vector<std::pair<std::string, std::vector<std::string>>> elements;
    for (const std::string& name : CommonModelNames(scene)) {
        std::vector<std::string> joints;
        const auto laidOut = std::find_if(layout.elements.begin(), layout.elements.end(),
                                          [&](const ScreenWriter::Element& e) { return e.name == name; });
        if (laidOut != layout.elements.end()) {
            joints = laidOut->joints;
        }
        if (name == "loading_logo") {
            joints = NumberedNames("blood_%02d", 0, 9);
        }
        elements.emplace_back(name, withRoot(joints));
    }
    return elementModelPack(elements, kCommonFirstMarker);
}

std::vector<std::uint8_t> LoadingDropPack() {
    DataPackWriter pack;
    pack.add("loading_blood_icon", "qmt2", dataTextureImage(10));
    return pack.build();
}

std::vector<std::pair<std::string, std::string>> TutorialTexts() {
    std::vector<std::pair<std::string, std::string>> texts;
    for (int number = 1; number <= 15; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "TUTORIAL_DISC_%03d", number);
        texts.emplace_back(name, "[move][attack]Move with the stick and strike.");
    }
    return texts;
}

std::vector<std::string> TutorialPictures() {
    return {"tutorial_pic_move", "tutorial_pic_attack"};
}

void AddHudContent(UiSceneScriptWriter& hud, BootDataTree& boot) {
    hud.packs[0] = kHudModelPack;
    hud.packs[2] = kHudTextPack;
    DataPackWriter models;
    DataPackWriter texts;
    for (int widget = 0; widget < kWidgets; ++widget) {
        const std::vector<std::string> joints = HudElementJoints(widget);
        const std::string name = ActionElementName(widget);
        models.add(name, "qmd2", UiElementModel(joints, HudModelMarker(widget)));
        models.add(name, "qmt2", dataTextureImage(static_cast<std::uint32_t>(joints.size())));
        if (const std::vector<TextSlotSpec> slots = HudTextSlots(widget); !slots.empty()) {
            const std::string document = TextDescription(slots);
            texts.add(name, "json", std::vector<std::uint8_t>(document.begin(), document.end()));
        }
    }
    boot.extraFiles.push_back({kHudModelPack, std::string("Ui/") + kHudModelPack + ".cat", models.build()});
    boot.extraFiles.push_back({kHudTextPack, std::string("Ui/") + kHudTextPack + ".cat", texts.build()});
    boot.uiResources.push_back({"ui_script", "Action", HudAnimationTable().build()});
    const std::map<std::string, std::vector<std::string>> packs = HudExtraTexturePacks();
    MergeImagePacks(boot.imagePacks, packs);
    for (const auto& [pack, textures] : packs) {
        if (pack.rfind("renzetu_text_", 0) != 0) {
            hud.files.push_back(pack);
        }
    }
}

} // namespace TestSupport
