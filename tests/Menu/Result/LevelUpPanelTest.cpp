/*
 * Drives the result screen's level-up panel frame by frame and checks its states, its numbers, its
 * sounds and the player record it writes. The fixture builds a small screen from scripts; each
 * test then opens the panel and, where input matters, feeds it through step, which runs the panel
 * before the common screen. The player record carries data both ways: statuses are put there
 * before the panel opens, and the same words are read back to see what was stored. As used here,
 * its words are level index, experience, three statuses and the exc level, in that order.
 */
#include "Menu/Result/LevelUpPanel.h"

#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Game/Main/WinMain.h"
#include "SampleGame/Writers/ByteWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "SampleGame/Writers/UiTouchWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "tests/Common/TextPackFolder.h"
#include "tests/Ui/UiFixture.h"
#include "tests/support/EngineAudioEnvironment.h"
#include "tests/support/MouseInput.h"
#include "tests/support/PadInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TestSupport::UiScriptWriter;

constexpr std::uint32_t kRight = 1u << 1;
constexpr std::uint32_t kCancel = 1u << 4;
constexpr std::uint32_t kDecide = 1u << 7;
constexpr int kSeTrack = 5;

// The result screen's level-up elements with short animations, the status icons' pack, the texts the
// panel formats, the common screen and the system sounds over the engine's audio.
class LevelUpPanelTest : public UiTest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        Xellib::Dx11Window::getInstance()->setClientSize(1920, 1080);
        common.Init();
        const auto anims = [](std::initializer_list<const char*> names) {
            std::vector<UiScriptWriter::Animation> list;
            for (const char* name : names) {
                const std::string text(name);
                // Each animation runs from 0 to 4; the last field is 1 for names containing "oop",
                // which matches loop, onLoop and offLoop but not hop.
                list.push_back({text, 0.0f, 4.0f, text.find("oop") != std::string::npos ? 1 : 0});
            }
            return list;
        };
        TestSupport::UiSceneScriptWriter scene;
        UiScriptWriter script;
        // The layouts hang from the base, as the screen's scene script has them.
        const auto add = [&](const char* name, int count, std::vector<std::string> joints,
                             std::vector<UiScriptWriter::Animation> animations, const char* parent = "") {
            // The root goes in before the model is added, so the joint count includes it: {"j1"}
            // gives two joints.
            joints.insert(joints.begin(), "root");
            addModel(name, static_cast<int>(joints.size()), joints);
            for (int i = 0; i < count; ++i) {
                scene.elements.push_back(
                    {.name = name, .index = i, .parent = parent, .parentJoint = *parent != 0 ? "j1" : ""});
            }
            // One table per name, outside the loop, so the three icons share their animations, as
            // do the three gauges.
            script.tables.push_back({name, std::move(animations)});
        };
        add("ui_result_levelUp_base", 1, {"j1"}, anims({"in", "out"}));
        add("ui_result_levelUp_layout_A", 1, {"j1"}, anims({"loop", "hop", "out"}), "ui_result_levelUp_base");
        add("ui_result_levelUp_layout_B", 1, {"j1"}, anims({"in"}), "ui_result_levelUp_base");
        add("ui_result_levelUp_icon", 3, {"icon_base"}, anims({"onLoop", "offLoop", "push"}));
        add("ui_result_levelUp_gauge", 3, {"gauge_end"}, anims({"countUp"}));
        addScreen("Result", scene);
        addResource("ui_script", "Result", script.build());
        for (const char* item : {"levelUp_icon_00", "levelUp_icon_01", "levelUp_icon_02"}) {
            packs["result_icon"].add(item, "qmt2", TestSupport::dataTextureImage(1));
        }
        load();
        screen.Load(&catalog, "Result");
        screen.Build(599);

        TestSupport::GameTextBlockWriter system;
        // The three STATUSUP_TITLE texts share one name, so only their order tells them apart; the
        // points text the tests expect comes from the third.
        system.add("STATUSUP_GAUGE", "%d/%d")
            .add("STATUSUP_TITLE", "%s reached level %d")
            .add("STATUSUP_TITLE", "Raise your statuses")
            .add("STATUSUP_TITLE", "%d points left")
            .add("STATUS_UP_CHECK", "Keep these statuses?");
        TestSupport::GameTextBlockWriter names;
        names.add("PLAYER_NAME", "Eko").add("PLAYER_NAME", "Venn");
        texts.addGameTexts("en", {system, names});
        texts.boot();
        // The language is global state, so the old one is kept here for TearDown to put back
        // before another test runs.
        language = GetTextLanguage();
        SetTextLanguageCode(1);

        const std::vector<std::uint8_t> touch = TestSupport::UiTouchAreas(touchRects());
        CUiTouchReader::GetInstance()->Walk(touch.data(), static_cast<std::uint32_t>(touch.size()));
        // Both buffers are members, so the bytes handed to the sound system stay in place for the
        // whole test.
        header.zeros(4 + 3 * 23 * 4);
        info.zeros(4);
        CSystemSound::SetGlobal(&sound);
        ASSERT_TRUE(sound.SetVoiceList({header.bytes().data(), static_cast<std::uint32_t>(header.size())},
                                       {info.bytes().data(), static_cast<std::uint32_t>(info.size())},
                                       &game));
        // Comes last because the panel is given the screen, which must already be loaded and built
        // with the elements the tests look up.
        panel.Setup(&game, &screen, &catalog);
    }
    void TearDown() override {
        // The global points at a member of this fixture, so it is cleared before that member is
        // destroyed.
        CSystemSound::SetGlobal(nullptr);
        audio.manager.deleteQueued();
        SetTextLanguageCode(language);
        screen.Release();
        UiFixture::TearDown();
    }
    // Areas 239 to 241 side by side, the others far off.
    static std::vector<std::array<std::int32_t, 4>> touchRects() {
        // 242 entries make 241 the last valid index, the third status's area.
        std::vector<std::array<std::int32_t, 4>> rects(242, {0, 0, 1, 1});
        for (int k = 0; k < 3; ++k) {
            rects[239 + k] = {100 + 200 * k, 500, 280 + 200 * k, 600};
        }
        return rects;
    }
    // One frame: the panel with this frame's input, then the elements and the sounds.
    void step(std::uint32_t pressed = 0, std::uint32_t repeated = 0, int frames = 1) {
        // Input is given on the first frame only, so step(kDecide, 0, 5) would be one press
        // followed by four idle frames.
        for (int i = 0; i < frames; ++i) {
            Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
            row.pressed = i == 0 ? pressed : 0;
            // A new press also counts as a repeat, so step(kDecide) reaches code that reads either
            // field, while step(0, kDecide) stands for a held button.
            row.repeated = i == 0 ? repeated | pressed : 0;
            TestSupport::MouseInput::frame();
            panel.Update();
            frame();
            // The common screen's frame, as the UI task runs it.
            common.Update(1.0f);
            audio.manager.update(1.0f);
            // Cleared so that no input is left in the shared pad state for code that runs between
            // steps.
            row.pressed = row.repeated = 0;
        }
    }
    std::string lastSe() const { return audio.playingOn(kSeTrack); }
    // Opens Eko's allocation with her saved statuses and runs until the panel takes input.
    void open(std::int32_t points, std::array<std::int32_t, 3> statuses) {
        // The statuses must be in the record before Open, because the entry passed to it holds
        // none.
        std::int32_t* record = game.GetPlayerRecord(0, 0);
        for (std::size_t k = 0; k < 3; ++k) {
            record[2 + k] = statuses[k];
        }
        panel.Open(
            {.character = 0, .statusPoints = points, .levelIndex = 5, .experience = 1200, .levelledUp = 1});
        EXPECT_EQ(panel.GetState(), CLevelUpPanel::kOpening);
        // The limit of 10 frames turns a panel stuck in opening into a failed assertion instead of
        // an endless loop. That assertion leaves only this helper, so the calling test still runs
        // on.
        for (int i = 0; i < 10 && panel.GetState() == CLevelUpPanel::kOpening; ++i) {
            step();
        }
        ASSERT_EQ(panel.GetState(), CLevelUpPanel::kAllocating);
    }

    TestSupport::TextPackFolder texts;
    TestSupport::ByteWriter header;
    TestSupport::ByteWriter info;
    TestSupport::EngineAudioEnvironment audio{{{"sys_ng_1", 100},
                                               {"sys_decision_2", 100},
                                               {"sys_cursor_1", 100},
                                               {"sys_window_open_1", 100},
                                               {"sys_window_close_1", 100}}};
    CSystemSound sound;
    CMenuCtrlBase screen;
    CGameCom game;
    CCommonUiCtrl common;
    // Declared after the screen and the game, so it is destroyed before the objects its Setup was
    // given.
    CLevelUpPanel panel;
    int language = 1;
};

