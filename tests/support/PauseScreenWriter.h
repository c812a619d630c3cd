#pragma once

#include "tests/support/GameTextWriter.h"
#include "tests/support/ScreenWriter.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

// The pause screen "Pause": the phone frame with the grid panel and its twelve icons, the zoom layout,
// the free-camera logo, the background, the item page, the skill list page and the player status with
// the heroine carousel, each element with the joints and animations the pause code uses (5 frames each,
// the loops looping), and the image packs the screen reads: "pausemenu_icon", "status_chara",
// "weapon_icon" (named by the scene script) and the per-language "Pause_ja" to "Pause_ko" with the
// free-camera picture.
struct PauseScreenWriter : ScreenWriter {
    // Elements named in leaveOut ("name:index") are left out of the scene script.
    explicit PauseScreenWriter(const std::vector<std::string>& leaveOut = {}) {
        const auto anims = [](std::initializer_list<const char*> names) {
            std::vector<UiScriptWriter::Animation> out;
            for (const char* name : names) {
                const std::string n = name;
                const bool loop = n == "loop" || n.find("Loop") != std::string::npos;
                out.push_back({n, 0.0f, 5.0f, loop ? 1 : 0});
            }
            return out;
        };
        files = {"pausemenu_icon", "status_chara", "weapon_icon"};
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
        add({.name = "ui_pause_pause_icon00", .animations = anims({"on"}), .parent = "ui_pause_pause"}, 12);
        add({.name = "freeCamera_logo", .joints = {"freeCamera_rogo"}, .animations = anims({"loop"})});
        add({.name = "ui_mainmenu_bg", .animations = anims({"loop"})});
        add({.name = "item_base", .animations = anims({"in", "out"})});
        add({.name = "item_cursor",
             .joints = {"item_icon", "item_count_maru", "item_cursor_frame"},
             .animations = anims({"loop", "push", "off", "up", "down", "right", "left"})},
            9);
        add({.name = "ui_pause_comboList",
             .joints = {"scbar_top", "scbar_move", "scbar_size"},
             .animations = anims({"in", "out"})});
        add({.name = "pnl_commandList_weapon",
             .joints = {"commandlist_title_icon"},
             .animations = anims({"loop", "left", "right"})});
        add({.name = "pnl_commandList_command",
             .animations = anims({"onLoop", "offLoop", "onLoop_selected", "offLoop_selected"})},
            6);
        add({.name = "commandList_newIcon", .animations = anims({"loop"})}, 6);
        add({.name = "ui_pause_playerStatus",
             .joints = {"j_character00", "j_character01", "j_character02", "j_arrow", "status_name_player",
                        "list_frame", "rose_petal", "pedestal", "pedestal_light", "ring_outframe"}});
        add({.name = "ui_pause_playerStatus_chara00",
             .joints = {"character"},
             .animations = anims({"on", "off"})},
            3);
        add({.name = "ui_pause_select_arrow"});
        for (const char* other : {"playerStatus_base", "ui_pause_shop", "new_shop_wnd"}) {
            add({.name = other, .animations = anims({"in", "out"})});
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

        std::vector<std::string>& icons = imagePacks["pausemenu_icon"];
        icons.push_back("back_icon");
        for (int item = 0; item < 7; ++item) {
            icons.push_back("itemIcon_0" + std::to_string(item));
        }
        imagePacks["status_chara"] = {"ui_pause_character_eko", "ui_pause_character_venn",
                                      "ui_pause_character_oru"};
        imagePacks["weapon_icon"] = {"wep_eko_00",  "wep_eko_01", "wep_venn_00",
                                     "wep_venn_01", "wep_oru_00", "wep_oru_01"};
        for (const char* language : {"ja", "en", "zh-TW", "zh-CN", "ko"}) {
            imagePacks[std::string("Pause_") + language] = {"freeCamera"};
        }
    }
};

// The pause menu's game texts by category (0 system, 7 tutorial titles), as PauseScreenWriter holds them.
inline std::vector<GameTextBlockWriter> PauseGameTexts() {
    std::vector<GameTextBlockWriter> categories(8);
    for (const ScreenWriter::Text& text : PauseScreenWriter().texts) {
        categories[static_cast<std::size_t>(text.category)].add(text.name, text.text);
    }
    return categories;
}

} // namespace TestSupport
