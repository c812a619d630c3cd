#pragma once

#include "SampleGame/Writers/GameTextWriter.h"
#include "SampleGame/Writers/ScreenWriter.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// The pause screen "Pause": the phone frame with the grid panel and its twelve icons, the zoom layout,
// the free-camera logo, the background, the item page, the skill list page, the player status with the
// heroine carousel, its gauges and ring panels, and the shop page (category buttons, goods rows, purchase
// dialog), each element with the joints and animations the pause code uses (5 frames unless given, the
// loops looping), and the image packs the screen reads: "pausemenu_icon", "status_chara" (heroines and
// rings), "weapon_icon", "shop_icon" (named by the scene script) and the per-language "Pause_ja" to
// "Pause_ko" with the free-camera picture and the shop's category pictures.
struct PauseScreenWriter : ScreenWriter {
    // Elements named in leaveOut ("name:index") are left out of the scene script.
    explicit PauseScreenWriter(const std::vector<std::string>& leaveOut = {}) {
        const auto looping = [](const std::string& n) {
            return n.find("loop") != std::string::npos || n.find("Loop") != std::string::npos;
        };
        const auto anims = [&looping](std::initializer_list<const char*> names) {
            std::vector<UiScriptWriter::Animation> out;
            for (const char* name : names) {
                out.push_back({name, 0.0f, 5.0f, looping(name) ? 1 : 0});
            }
            return out;
        };
        // Animations of their own lengths in frames.
        const auto timed = [&looping](std::initializer_list<std::pair<const char*, float>> named) {
            std::vector<UiScriptWriter::Animation> out;
            for (const auto& [name, length] : named) {
                out.push_back({name, 0.0f, length, looping(name) ? 1 : 0});
            }
            return out;
        };
        files = {"pausemenu_icon", "status_chara", "weapon_icon", "shop_icon"};
        textPack = "ui_pause_text";
        const auto add = [&](Element e, int count = 1) {
            for (int index = 0; index < count; ++index) {
                const std::string key = e.name + ":" + std::to_string(index);
                if (std::find(leaveOut.begin(), leaveOut.end(), key) == leaveOut.end()) {
                    Element copy = e;
                    copy.index = index;
                    elements.push_back(copy);
                }
            }
        };
        add({.name = "ui_smaphZoom_layout",
             .joints = {"j_smaphBind_bind", "j_smaphBind_bind02"},
             .animations = anims({"in_h", "out_h"})});
        add({.name = "ui_pause_smaph",
             .joints = {"j_pause"},
             .animations = anims({"in", "out", "in_h", "out_h"})});
        add({.name = "ui_pause_pause", .parent = "ui_pause_smaph", .parentJoint = "j_pause"});
        add({.name = "ui_pause_pause_icon00",
             .animations = anims({"on"}),
             .parent = "ui_pause_pause",
             .slots = {{}}},
            12);
        add({.name = "freeCamera_logo", .joints = {"freeCamera_rogo"}, .animations = anims({"loop"})});
        add({.name = "ui_mainmenu_bg", .animations = anims({"loop"})});
        // The item page's title, description and item name; each cell's count.
        add({.name = "item_base", .animations = anims({"in", "out"}), .slots = {{}, {}, {}}});
        add({.name = "item_cursor",
             .joints = {"item_icon", "item_count_maru", "item_cursor_frame"},
             .animations = anims({"loop", "push", "off", "up", "down", "right", "left"}),
             .parent = "item_base",
             .slots = {{"item_count_maru"}}},
            9);
        add({.name = "ui_pause_comboList",
             .joints = {"scbar_top", "scbar_move", "scbar_size"},
             .animations = anims({"in", "out"})});
        // The skill list's weapon (its mode name and the two shoulder glyphs) and command rows (name,
        // input, opening level).
        add({.name = "pnl_commandList_weapon",
             .joints = {"commandlist_title_icon"},
             .animations = anims({"loop", "left", "right"}),
             .parent = "ui_pause_comboList",
             .slots = {{}, {}, {}}});
        add({.name = "pnl_commandList_command",
             .animations = anims({"onLoop", "offLoop", "onLoop_selected", "offLoop_selected"}),
             .parent = "ui_pause_comboList",
             .slots = {{}, {}, {}}},
            6);
        add({.name = "commandList_newIcon", .animations = anims({"loop"}), .parent = "ui_pause_comboList"},
            6);
        add({.name = "ui_pause_playerStatus",
             .joints = {"j_character00", "j_character01", "j_character02", "j_arrow", "status_name_player",
                        "list_frame", "rose_petal", "pedestal", "pedestal_light", "ring_outframe"},
             .animations = anims({"in", "out"})});
        add({.name = "ui_pause_playerStatus_chara00",
             .joints = {"character"},
             .animations = anims({"on", "off"})},
            3);
        add({.name = "ui_pause_select_arrow"});
        // The status page: the base under the status element, its gauges and ring panels under the base.
        // The base's name, level, five captions and profile.
        add({.name = "playerStatus_base",
             .joints = {"j_text_profire"},
             .animations = anims({"in", "out"}),
             .parent = "ui_pause_playerStatus",
             .slots = {{}, {}, {}, {}, {}, {}, {}, {"j_text_profire"}}});
        add({.name = "playerStatus_expGauge", .joints = {"exp_gauge"}, .parent = "playerStatus_base"});
        add({.name = "status_paramGauge",
             .joints = {"gauge_red", "gauge_white"},
             .animations = anims({"loop"}),
             .parent = "playerStatus_base",
             .slots = {{}}},
            3);
        add({.name = "status_paramGauge_small",
             .joints = {"red"},
             .animations = anims({"onLoop", "offLoop"}),
             .parent = "playerStatus_base"},
            3);
        add({.name = "pnl_ring",
             .joints = {"item_icon"},
             .animations = timed({{"on", 2}, {"onloop", 20}, {"push", 2}, {"off", 2}, {"offloop", 20}}),
             .parent = "playerStatus_base",
             .textured = true,
             .slots = {{}}},
            3);
        // The shop page.
        // The shop page: its category buttons under its panel, its goods rows under its window.
        add({.name = "ui_pause_shop", .animations = anims({"in", "out"})});
        add({.name = "ui_pause_shop_menu00",
             .joints = {"shop_menu_button_mask", "shop_menu_sakura", "shop_menu_button_light",
                        "shop_menu_icon00"},
             .animations = timed({{"on", 3}}),
             .parent = "ui_pause_shop",
             .slots = {{}}},
            2);
        add({.name = "new_shop_wnd",
             .joints = {"scbar_frame", "bar", "j_bar_top", "j_bar_under"},
             .animations = timed({{"in", 3}, {"loop", 20}, {"out", 3}}),
             .slots = {{}, {}, {}, {}}});
        add({.name = "new_shop_pnl",
             .joints = {"item_icon"},
             .animations = timed({{"on", 2}, {"onLoop", 20}, {"off", 2}, {"offLoop", 20}, {"out", 2}}),
             .parent = "new_shop_wnd",
             .textured = true,
             .slots = {{}, {}, {}}},
            7);
        add({.name = "item_buy_wnd",
             .joints = {"item_icon"},
             .animations = timed({{"in", 3}, {"loop", 20}, {"out", 3}, {"buy", 4}}),
             .slots = std::vector<TextSlotSpec>(10)});
        for (const char* arrow : {"arrow_R", "arrow_L"}) {
            add({.name = arrow, .animations = timed({{"loop", 20}, {"off", 20}, {"click", 2}})});
        }

        // The twelve entry names, the restart, retire and tutorial-list captions and the titles of
        // tutorials 1 to 15.
        for (int i = 0; i < 12; ++i) {
            text(0, "PAUSEMENU_ITEM", "entry " + std::to_string(i));
        }
        text(0, "RESTART_SYS", "Restart?");
        text(0, "RETIRE_SYS", "Retire?");
        text(0, "TUTORIAL_SYS", "Tutorials");
        for (int i = 1; i <= 15; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "TUTORIAL_TITLE_%03d", i);
            text(7, name, "tutorial " + std::to_string(i));
        }
        // The item page's title, the weapons' mode names and the skill list's texts: the sample's commands
        // (the command document's name keys), an unknown one and the opening levels.
        text(0, "ITEM_MENU_TITLE", "Items");
        for (int item = 0; item <= 8; ++item) {
            text(0, "ITEM_MENU_ITEMDISC", "What item " + std::to_string(item) + " does");
        }
        for (const char* mode :
             {"Eko blade", "Eko guns", "Venn blade", "Venn guns", "Oru blade", "Oru guns"}) {
            text(1, "WEAPON_MODE_NAME", mode);
        }
        text(9, "SK_EKO_1", "Rising Cut");
        text(9, "SK_EKO_3", "Crimson Storm");
        text(9, "SK_VENN_0", "Thorn Shot");
        text(9, "SKILL_UNKOWN_NAME", "Unknown skill");
        text(9, "SKILL_OPEN_LEVEL", "Opens at Lv %d");
        text(9, "SKILL_OPEN_LEVEL", "Learnt at Lv %d");