// The cursor starts at the last index, 1 for two messages, and each decide lowers it; a decide at
// 0 ends the list and makes the panel ready.
TEST_F(LevelUpPanelTest, MessagesShowFromTheLastAddedToTheFirst) {
    panel.OpenMessages();
    EXPECT_EQ(panel.GetState(), CLevelUpPanel::kReady) << "no message: ready at once";

    panel.SetMessages({"Eko reached EXC 2", "Eko learned a new skill"});
    panel.OpenMessages();
    CScriptUi* layout = screen.GetElement("ui_result_levelUp_layout_B", 0);
    // Checked before any step, so the choice of layout must be made by OpenMessages itself and not
    // by a later update.
    EXPECT_FALSE(screen.GetElement("ui_result_levelUp_layout_A", 0)->isRendered());
    EXPECT_TRUE(layout->isRendered());
    EXPECT_EQ(panel.GetMessageCursor(), 1);
    // Six frames outlast the opening animation, which ends at 4, so the next decide reaches a
    // panel that takes input.
    step(0, 0, 6);
    ASSERT_EQ(panel.GetState(), CLevelUpPanel::kMessages);
    EXPECT_EQ(lastSe(), "sys_window_open_1");
    step(kDecide);
    EXPECT_EQ(panel.GetMessageCursor(), 0);
    EXPECT_EQ(panel.GetState(), CLevelUpPanel::kMessages);
    step(kDecide);
    EXPECT_EQ(panel.GetState(), CLevelUpPanel::kReady);
}

