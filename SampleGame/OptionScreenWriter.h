/*
 * Fills the inherited lists of a screen description while the object is being constructed, so a
 * new instance already holds the whole options screen and needs no further call. The constructor
 * adds the layout elements first, then the picture, model, motion and text pack names, and last
 * runs addTexts, which files the strings through the inherited text call. Elements of one name are
 * told apart by their index, while strings filed under one name are told apart by the order they
 * are added in, so reordering a list changes which string a position gives.
 */
#pragma once
// "option": the options screen's frame, page icons, rows and page arrows, the key configuration's frame
// and grid, the "option_icon" pictures, and the texts both show: page titles, item captions and help,
// the choices of the on/off rows and of the lists, the questions, the actions and the control names.

#include "Menu/OptionUiCtrl.h"
#include "SampleGame/Writers/ScreenWriter.h"

#include <cstdint>
#include <map>
#include <string>

namespace TestSupport {

// The gauge rows' mark that their behaviour rule shows while the master volume is full.
inline constexpr const char* kOptionFullMark = "full_mark";

// Derives publicly as a struct, so the lists filled here stay readable and changeable from
// outside; only the two text helpers are private.
struct OptionScreenWriter : ScreenWriter {
    OptionScreenWriter() {
        // Shared by all three row kinds, so a row answers to the same four animation names
        // whichever kind is shown: two marked as looping with length 20 and two short ones of
        // length 5.
        const std::vector<UiScriptWriter::Animation> rowAnims = {
            anim("onLoop", 20, true), anim("offLoop", 20, true), anim("left", 5), anim("right", 5)};
        // Designated initializers must follow the order in which the element's fields are
        // declared, here and in the blocks below; a swapped pair does not compile.
        elements.push_back(
            {.name = "option_base",
             .joints = {"frame", "scroll_0", "scroll_1", "j_scrollBar_move", "j_scrollBar_size", "j_title"},
             .animations = {anim("in", 10), anim("out", 10)},
             .slots = {{"j_title", "PopFury36OutRed"}}});
        // All four icons carry the same joint name, option_icon_00, and differ by index alone; the
        // pack filled further down is what holds four separate pictures.
        for (int i = 0; i < 4; ++i) {
            elements.push_back({.name = "option_icon",
                                .index = i,
                                .joints = {"option_icon_00"},
                                .animations = {anim("onLoop", 20, true), anim("offLoop", 20, true)}});
        }
        // Each of the six positions gets one element of every row kind, 18 in all, so any position
        // has a matching element for an on/off, a gauge or a plain caption row.
        for (int i = 0; i < 6; ++i) {
            // A caption, then the on/off row's two choices.
            elements.push_back({.name = "option_panel_00",
                                .index = i,
                                .joints = {"j_caption", "j_choice_0", "j_choice_1"},
                                .animations = rowAnims,
                                .slots = {{"j_caption"}, {"j_choice_0"}, {"j_choice_1"}}});
            // The gauge row has a text slot for its caption only; the bar, arrows and full mark
            // are joints without text. The mark's name comes from the shared constant, so both
            // uses change together.
            elements.push_back(
                {.name = "option_panel_01",
                 .index = i,
                 .joints = {"option_bar_frame", "option_bar_red", "option_bar_eff", "option_arrow_L",
                            "option_arrow_R", "gauge_end", "j_caption", kOptionFullMark},
                 .animations = rowAnims,
                 .slots = {{"j_caption"}}});
            elements.push_back({.name = "option_panel_02",
                                .index = i,
                                .joints = {"j_caption"},
                                .animations = rowAnims,
                                .slots = {{"j_caption"}}});
        }
        for (const char* arrow : {"option_arrow_r", "option_arrow_l"}) {
            elements.push_back({.name = arrow,
                                .joints = {"j_button"},
                                .animations = {anim("loop", 20, true), anim("on", 5)},
                                .slots = {{"j_button"}}});
        }
        // The grid's frame: the three column heads, then the twelve rows' action names.
        std::vector<TextSlotSpec> heads = {{"j_head_0"}, {"j_head_1"}, {"j_head_2"}};
        // The two scroll bar joints come first and have no text slot, so joint and slot positions
        // differ: j_action_0 is joint 5 but slot 3.
        std::vector<std::string> baseJoints = {"j_scbar_top", "j_scbar_bottom", "j_head_0", "j_head_1",
                                               "j_head_2"};
        // Both lists grow in the same loop so that each action joint has its slot. After the three
        // heads, row 0 takes slot 3 and row 11 takes slot 14.
        for (int row = 0; row < 12; ++row) {
            // std::to_string adds no leading zero, so the names run from j_action_0 to
            // j_action_11.
            baseJoints.push_back("j_action_" + std::to_string(row));
            heads.push_back({"j_action_" + std::to_string(row)});
        }
        elements.push_back({.name = "keyconfig_base",
                            .joints = baseJoints,
                            .animations = {anim("in", 10), anim("loop", 20, true), anim("out", 10)},
                            .slots = heads});
        // Twelve rows by three columns give 36 cells, with indices 0 to 35; changing the row count
        // above means changing this number too.
        for (int k = 0; k < 36; ++k) {
            elements.push_back({.name = "keyconfig_panel",
                                .index = k,
                                .joints = {"j_cell"},
                                .animations = {anim("onLoop", 20, true), anim("offLoop", 20, true)},
                                .slots = {{"j_cell"}}});
        }
        // The file list and the image pack use the same name as key, so the two strings must stay
        // equal.
        files = {"option_icon"};
        imagePacks["option_icon"] = {"option_icon_00", "option_icon_01", "option_icon_02", "option_icon_03"};
        modelPack = "option_model";
        motionPack = "option_motion";
        textPack = "option_text";
        addTexts();
    }

private:
    // Files every string of the list under one name in category 0, keeping the list's order. For
    // the save dialog the question thus becomes entry 0 and the notice entry 1.
    void many(const std::string& name, const std::vector<std::string>& shown) {
        for (const std::string& one : shown) {
            text(0, name, one);
        }
    }
    void addTexts() {
        many("OPTION_MENUTITLE", {"Sound", "Controls", "System", "Display"});
        // Each item's caption and help under the number its texts are filed at.
        const char* const items[kOptionItems] = {
            "Master Volume",  "Music Volume",      "Effect Volume", "Voice Volume", "Cutscene Volume",
            "Camera Up/Down", "Camera Left/Right", "Camera Speed",  "Vibration",    "Slow Zoom",
            "Lock-on",        "Key Config",        "Window Mode",   "Window Size",  "Text Language",
            "Voice Language", "Shadows",           "Outlines",      "Filtering",    "Anti-aliasing",
            "Frame Rate",     "Brightness",        "Blood",         "Graphics",     "Cool Timing",
            "Weapons",        "Player Gauge",      "Combo",         "Chains",       "Info",
            "Quest",          "Boss Gauge",        "Subtitles",     "Exchanges",    "Lock-on Mark",
            "Destination",    "Reload Filter",     "Pinch Filter",  "Cool Finish",  "Whole HUD"};
        // An ordered map, because the text numbers need not follow the item order and the loop
        // below reads the highest number from its last key.
        std::map<std::int32_t, std::string> byNumber;
        for (std::int32_t item = 0; item < kOptionItems; ++item) {
            // The array is indexed by item, the map by text number. Should two items share a
            // number, the later one's caption replaces the earlier one's.
            byNumber[OptionTextNumber(item)] = items[item];
        }
        // Walks every number from 0 to the highest, not just those in use, so that an entry's
        // position equals its number. If only 0 and 2 were used, 1 would still get an empty
        // caption and the help "About ", keeping 2 in third place.
        for (std::int32_t number = 0; number <= byNumber.rbegin()->first; ++number) {
            const auto found = byNumber.find(number);
            const std::string caption = found != byNumber.end() ? found->second : "";
            text(0, "OPTION_ITEM", caption);
            text(0, "OPTION_HELP", "About " + caption);
        }
        many("OPTION_KEYHELP", {"Change page, choose, go back"});
        many("OPTION_SAVE_DIALOG", {"Save the settings?", "The settings were saved."});
        many("OPTION_RESET_DIALOG", {"Reset every setting?", "The settings were reset."});
        many("OPTION_CLOSE_DIALOG", {"Leave without saving?"});
        many("WINDOW_MODE_LIST", {"Window", "Full Screen", "Borderless"});
        // The sizes are not sorted: entry 5 is 3840x2160 and entry 6 drops to 1024x576. Sorting
        // them would move the positions.
        for (const char* size : {"1280x720", "1366x768", "1600x900", "1920x1080", "2560x1440", "3840x2160",
                                 "1024x576", "1152x648", "1440x810", "1760x990"}) {
            text(0, "WINDOW_SIZE_WH_LIST", size);
        }
        many("BATCH_SET_LIST", {"Low", "Middle", "High"});
        many("VOICE_LANGUAGE_LIST", {"Japanese", "English", "Chinese", "Korean"});
        // Has five entries against the four voice languages, so positions part after English:
        // Korean is entry 4 here but entry 3 in the voice list.
        many("TEXT_LAMGUAGE_LIST",
             {"Japanese", "English", "Traditional Chinese", "Simplified Chinese", "Korean"});
        // On and Off are two names with one entry each, unlike the choice lists below, where one
        // name holds both choices.
        many("ON", {"On"});
        many("OFF", {"Off"});
        many("OPTION_CAMERA_SELECT", {"Normal", "Reverse"});
        many("OPTION_LOCKON_SELECT", {"Hold", "Switch"});
        many("FPS_LIST", {"60", "30"});
        many("OPTION_BLOOD_SELECT", {"Red", "None"});
        many("L1_BTN", {"L1"});
        many("R1_BTN", {"R1"});
        // The key configuration.
        many("KEYCONFIG_CHECK", {"Exchange the controls?"});
        many("KEYCONFIG_WIN", {"Press a control."});
        many("CONFIG_PAD_TYPE", {"Pad", "Keyboard", "Mouse"});
        many("KEYCONFIG_HELP", {"Choose a key", "Choose a button", "Choose a mouse button"});
        many("SHOP_KEYHELP", {"Choose, go back"});
        // There are 22 names for the frame's twelve action slots, so the grid cannot show them all
        // at once.
        for (int action = 0; action < 22; ++action) {
            text(0, "ACTION_CONFIG", "Action " + std::to_string(action));
        }
        // Each control has a name of its own, so order does not matter here: UP is filed as
        // KEY_PAD_UP and reads "Pad UP".
        for (const char* pad : {"UP",
                                "RIGHT",
                                "DOWN",
                                "LEFT",
                                "B",
                                "Y",
                                "X",
                                "A",
                                "R1",
                                "L1",
                                "R2",
                                "L2",
                                "R3",
                                "L3",
                                "START",
                                "BACK",
                                "LEFTSTICK_UP",
                                "LEFTSTICK_RIGHT",
                                "LEFTSTICK_DOWN",
                                "LEFTSTICK_LEFT",
                                "RIGHTSTICK_UP",
                                "RIGHTSTICK_RIGHT",
                                "RIGHTSTICK_DOWN",
                                "RIGHTSTICK_LEFT"}) {
            text(0, std::string("KEY_PAD_") + pad, std::string("Pad ") + pad);
        }
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            // The std::string wrap is essential: adding a char to a bare literal would compile as
            // pointer arithmetic instead of appending the letter.
            text(0, std::string("KEY_DIK_") + letter, std::string("Key ") + letter);
        }
        // UP and DOWN also occur among the pad controls; the differing prefixes keep KEY_DIK_UP
        // and KEY_PAD_UP apart.
        for (const char* key : {"UP", "DOWN", "TAB", "RETURN"}) {
            text(0, std::string("KEY_DIK_") + key, std::string("Key ") + key);
        }
        for (const char* mouse : {"LEFTCLICK", "RIGHTCLICK", "WHEELCLICK", "WHEELSCROLL"}) {
            text(0, std::string("KEY_MOUSE_") + mouse, std::string("Mouse ") + mouse);
        }
    }
};

} // namespace TestSupport