        std::vector<std::string>& icons = imagePacks["pausemenu_icon"];
        icons.push_back("back_icon");
        for (int item = 0; item < 7; ++item) {
            icons.push_back("itemIcon_0" + std::to_string(item));
        }
        imagePacks["status_chara"] = {"ui_pause_character_eko", "ui_pause_character_venn",
                                      "ui_pause_character_oru"};
        for (int ring : {1, 2, 3, 4, 5, 6, 7, 12, 9, 8, 10, 15, 18, 16, 17, 20, 19, 21}) {
            imagePacks["status_chara"].push_back((ring < 10 ? "ring_0" : "ring_") + std::to_string(ring));
        }
        imagePacks["weapon_icon"] = {"wep_eko_00",  "wep_eko_01", "wep_venn_00",
                                     "wep_venn_01", "wep_oru_00", "wep_oru_01"};
        imagePacks["shop_icon"] = {"ui_pause_shop_menu_icon00", "ui_pause_shop_menu_icon01"};
        for (const char* language : {"ja", "en", "zh-TW", "zh-CN", "ko"}) {
            imagePacks[std::string("Pause_") + language] = {"freeCamera", "ui_pause_shop_menu_icon00",
                                                            "ui_pause_shop_menu_icon01"};
        }
    }
};

// The pause menu's game texts by category (0 system, 1 names, 7 tutorial titles, 9 skills), as
// PauseScreenWriter holds them.
inline std::vector<GameTextBlockWriter> PauseGameTexts() {
    std::vector<GameTextBlockWriter> categories(10);
    for (const ScreenWriter::Text& text : PauseScreenWriter().texts) {
        categories[static_cast<std::size_t>(text.category)].add(text.name, text.text);
    }
    return categories;
}

} // namespace TestSupport