TEST_F(LevelUpPanelTest, APointAboveTheMaximumIsRefusedAndNoReturnsEveryPoint) {
    open(3, {97, 50, 50});
    EXPECT_STREQ(panel.GetPointsText(), "3 points left");
    step(kDecide);
    // Values are stored from zero and shown one higher: 97 plus one point is 98, the maximum, and
    // the gauge reads 99/99.
    EXPECT_EQ(panel.GetValue(0), 98);
    EXPECT_STREQ(panel.GetGaugeText(0), "99/99");
    EXPECT_EQ(lastSe(), "sys_decision_2");
    step(kDecide);
    // The refused point is not lost: the value stays at 98 and 2 of the 3 points remain.
    EXPECT_EQ(panel.GetValue(0), 98);
    EXPECT_EQ(panel.GetPoints(), 2);
    EXPECT_EQ(lastSe(), "sys_ng_1");

    // Holding decide adds one point per repeat on the next status.
    step(0, kRight);
    EXPECT_EQ(panel.GetCursor(), 1);
    EXPECT_EQ(lastSe(), "sys_cursor_1");
    step(0, kDecide);
    step(0, kDecide);
    // The last two points take this status from 50 to 52 and leave none, which moves the panel to
    // kSpent.
    EXPECT_EQ(panel.GetValue(1), 52);
    ASSERT_EQ(panel.GetState(), CLevelUpPanel::kSpent);

    // The question answered no: back to allocating with every point returned.
    step(kDecide);
    ASSERT_EQ(panel.GetState(), CLevelUpPanel::kQuestion);
    EXPECT_EQ(common.commonWindow.mode, 1) << "a YES/NO question";
    EXPECT_EQ(common.commonWindow.cursor, 1) << "no preselected";
    step(kDecide);
    EXPECT_EQ(common.commonWindow.result, 2);
    // In the step above, the common screen took the answer after the panel had updated, so the
    // panel acts on it one frame later.
    step();
    EXPECT_EQ(panel.GetState(), CLevelUpPanel::kAllocating);
    // One point comes back from the first status and two from the second, which restores the 3
    // given to open.
    EXPECT_EQ(panel.GetPoints(), 3);
    EXPECT_EQ(panel.GetValue(0), 97);
    EXPECT_EQ(panel.GetValue(1), 50);
    // Spent points live in the panel until the question is answered yes, so a refusal has nothing
    // to undo in the record.
    EXPECT_EQ(game.GetPlayerRecord(0, 0)[2], 97) << "nothing written";

    // A click on the third status's area selects it and adds a point; cancel returns it.
    TestSupport::MouseInput::move(560, 550);
    // The pointer gets one frame at its new place before the button goes down. The point (560,
    // 550) lies in the third area, which spans 500 to 680 across and 500 to 600 down.
    TestSupport::MouseInput::frame();
    TestSupport::MouseInput::leftDown(560, 550);
    step();
    // Released before the next step so that the cancel is tested without a held button.
    TestSupport::MouseInput::leftUp(560, 550);
    EXPECT_EQ(panel.GetCursor(), 2);
    EXPECT_EQ(panel.GetValue(2), 51);
    step(kCancel);
    EXPECT_EQ(panel.GetValue(2), 50);
    EXPECT_EQ(panel.GetPoints(), 3);
}

