#include "Menu/EquipPanel.h"

#include "Ui/CommonUiCtrl.h"
#include "tests/Menu/MainMenuFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kPanelUp = 1u << 0;
constexpr std::uint32_t kPanelDown = 1u << 2;
constexpr std::uint32_t kPanelCancel = 1u << 4;
constexpr std::uint32_t kPanelDecide = 1u << 7;

using TestSupport::MouseInput;

// The top panel of the built main menu in its preparation mode, opened as the equipment task opens it,
// with the system sounds.
class EquipPanelTest : public TestSupport::MainMenuFixture {
protected:
    void SetUp() override {
        MainMenuFixture::SetUp();
        for (const char* entry : {"Status", "Shop", "Skills"}) {
            systemTexts.add("PREPARATION_TOP_PANEL", entry);
        }
        systemTexts.add("PREPARATION_TOP_HELP", "prepare").add("PREPARATION_TOP_KEYHELP", "keys");
        common.Init();
        setUpMenu();
        sounds = std::make_unique<TestSupport::ScreenSounds>(
            game, manager.get(),
            std::vector<TestSupport::CueSpec>{
                {"sys_cursor_1", 1}, {"sys_decision_2", 1}, {"sys_cancel_1", 1}});
        menu.subScreen = CMainMenuUiCtrl::kPreparation;
        panel().Open();
        for (int i = 0; i < 10 && panel().state != CPreparationPanel::kOpen; ++i) {
            run();
        }
    }
    void TearDown() override {
        sounds.reset();
        MainMenuFixture::TearDown();
    }
    void releaseScreens() override {
        common.Release();
        MainMenuFixture::releaseScreens();
    }
    void run(int frames = 1) { step(menu, common, frames); }
    void input(std::uint32_t bits) {
        press(bits);
        run();
    }
    CPreparationPanel& panel() { return menu.preparationPanel; }
    CScriptUi* entry(int i) { return menu.GetElement("preparation_panel_00", i); }
    std::size_t effects() const { return sounds->audio->cuesOn(5).size(); }
    // The centre of the panel entry's touch area.
    static int entryY(int i) { return kPanelTop + 80 * i + 30; }

    CCommonUiCtrl common;
    std::unique_ptr<TestSupport::ScreenSounds> sounds;
};

TEST_F(EquipPanelTest, OpensOnTheFirstEntryWithItsTextsHelpAndTitle) {
    ASSERT_EQ(panel().state, CPreparationPanel::kOpen);
    EXPECT_EQ(panel().result, -1);
    EXPECT_STREQ(entry(1)->GetFontInfo().GetSlot(0).text, "Shop");
    EXPECT_EQ(std::string(common.hicPanel.GetText0()), "prepare");
    EXPECT_EQ(common.menuTitle.title, 15);
    EXPECT_TRUE(entry(0)->IsCurrentAnim("onLoop"));
    EXPECT_TRUE(entry(2)->IsCurrentAnim("offLoop"));
}

TEST_F(EquipPanelTest, TheCursorStopsAtBothEndsSilentlyAndDecideGivesTheEntry) {
    const std::size_t before = effects();
    input(kPanelUp);
    EXPECT_EQ(panel().cursor.pos, 0);
    EXPECT_EQ(effects(), before) << "Up on the first entry is silent";
    input(kPanelDown);
    input(kPanelDown);
    input(kPanelDown);
    EXPECT_EQ(panel().cursor.pos, 2);
    EXPECT_EQ(effects(), before + 2) << "Down on the last entry is silent";
    EXPECT_TRUE(entry(2)->IsCurrentAnim("onLoop"));
    EXPECT_TRUE(entry(0)->IsCurrentAnim("offLoop"));
    // Decide and cancel in one frame: decide wins.
    input(kPanelDecide | kPanelCancel);
    EXPECT_EQ(panel().result, 2);
    EXPECT_EQ(panel().state, CPreparationPanel::kClosing);
    EXPECT_EQ(sounds->audio->cuesOn(5).back(), "sys_decision_2");
    run(6);
    EXPECT_EQ(panel().state, CPreparationPanel::kClosed);
}

TEST_F(EquipPanelTest, TheMouseHoversClicksInsideItsAreasAndCancelsWithTheRightButton) {
    MouseInput::move(900, entryY(0) - 20);
    run(4);
    const float playing = entry(0)->GetAnimProgress();
    ASSERT_GT(playing, 0.0f);
    const std::size_t before = effects();
    // Over the entry that is current already: its highlight plays again.
    MouseInput::move(900, entryY(0));
    run();
    EXPECT_EQ(panel().cursor.pos, 0);
    EXPECT_LT(entry(0)->GetAnimProgress(), playing);
    EXPECT_EQ(effects(), before + 1);
    EXPECT_EQ(sounds->audio->cuesOn(5).back(), "sys_cursor_1");
    MouseInput::move(900, entryY(2));
    run();
    EXPECT_EQ(panel().cursor.pos, 2);

    // A click outside the areas does nothing; a right click anywhere cancels.
    MouseInput::leftDown(100, 1000);
    run();
    MouseInput::leftUp(100, 1000);
    EXPECT_EQ(panel().state, CPreparationPanel::kOpen);
    EXPECT_EQ(panel().cursor.pos, 2);
    MouseInput::move(100, 1000);
    MouseInput::message(WM_RBUTTONDOWN, MK_RBUTTON, 100, 1000);
    run();
    EXPECT_EQ(panel().result, CPreparationPanel::kCancel);
    EXPECT_EQ(sounds->audio->cuesOn(5).back(), "sys_cancel_1");
}

} // namespace
