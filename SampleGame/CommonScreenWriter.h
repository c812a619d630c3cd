#pragma once

#include "SampleGame/Writers/UiScriptWriters.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// The common screen "Common": every element its widgets look up, each with the animations they play
// (10 frames each, "loop" and "all" looping), and the wipe's and filters' covers followed by their loops.
struct CommonScreenWriter {
    UiSceneScriptWriter scene;
    UiScriptWriter script;

    // Elements named in leaveOut ("name:index") are left out of the scene script.
    explicit CommonScreenWriter(const std::vector<std::string>& leaveOut = {}) {
        const std::vector<std::pair<std::string, int>> elements = {
            {"ui_common_window", 1},
            {"ui_common_button00", 4},
            {"ui_common_select00", 4},
            {"ui_common_thumbnail00", 12},
            {"ui_common_window_select_list00", 6},
            {"ui_common_playerButton00", 6},
            {"ui_common_scrollBar_frame", 1},
            {"ui_common_scrollBar_bar", 1},
            {"ui_common_window_tab", 1},
            {"ui_common_tabButton00", 2},
            {"filter_black", 2},
            {"ui_common_demo_j", 1},
            {"ui_common_demo", 1},
            {"ui_common_demo_ctrl", 1},
            {"loading_base", 1},
            {"loading_logo", 1},
            {"tutorial", 1},
            {"hic_panel", 1},
            {"mainMenu_menutitle", 1},
            {"pnl_questClear", 1},
            {"wipe", 1},
            {"ui_infoWindow", 1},
            {"saving", 1},
        };
        for (const auto& [name, count] : elements) {
            for (int index = 0; index < count; ++index) {
                const std::string key = name + ":" + std::to_string(index);
                if (std::find(leaveOut.begin(), leaveOut.end(), key) == leaveOut.end()) {
                    scene.elements.push_back({name, index, "", "", 0, ""});
                }
            }
            UiScriptWriter::Table table{name, {}};
            for (const char* animation : {"in", "out", "in1", "out1", "push", "oneshot", "left", "right"}) {
                table.animations.push_back({animation, 0.0f, 10.0f, 0});
            }
            for (const char* animation : {"loop", "loop1", "all"}) {
                table.animations.push_back({animation, 0.0f, 10.0f, 1});
            }
            script.tables.push_back(table);
        }
        scene.followUps = {{"wipe", "in", "loop"},
                           {"wipe", "in1", "loop1"},
                           {"filter_black", "in", "loop"},
                           {"tutorial", "in", "loop"}};
    }
};

} // namespace TestSupport