TEST_F(LevelUpPanelTest, ConfirmedAllocationIsWrittenLimitedAndThePanelCloses) {
    // A damaged record: statuses above the maximum count as at it, so the prompt comes with points left.
    open(6, {120, 120, 120});
    // open has already seen kAllocating, so finding that no status can take a point needs one more
    // update.
    step();
    ASSERT_EQ(panel.GetState(), CLevelUpPanel::kSpent);
    EXPECT_EQ(panel.GetPoints(), 6);
    step(kDecide);
    // The question opens on no, at cursor 1, so one move to the left selects yes.
    step(0, TestSupport::kPadLeft); // YES
    step(kDecide);
    EXPECT_EQ(common.commonWindow.result, 1);
    // The panel sees the yes on this frame, writes the record and starts to close.
    step();
    EXPECT_EQ(panel.GetState(), CLevelUpPanel::kClosing);
    const std::int32_t* record = game.GetPlayerRecord(0, 0);
    // Level index and experience come from the entry given to Open, not from what the record held.
    EXPECT_EQ(record[0], 5);
    EXPECT_EQ(record[1], 1200);
    // The limit is stored as well as shown: 120 goes back as 98, and the 6 unspent points change
    // nothing.
    EXPECT_EQ((std::vector<std::int32_t>{record[2], record[3], record[4]}),
              (std::vector<std::int32_t>{98, 98, 98}));
    // Eight frames outlast the closing animation, after which the base is no longer rendered.
    step(0, 0, 8);
    EXPECT_EQ(panel.GetState(), CLevelUpPanel::kClosed);
    EXPECT_FALSE(screen.GetElement("ui_result_levelUp_base", 0)->isRendered());
}

// Calls Apply straight after Open, without stepping, so only the limits on the stored words are
// tested.
TEST_F(LevelUpPanelTest, ApplyLimitsEveryWord) {
    struct Case {
        ResultPlayerStatus entry;
        std::array<std::int32_t, 6> written;
    };
    // Levels are held to 0 to 98, so 150 gives 98 and -4 gives 0. Experience is capped at 9999999,
    // and -1 also ends there instead of at 0, as a huge unsigned number would. With no points to
    // spend, the statuses come through unchanged.
    const Case cases[] = {
        {{.character = 1, .statusPoints = 0, .levelIndex = 150, .experience = -1, .excLevel = 2},
         {98, 9999999, 10, 20, 30, 2}},
        {{.character = 1, .statusPoints = 0, .levelIndex = -4, .experience = 12345678, .excLevel = 300},
         {0, 9999999, 10, 20, 30, 98}},
        {{.character = 1, .statusPoints = 0, .levelIndex = 40, .experience = 5000, .excLevel = 1},
         {40, 5000, 10, 20, 30, 1}},
    };
    for (const Case& c : cases) {
        // The entries name character 1, so this must be that character's record; its statuses are
        // set again for each case.
        std::int32_t* record = game.GetPlayerRecord(0, 1);
        record[2] = 10;
        record[3] = 20;
        record[4] = 30;
        panel.Open(c.entry);
        panel.Apply();
        EXPECT_EQ(
            (std::array<std::int32_t, 6>{record[0], record[1], record[2], record[3], record[4], record[5]}),
            c.written);
    }
}

} // namespace
