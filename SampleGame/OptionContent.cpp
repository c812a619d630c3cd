#include "SampleGame/OptionContent.h"

#include "SampleGame/ExtrasContent.h"
#include "SampleGame/OptionScreenWriter.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/Writers/UnlockTableWriter.h"

#include <string>
#include <utility>

namespace TestSupport {

namespace {

// The main menu's options entry.
constexpr int kOptionsEntry = 6;

void placeArea(std::vector<std::array<std::int32_t, 4>>& areas, std::size_t id,
               const std::array<std::int32_t, 4>& rect) {
    if (areas.size() <= id) {
        areas.resize(id + 1, {0, 0, 0, 0});
    }
    areas[id] = rect;
}

} // namespace

void PlaceOptionTouchAreas(std::vector<std::array<std::int32_t, 4>>& areas) {
    constexpr std::int32_t kRowTop = 200;
    constexpr std::int32_t kRowHeight = 100;
    for (std::int32_t row = 0; row < 6; ++row) {
        const std::int32_t top = kRowTop + kRowHeight * row;
        const std::int32_t bottom = top + kRowHeight - 10;
        const auto at = static_cast<std::size_t>(row);
        placeArea(areas, 144 + at, {900, top, 960, bottom});
        placeArea(areas, 150 + at, {1420, top, 1480, bottom});
        placeArea(areas, 156 + at, {1000, top, 1150, bottom});
        placeArea(areas, 162 + at, {1200, top, 1350, bottom});
        placeArea(areas, 168 + at, {300, top, 1500, bottom});
        placeArea(areas, 174 + at, {1000, top, 1400, bottom});
    }
    placeArea(areas, 180, {100, 100, 160, 160});
    placeArea(areas, 181, {1760, 100, 1820, 160});
    for (std::int32_t tab = 0; tab < 4; ++tab) {
        placeArea(areas, 182 + static_cast<std::size_t>(tab), {400 + 200 * tab, 100, 560 + 200 * tab, 160});
    }
    placeArea(areas, 186, {1600, 200, 1640, 800});
    placeArea(areas, 187, {300, 200, 1500, 800});
    for (std::int32_t column = 0; column < 3; ++column) {
        for (std::int32_t row = 0; row < 12; ++row) {
            placeArea(areas, static_cast<std::size_t>(244 + column * 12 + row),
                      {300 + 355 * column, 150 + 59 * row, 640 + 355 * column, 200 + 59 * row});
        }
    }
    placeArea(areas, 280, {1500, 150, 1540, 858});
    placeArea(areas, 281, {300, 150, 1400, 858});
}

void PlaceCommonWindowTouchAreas(std::vector<std::array<std::int32_t, 4>>& areas) {
    for (std::int32_t row = 0; row < 6; ++row) {
        placeArea(areas, 222 + static_cast<std::size_t>(row), {560, 300 + 50 * row, 1340, 345 + 50 * row});
    }
    for (std::int32_t tab = 0; tab < 3; ++tab) {
        placeArea(areas, 228 + static_cast<std::size_t>(tab), {600 + 240 * tab, 240, 820 + 240 * tab, 290});
    }
    placeArea(areas, 231, {560, 240, 1360, 290});
    placeArea(areas, 232, {1350, 300, 1380, 600});
    const auto button = [](const std::array<std::int32_t, 2>& centre) {
        return std::array<std::int32_t, 4>{centre[0] - 90, centre[1] - 30, centre[0] + 90, centre[1] + 30};
    };
    placeArea(areas, 233, button(kCommonYesAt));
    placeArea(areas, 234, button(kCommonNoAt));
    placeArea(areas, 235, button({960, 650}));
    placeArea(areas, 238, {560, 300, 1340, 600});
}

void AddOptionContent(StageDataTree& tree) {
    tree.boot.screens.emplace_back("option", OptionScreenWriter());
    // The first gauge row (the master volume on the sound page) marks a full master volume.
    UiBehaviorScriptWriter rules;
    rules.rules.push_back(
        JointShownWhile("option_panel_01", 0, kOptionFullMark, kRuleFloat, "SndVolMaster", 1.0f));
    tree.boot.uiResources.push_back({"ui_behavior_script", "option", rules.build()});
    std::vector<BootDataTree::StartEntry> speeds;
    for (std::size_t level = 0; level < kCameraSpeeds.size(); ++level) {
        speeds.push_back({"CameraSpeed" + std::to_string(level), 0, kCameraSpeeds[level]});
    }
    tree.boot.startGroups.emplace_back("Camera", std::move(speeds));
}

void AddOptionUnlocks(UnlockTableWriter& table) {
    table.entry(kMenuUnlocks, kOpenMenu, {kOptionsEntry, 0, 0});
}

} // namespace TestSupport
