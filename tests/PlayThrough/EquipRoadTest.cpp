// The character select's equipment lists by pad, after the first chapter's clear has opened the first
// heroine's second costume and weapons: chosen from the lists, worn by the preview pawn and by the heroine
// in the stage, and found again by a second program in the same folder.
#include "Game/Scene/CharacterSelect.h"
#include "Menu/CharaSelectUiCtrl.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/ModeContent.h"
#include "SampleGame/ModeRoads.h"
#include "Ui/ScriptUi.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Road;

// Each change of what the player sees of the first heroine's equipment: in the character select the
// texts of her row's costume, main and sub weapon panels as the device drew them, and in the select and the
// stage the parts of her second equipment that the frame drew.
Looker equipmentLooker() {
    auto last = std::make_shared<std::string>();
    return [last](const Look& look) {
        std::string now;
        if (auto* select = findTask<TCharacterSelect>(look.scene);
            select != nullptr && select->GetSelectUi().GetMenu().state >= 1) {
            const CCharaSelectMenu& menu = select->GetSelectUi().GetMenu();
            now = "select";
            std::vector<std::string> texts;
            for (std::size_t kind = 0; kind < 3; ++kind) {
                CScriptUi* panel = menu.equipPanels[kind].element;
                const char* text = panel != nullptr ? panel->GetFontInfo().GetSlot(0).text : nullptr;
                texts.emplace_back(text != nullptr ? text : "");
                now += (kind == 0 ? " " : ", ") + texts.back();
            }
            // The panels' names count once the device has drawn them.
            if (look.screen == nullptr || !look.screen->shows(texts)) {
                return;
            }
        } else if (look.sceneName == "stage") {
            now = "stage";
        } else {
            return;
        }
        const auto& draws = look.device->draws();
        for (const auto& [part, marker] : {std::pair{"coat", TestSupport::kSecondCostumeMarker},
                                           std::pair{"spear", TestSupport::kSecondMainWeaponMarker},
                                           std::pair{"rifle", TestSupport::kSecondSubWeaponMarker}}) {
            if (std::any_of(draws.begin(), draws.end(), [marker](const D3D11DrawRecord& draw) {
                    return ModelMarkerOf(draw) == static_cast<int>(marker);
                })) {
                now += std::string(" +") + part;
            }
        }
        if (now != *last) {
            look.note(now);
            *last = now;
        }
    };
}

bool drew(const RunReport& run, const std::string& text) {
    return std::find(run.texts.begin(), run.texts.end(), text) != run.texts.end();
}

// From the cleared save, by pad: the chapter select's first chapter; in the character select the first
// heroine's costume list offers her suit and her coat, the main weapon's her sword and her spear, the sub
// weapon's her rifle alone. The coat and the spear are chosen (the rifle, her only sub weapon, shows from
// the start), the preview pawn puts them on, and the heroine of the stage wears and carries them. A second
// program in the same folder finds them in the save: the select shows them at once, the stage too.
TEST(EquipRoad, TheSecondCostumeAndWeaponsChosenInTheSelectAreWornInTheStageAndSaved) {
    using namespace TestSupport;
    ClearedGameFolder folder;
    ASSERT_TRUE(folder.cleared);
    constexpr int kLimit = 2300;
    const std::string first = std::string("select ") + kFirstCostumeName + ", " + kFirstMainWeaponName +
                              ", " + kSecondSubWeaponName;
    const std::string chosen = std::string("select ") + kSecondCostumeName + ", " + kSecondMainWeaponName +
                               ", " + kSecondSubWeaponName;
    const RunReport run = playInProcess(folder.root, kEquipRoad, kLimit, {equipmentLooker()});
    expectACleanRun(run);
    EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage"}));
    EXPECT_TRUE(notesInOrder(run, {first + " +rifle",
                                   std::string("select ") + kSecondCostumeName + ", " + kFirstMainWeaponName,
                                   chosen + " +coat +spear +rifle", "stage +coat +spear +rifle"}));
    for (const char* text : {"Costume", "Main weapon", "Sub weapon", kFirstCostumeName, kSecondCostumeName,
                             kFirstMainWeaponName, kSecondMainWeaponName, kSecondSubWeaponName}) {
        EXPECT_TRUE(drew(run, text)) << text << " was not drawn";
    }

    const RunReport again = playInProcess(folder.root, kChapterSelectRoad, 1700, {equipmentLooker()});
    expectACleanRun(again);
    EXPECT_TRUE(notesInOrder(again, {chosen, "stage +coat +spear +rifle"}));
    EXPECT_FALSE(notesInOrder(again, {first}));
    EXPECT_FALSE(drew(again, kFirstCostumeName) || drew(again, kFirstMainWeaponName))
        << "no list was opened: only the chosen names show";
}

} // namespace
