#pragma once
// The options screen in the sample game: its screen, its entry of the main menu open from the first
// run, and the mouse areas of its pages, of the key configuration and of the common window it asks with.

#include <array>
#include <cstdint>
#include <vector>

namespace TestSupport {

class StageDataTree;
class UnlockTableWriter;

// The touch table's rectangles (1920 x 1080) of the options' rows, gauges, arrows, tabs and scroll bar
// (144-187) and of the key configuration's grid (244-281); the table grows to hold them.
void PlaceOptionTouchAreas(std::vector<std::array<std::int32_t, 4>>& areas);
// The common window's list rows (222-227), tabs (228-231), scroll bar (232), YES (233), NO (234), OK
// (235) and list wheel (238), around the window in the middle of the screen.
void PlaceCommonWindowTouchAreas(std::vector<std::array<std::int32_t, 4>>& areas);
// The centres of the common window's YES and NO buttons.
inline constexpr std::array<std::int32_t, 2> kCommonYesAt = {850, 650};
inline constexpr std::array<std::int32_t, 2> kCommonNoAt = {1070, 650};

// The camera's turning speeds of the options' five speed levels ("CameraSpeed0".."CameraSpeed4" of the
// start settings' "Camera"); a fresh game's level 3 turns it at kCameraSpeeds[2].
inline constexpr std::array<float, 5> kCameraSpeeds = {0.4f, 0.5f, 0.6f, 0.8f, 1.0f};

// The options screen "option" with its texts, and the camera speeds.
void AddOptionContent(StageDataTree& tree);

// The main menu's options entry, open from the first run.
void AddOptionUnlocks(UnlockTableWriter& table);

} // namespace TestSupport
