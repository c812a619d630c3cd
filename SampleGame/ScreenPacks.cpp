#include "SampleGame/ScreenPacks.h"

#include "SampleGame/Writers/Qmd2Writer.h"
#include "SampleGame/Writers/QmoWriter.h"

#include <set>

namespace TestSupport {

namespace {

std::vector<std::string> jointChain(const std::vector<std::string>& joints) {
    std::vector<std::string> chain = joints;
    if (chain.empty() || chain.front() != "root") {
        chain.insert(chain.begin(), "root");
    }
    return chain;
}

} // namespace

std::vector<std::uint8_t> UiElementModel(const std::vector<std::string>& joints) {
    const std::vector<std::string> chain = jointChain(joints);
    Qmd2Writer w;
    w.flags(0x0497);
    for (int i = 0; i < 3; ++i) {
        Qmd2Writer::Vertex vertex;
        vertex.position = {i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, 0.0f};
        w.vertex(vertex);
    }
    for (std::size_t i = 0; i < chain.size(); ++i) {
        w.joint(chain[i], {i == 0 ? 0.0f : 1.0f, 0.0f, 0.0f}, static_cast<std::int32_t>(i) - 1);
    }
    w.material(Qmd2Writer::code("SKN0"));
    w.mesh({0, 1, 2});
    w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
    w.bounds({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    return w.build();
}

DataPackWriter ScreenModelPack(const ScreenWriter& screen) {
    DataPackWriter pack;
    std::set<std::string> done;
    for (const ScreenWriter::Element& element : screen.elements) {
        if (done.insert(element.name).second) {
            pack.add(element.name, "qmd2", UiElementModel(element.joints));
        }
    }
    return pack;
}

DataPackWriter ScreenMotionPack(const ScreenWriter& screen) {
    DataPackWriter pack;
    std::set<std::string> done;
    for (const ScreenWriter::Element& element : screen.elements) {
        if (!done.insert(element.name).second) {
            continue;
        }
        QmoWriter motion;
        motion.frames(60);
        const std::vector<std::string> chain = jointChain(element.joints);
        for (std::size_t i = 0; i < chain.size(); ++i) {
            motion.node(chain[i])
                .key(QmoWriter::kTx, 0, i == 0 ? 0.0f : 1.0f)
                .key(QmoWriter::kTx, 59, i == 0 ? 0.0f : 1.0f);
        }
        pack.add(element.name, "qmo2", motion.build());
    }
    return pack;
}

DataPackWriter ScreenTextPack(const ScreenWriter& screen) {
    DataPackWriter pack;
    std::set<std::string> done;
    for (const ScreenWriter::Element& element : screen.elements) {
        if (!element.slots.empty() && done.insert(element.name).second) {
            const std::string document = TextDescription(element.slots);
            pack.add(element.name, "json", std::vector<std::uint8_t>(document.begin(), document.end()));
        }
    }
    return pack;
}

ScreenWriter CommonScreenLayout() {
    ScreenWriter layout;
    layout.modelPack = "Common_model";
    layout.textPack = "Common_text";
    const auto add = [&layout](const std::string& name, std::vector<std::string> joints,
                               std::vector<TextSlotSpec> slots) {
        layout.elements.push_back({.name = name, .joints = std::move(joints), .slots = std::move(slots)});
    };
    // The window: its message, the list's caption and three more lines, and the page count.
    add("ui_common_window", {"window_l", "window_s", "window_thumbnail", "j_text"},
        {{"j_text", "BasicFont", 2}, {"j_text"}, {"j_text"}, {"j_text"}, {"j_text"}});
    add("ui_common_button00",
        {"button_base", "button_mask", "button_gra", "button_inner", "button_pattern", "button_off",
         "j_button_text"},
        {{"j_button_text", "BasicFont", 2}});
    // A list row: its mark and its name.
    add("ui_common_window_select_list00",
        {"select_on_color", "select_arrow", "select_arrow_blood", "select_list_on", "select_on", "select_off",
         "select_lock", "j_select_text"},
        {{"j_select_text"}, {"j_select_text"}});
    add("ui_common_window_tab", {"j_tab_l", "j_tab_r"}, {{"j_tab_l"}, {"j_tab_r"}});
    add("ui_common_tabButton00", {"tab_button_on", "tab_button_off"}, {{"tab_button_on"}});
    add("ui_common_scrollBar_frame", {"j_bar_top", "j_bar_bottom", "j_bar"}, {});
    add("hic_panel",
        {"panel_00", "panel_01", "j_hic_panel_00_top", "j_hic_panel_00_end", "j_hic_panel_00_tex",
         "j_hic_panel_01_top", "j_hic_panel_01_end", "j_hic_panel_01_tex"},
        {{"j_hic_panel_00_tex"}, {"j_hic_panel_01_tex"}});
    add("ui_infoWindow", {"j_text"}, {{"j_text", "BasicFont", 2}});
    add("ui_common_demo", {"j_text"}, {{"j_text", "DemoFont", 2}});
    // The tutorial viewer: its shoulder and decide glyphs, the title, the page count and the page's text.
    add("tutorial",
        {"j_tutorial_textContent", "tutorial_pic_left", "tutorial_pic_right", "tutorial_scrollBar_base",
         "tutorial_scrollBar_gray", "tutorial_scrollBar_frame_top", "tutorial_scrollBar_frame_under"},
        {{}, {}, {}, {}, {}, {"j_tutorial_textContent"}});
    return layout;
}

} // namespace TestSupport
