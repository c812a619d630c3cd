#pragma once

#include "SampleGame/Writers/UiScriptWriters.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

// The HUD's element name of widget i in the "Action" scene script built below.
inline std::string ActionElementName(int widget) {
    char name[32];
    std::snprintf(name, sizeof name, "ui_action_%02d", widget);
    return name;
}

// The "Action" scene script: the HUD's 98 element records in widget order, each element index 0 except
// where the widgets rely on it (the second of each pair of player gauges, weapon gauges, smoke effects
// and holders is index 1, the second single boss gauge's frame 1, the triple boss icons 0 to 2), with the
// parents the widgets expect: each weapon gauge under its holder (the holder's first child), the smoke over
// its gauge, Oru's boxes and effects under her holders and gauges, the information window under the
// upper-right anchor, the cool-timing parts under the gauge and the triple boss icons under their frame.
inline UiSceneScriptWriter ActionSceneScript() {
    UiSceneScriptWriter scene;
    scene.elements.resize(98);
    for (int i = 0; i < 98; ++i) {
        scene.elements[std::size_t(i)].name = ActionElementName(i);
    }
    // Pairs whose second member is element index 1 (the partner set, the sub side).
    for (int second : {2, 4, 6, 8, 28, 30, 40, 42, 44, 51, 52, 53, 54, 55}) {
        scene.elements[std::size_t(second)].index = 1;
    }
    // The boss gauges' numbers: the second single gauge's frame, the triple gauges' icons.
    scene.elements[57].index = 1;
    for (int t = 0; t < 3; ++t) {
        scene.elements[std::size_t(75 + t)].index = t;
    }
    const auto parent = [&scene](int child, int of, const char* joint) {
        UiSceneScriptWriter::Element& e = scene.elements[std::size_t(child)];
        e.parent = ActionElementName(of);
        e.parentIndex = scene.elements[std::size_t(of)].index;
        e.parentJoint = joint;
    };
    parent(41, 43, "j_weapon");
    parent(42, 44, "j_weapon");
    parent(39, 41, "j_smoke");
    parent(40, 42, "j_smoke");
    parent(47, 46, "j_weapon");
    parent(48, 46, "j_box");
    parent(52, 51, "j_weapon");
    parent(53, 51, "j_box");
    parent(49, 48, "j_effect");
    parent(50, 47, "j_effect");
    parent(54, 53, "j_effect");
    parent(55, 52, "j_effect");
    parent(37, 36, "j_info");
    // The triple boss gauge's icons sit on its shared frame: an icon without a parent shows no picture.
    for (int icon = 75; icon <= 77; ++icon) {
        parent(icon, 74, "root");
    }
    for (int part : {83, 84, 85, 86}) {
        parent(part, 82, "j_part");
    }
    return scene;
}

// The names a pattern with one number gives for the numbers from `from` to `to`.
inline std::vector<std::string> NumberedNames(const char* pattern, int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, pattern, i);
        names.push_back(name);
    }
    return names;
}

// The texture packs the HUD's widgets take pictures from, with every picture they name.
inline std::map<std::string, std::vector<std::string>> HudTexturePacks() {
    const auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    return {
        {"player_icon", NumberedNames("ui_action_player_%03d", 0, 12)},
        {"pausemenu_icon", NumberedNames("itemIcon_%02d", 1, 3)},
        {"hpgauge_base", NumberedNames("ui_action_gauge_frame_%02d", 1, 3)},
        {"hpgauge_num", join({NumberedNames("num_hp_%d", 0, 9), NumberedNames("num_hp_red_%d", 0, 9),
                              NumberedNames("num_hp_max_%d", 0, 9)})},
        {"bouga_crack", join({NumberedNames("crack_%02d", 0, 4), NumberedNames("crack_eff_%02d", 0, 4)})},
        {"weapon_icon",
         {"wep_eko_00", "wep_eko_01", "wep_venn_00", "wep_venn_01", "wep_oru_00", "wep_oru_01",
          "wep_eko_mask_00", "wep_eko_mask_01", "wep_venn_mask_00", "wep_venn_mask_01", "wep_oru_mask_00",
          "wep_oru_mask_01"}},
        {"time_count", join({NumberedNames("ui_action_time_num_%d", 0, 9),
                             NumberedNames("ui_action_time_num_b_%d", 0, 9)})},
    };
}

} // namespace TestSupport
