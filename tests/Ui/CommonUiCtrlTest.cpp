#include "Ui/CommonUiCtrl.h"
#include "Common/GameText.h"
#include "Game/Context/GameCom.h"
#include "Game/Main/WinMain.h"
#include "Menu/Quest/Quest.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "SampleGame/CommonScreenWriter.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "SampleGame/Writers/UiTouchWriter.h"
#include "Ui/UiBound.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Common/TextPackFolder.h"
#include "tests/Ui/UiFixture.h"
#include "tests/support/FontSets.h"
#include "tests/support/MouseInput.h"
#include "tests/support/PadInput.h"
#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TestSupport::kPadCancel;
using TestSupport::kPadDecide;
using TestSupport::kPadDown;
using TestSupport::kPadL1;
using TestSupport::kPadLeft;
using TestSupport::kPadR1;
using TestSupport::kPadRight;
using TestSupport::kPadSquare;
using TestSupport::MouseInput;

constexpr const char* kRecords[] = {
    "RecordKill",      "RecordCombo",           "RecordCFEko",       "RecordCFVenn",      "RecordUseItem",
    "RecordBougaKill", "RecordGetGrandRank",    "RecordExstasy",     "RecordChangeChara", "RecordCoolCombo",
    "RecordNoDamage",  "RecordSurvivalMission", "RecordBreakAttack", "RecordParry",       "RecordJustAvoid",
};

std::string questRank(int quest) {
    char name[16];
    std::snprintf(name, sizeof name, "QuestRank%02d", quest);
    return name;
}

// The common screen built from the "Common" scene script over a game context with the switches it
// follows, English texts for its widgets, and frames as the UI task runs them: the engine's update,
// then the screen's own.
class CommonScreenTest : public UiTest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        _language = GetTextLanguage();
        SetTextLanguageCode(1);
        TestSupport::ScriptVariablePackWriter variables;
        variables.region("tmp_var")
            .flag("DispActUiAll", 1)
            .flag("DispQuestClearUi", 1)
            .flag("DispDemoJimakuUi", 1)
            .flag("IsRealTimeDemo", 0)
            .flag("IsDemoSkip", 1)
            .flag("IsDemoFastForward", 1)
            .f32("DispDemoHelpTime", 2.0f);
        for (int quest = 0; quest < 15; ++quest) {
            variables.region("sys_var").i32(kRecords[quest], 0);
            variables.region("play_var").i32(questRank(quest), 0);
        }
        ASSERT_TRUE(variables.bind(game, variableCatalog));
    }
    void TearDown() override {
        common.Release();
        CQuest::SetGlobal(nullptr);
        SetTextLanguageCode(_language);
        UiFixture::TearDown();
    }

    // Texts of the widgets, in English.
    void loadTexts() {
        TestSupport::GameTextBlockWriter system;
        system.add("QUEST_CLEAR", "Quest %d %s rank %d").add("UNKNOWN_LISTNAME", "???").add("YES", "Yes");
        std::vector<TestSupport::GameTextBlockWriter> categories(10);
        categories[0] = system;
        categories[7]
            .add("TUTORIAL_TITLE_005", "Guarding")
            .add("TUTORIAL_DISC_005", "[a][b]Hold the button.")
            .add("TUTORIAL_DISC_005", "Let go in time.")
            .add("TUTORIAL_TITLE_006", "Rolling")
            .add("TUTORIAL_DISC_006", "[c]Roll away.")
            .add("TUTORIAL_TITLE_007", "Chains")
            .add("TUTORIAL_DISC_007", "One.")
            .add("TUTORIAL_DISC_007", "Two.")
            .add("TUTORIAL_DISC_007", "Three.");
        categories[8]
            .add("QUEST_CLEAR_TEXT", "zero")
            .add("QUEST_CLEAR_TEXT", "one")
            .add("QUEST_CLEAR_TEXT", "two");
        texts.addGameTexts("en", categories);
        texts.boot();
    }
    // The screen (screen "Broken" lacks the wipe); rows, the loading logo and the tutorial carry the
    // joints their widgets show.
    void build() {
        TestSupport::CommonScreenWriter writer;
        addModel("ui_common_window_select_list00", 8,
                 {"root", "select_on_color", "select_arrow", "select_arrow_blood", "select_list_on",
                  "select_on", "select_off", "select_lock"});
        std::vector<std::string> drops = {"root"};
        for (int i = 0; i < 10; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "blood_%02d", i);
            drops.push_back(name);
        }
        addModel("loading_logo", 11, drops);
        addModel("tutorial", 2, {"root", "j_tutorial_textContent"});
        packs["tutorial_pic"].add("tutorial_pic_a", "qmt2", TestSupport::dataTextureImage(1));
        packs["tutorial_pic"].add("tutorial_pic_b", "qmt2", TestSupport::dataTextureImage(1));
        if (!textDocuments.empty()) {
            writer.scene.packs[2] = "ui_test_text";
            for (const auto& [name, document] : textDocuments) {
                packs["ui_test_text"].add(name, "json",
                                          std::vector<std::uint8_t>(document.begin(), document.end()));
            }
        }
        addScreen("Common", writer.scene);
        addResource("ui_script", "Common", writer.script.build());
        addScreen("Broken", TestSupport::CommonScreenWriter({"wipe:0"}).scene);
        addResource("ui_script", "Broken", writer.script.build());
        packs["Menutitle_en"].add("menuTitle_03", "qmt2", TestSupport::dataTextureImage(1));
        packs["Menutitle_en"].add("menuTitle_04", "qmt2", TestSupport::dataTextureImage(1));
        load();
        common.Init();
        common.Load(&catalog, "Common");
        common.Build(CCommonUiCtrl::kPriority);
    }
    void frame() {
        UiFixture::frame(1.0f);
        common.Update(1.0f);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }
    void press(std::uint32_t buttons) {
        TestSupport::pressFor(buttons, [this] { frame(); });
    }
    CScriptUi* element(const char* name, int index = 0) { return common.GetElement(name, index); }

    // Text slot documents of elements, by element name.
    std::map<std::string, std::string> textDocuments;
    CFileCatalog variableCatalog;
    CGameCom game;
    CCommonUiCtrl common{&game};
    TestSupport::TextPackFolder texts;
    CCommonWindow& window = common.commonWindow;

private:
    int _language = 0;
};

// Names of list entries.
struct ListNames {
    explicit ListNames(int count, int disabled = -1) {
        for (int i = 0; i < count; ++i) {
            std::snprintf(names[i], sizeof names[i], "entry %d", i);
            enabled[i] = i == disabled ? 0 : 1;
        }
    }
    char names[64][CCommonWindow::kNameSize] = {};
    std::uint8_t enabled[64] = {};
};

TEST_F(CommonScreenTest, BuildSetsTheOverlayPrioritiesAndAMissingElementFailsWithWhatCameBeforeKept) {
    build();
    EXPECT_EQ(CCommonUiCtrl::GetInstance(), &common);
    const std::pair<const char*, int> priorities[] = {{"hic_panel", 208},    {"wipe", 207},
                                                      {"tutorial", 206},     {"pnl_questClear", 205},
                                                      {"loading_base", 202}, {"loading_logo", 201}};
    for (const auto& [name, priority] : priorities) {
        EXPECT_EQ(element(name)->GetPriority(), priority) << name;
    }
    EXPECT_EQ(element("ui_common_demo")->GetLayer(), CUiBase::kTopLayer);

    CCommonUiCtrl broken(&game);
    broken.Load(&catalog, "Broken");
    try {
        broken.Build(CCommonUiCtrl::kPriority);
        ADD_FAILURE() << "built without a wipe";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }
    EXPECT_NE(broken.commonWindow.GetElements().window, nullptr);
    EXPECT_NE(broken.menuTitle.element, nullptr);
    EXPECT_EQ(broken.wipe.element, nullptr);
    broken.Release();
    EXPECT_EQ(CCommonUiCtrl::GetInstance(), &common) << "only its own Init publishes a screen";
}

TEST_F(CommonScreenTest, TheMenuTitleReplaysOnlyForANewNumberOrMinusOne) {
    build();
    CScriptUi* title = element("mainMenu_menutitle");
    common.SetMenuTitle(3, 900);
    EXPECT_EQ(title->GetPriority(), 900);
    EXPECT_TRUE(title->isRendered());
    frames(5);
    const std::int32_t played = title->GetAnimFramesPlayed();
    common.menuTitle.SetTitle(3);
    EXPECT_EQ(title->GetAnimFramesPlayed(), played) << "the shown number does not play \"in\" again";

    common.menuTitle.Close();
    frames(12);
    EXPECT_FALSE(title->isRendered());
    EXPECT_EQ(common.menuTitle.title, -1);
    common.menuTitle.SetTitle(4);
    common.menuTitle.SetTitle(-1);
    EXPECT_TRUE(title->IsCurrentAnim("in"));
    EXPECT_EQ(common.menuTitle.state, 0);
    EXPECT_THROW(common.menuTitle.SetTitle(7), std::out_of_range) << "no such picture";
    // A screen asking for a missing picture: refused with a line, the screen runs on.
    EXPECT_NO_THROW(common.SetMenuTitle(8, 700));
    EXPECT_EQ(title->GetPriority(), 700);

    for (const auto& [language, model] : std::vector<std::pair<int, const char*>>{
             {0, "Menutitle_ja"}, {4, "Menutitle_ko"}, {5, "menu_title"}, {-1, "menu_title"}}) {
        EXPECT_STREQ(CMenuTitle::ModelName(language), model) << language;
    }
}

TEST_F(CommonScreenTest, TheWipeCoversOnceAndCountsAsSettledWhileAnyLoopPlays) {
    build();
    EXPECT_TRUE(common.IsWipeSettled()) << "idle";
    common.OpenWipe(true);
    EXPECT_FALSE(common.IsWipeSettled());
    common.OpenWipe(false);
    EXPECT_EQ(common.wipe.variant, 0) << "a covering wipe ignores another opening";
    frames(12);
    EXPECT_EQ(common.wipe.state, 2);
    EXPECT_TRUE(common.IsWipeSettled());
    common.OpenWipe(false);
    EXPECT_EQ(common.wipe.variant, 0) << "nor does a covered one";

    // Uncovered, then covered with the second variant: its loop settles whatever variant was asked.
    common.CloseWipe();
    frames(14);
    EXPECT_EQ(common.wipe.state, 0);
    EXPECT_FALSE(element("wipe")->isRendered());
    common.OpenWipe(false);
    frames(12);
    EXPECT_TRUE(element("wipe")->IsCurrentAnim("loop1"));
    common.wipe.variant = 0;
    EXPECT_TRUE(common.IsWipeSettled());
}

TEST_F(CommonScreenTest, QuestRanksReachedTogetherAreAnnouncedOneAfterTheOther) {
    loadTexts();
    build();
    CQuest quest(&game);
    TestSupport::BinaryXmlWriter prizes;
    for (int i = 0; i < 15; ++i) {
        const auto node = prizes.element(prizes.root(), 0);
        for (std::uint32_t tier = 0; tier < 3; ++tier) {
            prizes.integer(node, 1 + tier, 10 * (tier + 1));
        }
        prizes.string(node, 4, "prize").string(node, 6, "third");
    }
    const std::vector<std::uint8_t> bytes = prizes.build();
    quest.GetPrizeScript().Walk(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    quest.LoadPrizes();
    CQuest::SetGlobal(&quest);
    game.SetVar(kRecords[1], 10);
    game.SetVar(kRecords[2], 25);

    frames(3);
    EXPECT_EQ(game.GetVar(questRank(1).c_str()), 0) << "nothing while not checking";
    common.questClear.shown = 1;
    common.questClear.checking = 1;
    frame();
    EXPECT_EQ(game.GetVar(questRank(1).c_str()), 1);
    EXPECT_EQ(game.GetVar(questRank(2).c_str()), 0) << "one announcement at a time";
    EXPECT_STREQ(common.questClear.text, "Quest 2 one rank 1");
    frame();
    EXPECT_TRUE(element("pnl_questClear")->isRendered());
    frames(12);
    EXPECT_EQ(game.GetVar(questRank(2).c_str()), 1) << "after the first one's oneshot";
    EXPECT_STREQ(common.questClear.text, "Quest 3 two rank 1");
    frames(12);
    EXPECT_EQ(game.GetVar(questRank(2).c_str()), 2) << "its next rank follows";
    EXPECT_EQ(game.GetVar(questRank(1).c_str()), 1);
}

TEST_F(CommonScreenTest, ListsShowTheirBarMoveWithinTheirEndsAndRefuseDisabledEntries) {
    loadTexts();
    build();
    CScriptUi* bar = element("ui_common_scrollBar_bar");
    CScriptUi* frameElement = element("ui_common_scrollBar_frame");
    ListNames three(3);
    window.OpenList("three", three.names, three.enabled, 3);
    frames(12);
    EXPECT_EQ(window.rows, 3);
    EXPECT_TRUE(element("ui_common_window_select_list00", 2)->isRendered());
    EXPECT_FALSE(element("ui_common_window_select_list00", 3)->isRendered());
    EXPECT_FALSE(bar->isRendered());
    EXPECT_FALSE(frameElement->isRendered());

    ListNames seven(7);
    window.OpenList("seven", seven.names, seven.enabled, 7);
    frames(12);
    EXPECT_TRUE(bar->isRendered());
    EXPECT_TRUE(frameElement->isRendered());
    EXPECT_FLOAT_EQ(bar->getLocalScale().y, 6.0f / 7.0f);

    // Ten entries, the second disabled.
    ListNames ten(10, 1);
    window.OpenList("ten", ten.names, ten.enabled, 100);
    EXPECT_EQ(window.total[0], CCommonWindow::kListCapacity) << "a count above 64 is clamped";
    window.OpenList("ten", ten.names, ten.enabled, 10);
    frames(12);
    CScriptUi* second = element("ui_common_window_select_list00", 1);
    EXPECT_EQ(second->GetJointVisible(second->GetJointIndex("select_lock")), 1);
    EXPECT_STREQ(second->GetFontInfo().GetSlot(1).text, "???");
    press(kPadDown);
    press(kPadDecide);
    EXPECT_EQ(window.result, 0) << "a disabled entry is refused";
    EXPECT_EQ(window.mode, 4);

    press(kPadRight);
    EXPECT_EQ(window.top, 4) << "a page right stops at the last page";
    for (int i = 0; i < 12; ++i) {
        press(kPadDown);
    }
    EXPECT_EQ(window.top + window.cursor, 9);
    press(kPadDown);
    EXPECT_EQ(window.top + window.cursor, 9) << "no move past the end";

    window.SetListCursor(8);
    EXPECT_EQ(window.top, 4) << "a position past the visible rows keeps the place";
    EXPECT_EQ(window.cursor, 5);
    frame();
    press(kPadDecide);
    EXPECT_EQ(window.result, 10);
    frames(12);
    EXPECT_EQ(window.mode, -1);
    EXPECT_FALSE(element("ui_common_window")->isRendered());
}

TEST_F(CommonScreenTest, TheQuestionAnswersItsCursorAndTheTabbedListAnswersSquareWhileOpen) {
    build();
    window.OpenYesNo("Retry?", false);
    frames(12);
    press(kPadDecide);
    EXPECT_EQ(window.result, 2) << "NO was selected";
    frames(12);
    EXPECT_EQ(window.mode, -1);

    window.OpenYesNo("Retry?", true);
    frames(12);
    press(kPadLeft);
    press(kPadLeft);
    press(kPadDecide);
    EXPECT_EQ(window.result, 1);

    frames(12);
    ListNames first(8);
    ListNames second(3);
    window.OpenTabbedList("music", first.names, second.names, first.enabled, second.enabled, 8, 3, 0);
    frames(12);
    press(kPadSquare);
    EXPECT_EQ(window.result, -2);
    frames(12);
    EXPECT_EQ(window.mode, 5) << "still open";
    press(kPadDown);
    press(kPadDecide);
    EXPECT_EQ(window.result, 2);
    frames(12);
    EXPECT_EQ(window.mode, 5) << "deciding keeps it open without closeOnDecide";
    press(kPadCancel);
    EXPECT_EQ(window.result, -1);
}

// The window answers the mouse through its touch areas: hover and wheel move the cursor, the scroll bar
// drags the list, a click decides what is highlighted, a right click cancels; the tab areas switch tabs
// and a click on the tab strip does nothing else that frame.
TEST_F(CommonScreenTest, TheWindowAnswersTheMouseThroughItsTouchAreas) {
    Xellib::Dx11Window::getInstance()->setClientSize(1920, 1080);
    std::vector<std::array<std::int32_t, 4>> areas(239, {1900, 1070, 1910, 1075});
    for (int row = 0; row < 6; ++row) {
        areas[std::size_t(222 + row)] = {100, 100 + 60 * row, 500, 150 + 60 * row};
    }
    areas[228] = {100, 20, 200, 60};
    areas[229] = {300, 20, 400, 60};
    areas[230] = {500, 20, 600, 60};
    areas[231] = {100, 400, 500, 460}; // over the last row
    areas[232] = {600, 100, 620, 460};
    areas[233] = {100, 600, 300, 650};
    areas[234] = {400, 600, 600, 650};
    areas[235] = {700, 600, 900, 650};
    areas[238] = {0, 0, 1000, 1000};
    const std::vector<std::uint8_t> table = TestSupport::UiTouchAreas(areas);
    CUiTouchReader::GetInstance()->Walk(table.data(), static_cast<std::uint32_t>(table.size()));
    build();
    const auto mouseFrame = [this] {
        MouseInput::frame();
        frame();
    };
    const auto click = [&](int x, int y) {
        MouseInput::leftDown(x, y);
        mouseFrame();
        MouseInput::leftUp(x, y);
        mouseFrame();
    };
    const auto rowY = [](int row) { return 125 + 60 * row; };

    ListNames ten(10, 1);
    window.OpenList("ten", ten.names, ten.enabled, 10);
    frames(12);
    MouseInput::move(300, rowY(3));
    mouseFrame();
    EXPECT_EQ(window.cursor, 3) << "hover";
    MouseInput::wheel(-120);
    mouseFrame();
    EXPECT_EQ(window.cursor, 4) << "wheel down";
    MouseInput::wheel(120);
    mouseFrame();
    EXPECT_EQ(window.cursor, 3) << "wheel up";
    MouseInput::leftDown(610, 459);
    mouseFrame();
    EXPECT_EQ(window.top, 4) << "the bar dragged to its end";
    MouseInput::leftUp(610, 459);
    mouseFrame();
    MouseInput::move(300, rowY(0));
    mouseFrame();
    ASSERT_EQ(window.top + window.cursor, 4);
    click(300, rowY(0));
    EXPECT_EQ(window.result, 5);
    frames(12);
    EXPECT_EQ(window.mode, -1);

    window.OpenList("ten", ten.names, ten.enabled, 10);
    frames(12);
    MouseInput::move(300, rowY(1));
    mouseFrame();
    click(300, rowY(1));
    EXPECT_EQ(window.result, 0) << "a disabled entry is refused";
    EXPECT_EQ(window.mode, 4);
    MouseInput::message(WM_RBUTTONDOWN, MK_RBUTTON, 300, rowY(1));
    mouseFrame();
    MouseInput::message(WM_RBUTTONUP, 0, 300, rowY(1));
    mouseFrame();
    EXPECT_EQ(window.result, -1) << "a right click cancels";
    frames(12);

    window.OpenYesNo("Retry?", true);
    frames(12);
    MouseInput::move(500, 625);
    mouseFrame();
    EXPECT_EQ(window.cursor, 1) << "over NO";
    click(500, 625);
    EXPECT_EQ(window.result, 2);
    frames(12);

    window.OpenOk("Done", 1);
    frames(12);
    click(800, 625);
    EXPECT_EQ(window.result, 1);
    frames(12);

    ListNames first(8);
    ListNames second(3);
    window.OpenTabbedList("music", first.names, second.names, first.enabled, second.enabled, 8, 3, 1);
    frames(12);
    click(350, 40);
    EXPECT_EQ(window.tab, 1);
    EXPECT_EQ(window.rows, 3);
    click(550, 40);
    EXPECT_EQ(window.tab, 0) << "the second place of the first tab";
    MouseInput::move(300, rowY(5));
    mouseFrame();
    ASSERT_EQ(window.cursor, 5);
    click(300, rowY(5));
    EXPECT_EQ(window.result, 0) << "a click on the tab strip decides nothing";
    EXPECT_EQ(window.mode, 5);
    click(300, rowY(4) - 10);
    EXPECT_EQ(window.result, 6) << "highlighted when clicked: the row the cursor was on";
}

TEST_F(CommonScreenTest, ThePanelKeepsItsScrollForTheSameLengthAndTheNoticeClosesOnDecide) {
    loadTexts();
    build();
    CHicPanel::TEXT help;
    help.text0 = "Choose a chapter";
    common.hicPanel.Open(help);
    frames(20);
    EXPECT_TRUE(element("hic_panel")->isRendered());
    const float scrolled = common.hicPanel.scroll0;
    EXPECT_GT(scrolled, -200.0f);
    help.text0 = "Choose a mission";
    common.hicPanel.Open(help);
    EXPECT_FLOAT_EQ(common.hicPanel.scroll0, scrolled) << "same length";
    help.text0 = "Back";
    common.hicPanel.Open(help);
    EXPECT_FLOAT_EQ(common.hicPanel.scroll0, -200.0f);
    common.CloseHicPanel();
    frames(12);
    EXPECT_EQ(common.hicPanel.state, -1);
    EXPECT_FALSE(element("hic_panel")->isRendered());

    common.noticeWindow.Open(std::string(3000, 'x').c_str());
    EXPECT_EQ(std::string(common.noticeWindow.GetText()).size(), 2047u) << "cut";
    frames(12);
    ASSERT_EQ(common.noticeWindow.state, 2);
    EXPECT_STREQ(element("ui_common_button00", 3)->GetFontInfo().GetSlot(0).text, "Yes");
    press(kPadCancel);
    EXPECT_EQ(common.noticeWindow.state, 3) << "cancel dismisses it as decide does";
    frames(12);
    EXPECT_EQ(common.noticeWindow.state, 0);
    EXPECT_FALSE(element("ui_infoWindow")->isRendered());
}

TEST_F(CommonScreenTest, ThePanelsTextsStandOnTheirJointsAndAreCutToTheirPlates) {
    // Two left-aligned slots with an empty anchor box, as the panel's layout gives them.
    const std::string slot = R"({"FontName": "BasicFont", "Scale": [1.0, 1.0], "PivotPointH": 0,
        "PivotPointV": 0, "ClipSpace": [0.0, 0.0, 0.0, 0.0], "Alpha": 1.0, "GradeColor0": [1.0, 1.0, 1.0]})";
    textDocuments["hic_panel"] = R"({"FontSet": [)" + slot + ", " + slot + "]}";
    loadTexts();
    build();
    TestSupport::FontSets fonts;
    TestSupport::registerFontShaders();
    ASSERT_TRUE(fonts.add("BasicFont_1", TestSupport::asciiFont())); // the English set
    CHicPanel::TEXT help;
    help.text0 = "Pick";
    help.text1 = "Back";
    common.hicPanel.Open(help);
    frames(20);
    CScriptUi* panel = element("hic_panel");
    ASSERT_TRUE(panel->isRendered());
    gpu.context()->clearRecords();
    panel->DrawTexts(nullptr);

    // The joints stand at the layout's centre: the texts start there, cut by their plates of the
    // narrowest width, 350 (plate 0 reaches 75 past it, plate 1 30).
    std::set<std::string> shown;
    for (const TestSupport::DrawnText& text : TestSupport::fontDraws(gpu.context())) {
        shown.insert(text.text);
        EXPECT_NEAR(text.x.at(0), 960.0f, 20.0f) << text.text;
    }
    EXPECT_EQ(shown, (std::set<std::string>{"Pick", "Back"}));
    struct Plate {
        int slot;
        float left;
    };
    for (const Plate plate : {Plate{0, 960.0f - 350.0f - 75.0f}, Plate{1, 960.0f - 350.0f - 30.0f}}) {
        const float* clip = panel->GetFontInfo().GetSlot(plate.slot).param.clip;
        EXPECT_FLOAT_EQ(clip[0], plate.left) << plate.slot;
        EXPECT_FLOAT_EQ(clip[1], 0.0f) << plate.slot;
        EXPECT_FLOAT_EQ(clip[2], 960.0f) << plate.slot;
        EXPECT_FLOAT_EQ(clip[3], 1080.0f) << plate.slot;
    }
}

TEST_F(CommonScreenTest, SubtitlesStayHiddenWithoutTheSwitchAndFadeAfterTheLastLine) {
    build();
    CScriptUi* subtitle = element("ui_common_demo");
    game.SetFlag("DispDemoJimakuUi", 0);
    const DemoSubtitle line{"We go.", 0, -1.0f};
    common.demoOverlay.ShowSubtitle(line);
    EXPECT_STREQ(subtitle->GetFontInfo().GetSlot(0).text, "We go.");
    // In the subtitle style, drawn with that style's font set.
    EXPECT_STREQ(subtitle->GetFontInfo().GetSlot(0).styleName, "DemoFont");
    EXPECT_STREQ(subtitle->GetFontInfo().GetSlot(0).fontName, "BasicFont");
    EXPECT_FALSE(subtitle->isRendered());
    EXPECT_FALSE(element("ui_common_demo_ctrl")->isRendered());
    EXPECT_EQ(game.GetFlag("IsDemoSkip"), 0) << "opened first";

    game.SetFlag("DispDemoJimakuUi", 1);
    common.demoOverlay.ShowSubtitle(line);
    EXPECT_TRUE(subtitle->isRendered());
    EXPECT_EQ(common.demoOverlay.pending, 2);
    common.CountDownSubtitle();
    EXPECT_FALSE(subtitle->IsCurrentAnim("out")) << "a line is still spoken";
    common.CountDownSubtitle();
    EXPECT_TRUE(subtitle->IsCurrentAnim("out"));
    common.CountDownSubtitle();
    EXPECT_EQ(common.demoOverlay.pending, 0);

    common.demoOverlay.Close();
    frames(12);
    EXPECT_EQ(common.demoOverlay.mode, -1);
}

TEST_F(CommonScreenTest, TheLoadingScreenLightsADropPerSixUnitsAndItsTipsWrap) {
    build();
    CLoadingScreen& loading = common.loadingScreen;
    EXPECT_EQ(CLoadingScreen::GetInstance(), &loading);
    loading.StartBloodIcon();
    ASSERT_EQ(loading.state, 0);
    loading.progress = 0.35f;
    const auto litCount = [&] {
        int n = 0;
        for (std::uint8_t drop : loading.lit) {
            n += drop;
        }
        return n;
    };
    frames(7);
    EXPECT_EQ(litCount(), 1);
    frames(7);
    EXPECT_EQ(litCount(), 2);
    frames(30);
    EXPECT_EQ(litCount(), 3);
    CScriptUi* logo = element("loading_logo");
    EXPECT_EQ(logo->GetJointVisible(logo->GetJointIndex("blood_02")), 1);
    EXPECT_EQ(logo->GetJointVisible(logo->GetJointIndex("blood_03")), 0);

    // Paging: left from 0 reaches 30, right from 30 reaches 0.
    for (int i = 0; i < 40 && loading.tip != 0; ++i) {
        press(kPadLeft);
        frames(6);
    }
    ASSERT_EQ(loading.tip, 0);
    press(kPadLeft);
    EXPECT_EQ(loading.wantedTip, 30);
    press(kPadLeft);
    EXPECT_EQ(loading.wantedTip, 30) << "no turn while one is pending";
    frames(6);
    EXPECT_EQ(loading.tip, 30);
    press(kPadRight);
    EXPECT_EQ(loading.wantedTip, 0);

    // Done: it finishes once every drop is lit, then has gone.
    loading.progress = 1.0f;
    loading.AwaitClose();
    EXPECT_EQ(loading.state, 1);
    for (int i = 0; i < 80 && loading.state == 1; ++i) {
        frame();
    }
    EXPECT_EQ(loading.state, 2);
    frame();
    EXPECT_EQ(loading.state, -1);
    loading.Close();
    EXPECT_FALSE(logo->isRendered());
    loading.AwaitClose();
    EXPECT_EQ(loading.state, 2) << "a hidden screen answers at once";
}

TEST_F(CommonScreenTest, TheTutorialTakesItsPicturesFromTheMarkersAndClosesOnTheLastPage) {
    loadTexts();
    build();
    CTutorialViewer::Entry entry;
    CTutorialViewer::LoadTutorial(entry, 5);
    EXPECT_EQ(entry.pageCount, 2);
    EXPECT_STREQ(entry.title, "Guarding");
    EXPECT_STREQ(entry.pages[0].pictures[0], "tutorial_pic_a");
    EXPECT_STREQ(entry.pages[0].pictures[1], "tutorial_pic_b");
    EXPECT_STREQ(entry.pages[0].text, "Hold the button.");
    EXPECT_STREQ(entry.pages[1].text, "Let go in time.");
    EXPECT_EQ(entry.pages[1].pictures[0][0], '\0');

    // Opened from a stage event: cancel on the first page closes it.
    CTutorialViewer& viewer = common.tutorialViewer;
    CScriptUi* tutorial = element("tutorial");
    const int content = tutorial->GetJointIndex("j_tutorial_textContent");
    viewer.Open(5, false);
    EXPECT_STREQ(viewer.GetPageCounter(), "1/2");
    EXPECT_STREQ(viewer.GetPageText(), "Hold the button.");
    frames(12);
    ASSERT_EQ(viewer.state, 1);
    EXPECT_FLOAT_EQ(tutorial->GetFontInfo().GetSlot(5).scale[0], 0.62f) << "English";
    EXPECT_FLOAT_EQ(tutorial->GetJointPose(content).m[1][3], -20.0f);
    press(kPadDecide);
    EXPECT_EQ(viewer.page, 1);
    EXPECT_STREQ(viewer.GetPageText(), "Let go in time.");
    press(kPadDecide);
    EXPECT_EQ(viewer.state, 2) << "decide on the last page closes";
    frames(12);
    EXPECT_EQ(viewer.state, -1);
    EXPECT_FALSE(tutorial->isRendered());

    viewer.Open(5, false);
    frames(12);
    press(kPadCancel);
    EXPECT_EQ(viewer.state, 2) << "cancel on the first page";
    frames(12);
    viewer.Open(5, true);
    frames(12);
    press(kPadCancel);
    EXPECT_EQ(viewer.state, 1) << "stays when the opener asked so";
    viewer.Close();
    frames(12);

    // A page naming a picture its pack lacks opens with its text and closes as any other.
    viewer.Open(6, false);
    EXPECT_STREQ(viewer.GetPageText(), "Roll away.");
    frames(12);
    ASSERT_EQ(viewer.state, 1);
    press(kPadDecide);
    EXPECT_EQ(viewer.state, 2);
}

TEST_F(CommonScreenTest, TheTutorialsTitleCountAndPageReachTheDeviceInTheirStylesFontSets) {
    const std::string slot = R"({"FontName": "BasicFont", "Scale": [1.0, 1.0], "PivotPointH": 0,
        "PivotPointV": 0, "ClipSpace": [0.0, 0.0, 0.0, 0.0], "Alpha": 1.0, "GradeColor0": [1.0, 1.0, 1.0]})";
    std::string slots;
    for (int i = 0; i < 6; ++i) {
        slots += (i == 0 ? "" : ", ") + slot;
    }
    textDocuments["tutorial"] = R"({"FontSet": [)" + slots + "]}";
    loadTexts();
    build();
    TestSupport::FontSets fonts;
    TestSupport::registerFontShaders();
    ASSERT_TRUE(fonts.add("BasicFont_1", TestSupport::asciiFont()));
    ASSERT_TRUE(fonts.add("PopFury36_1", TestSupport::asciiFont()));
    CTutorialViewer& viewer = common.tutorialViewer;
    viewer.Open(5, false);
    frames(12);
    ASSERT_EQ(viewer.state, 1);
    CScriptUi* tutorial = element("tutorial");
    gpu.context()->clearRecords();
    tutorial->DrawTexts(nullptr);
    std::set<std::string> shown;
    for (const std::string& text : TestSupport::drawnTexts(gpu.context())) {
        shown.insert(text);
    }
    EXPECT_EQ(shown.count("Guarding"), 1u);
    EXPECT_EQ(shown.count("1/2"), 1u);
    EXPECT_EQ(shown.count("Hold the button."), 1u);
    EXPECT_STREQ(tutorial->GetFontInfo().GetSlot(3).fontName, "PopFury36");
    EXPECT_STREQ(tutorial->GetFontInfo().GetSlot(5).fontName, "BasicFont");
}

TEST_F(CommonScreenTest, TheTutorialTakesEveryInputOfAFrameInOrderUntilOneClosesIt) {
    loadTexts();
    build();
    CTutorialViewer& viewer = common.tutorialViewer;
    CScriptUi* tutorial = element("tutorial");
    viewer.Open(7, false);
    frames(12);
    ASSERT_EQ(viewer.state, 1);
    // Decide and the next-page button in one frame: a page each.
    press(kPadDecide | kPadR1);
    EXPECT_EQ(viewer.page, 2);
    EXPECT_STREQ(viewer.GetPageCounter(), "3/3");
    EXPECT_TRUE(tutorial->IsCurrentAnim("right"));
    frames(12);

    // Decide on the last page closes: the previous-page button pressed with it turns no page over the
    // closing viewer.
    press(kPadDecide | kPadL1);
    EXPECT_EQ(viewer.state, 2);
    EXPECT_TRUE(tutorial->IsCurrentAnim("out"));
    frames(12);
    EXPECT_EQ(viewer.state, -1);
    EXPECT_FALSE(tutorial->isRendered());
}

// The UI task over an engine, its handlers bound on a hub as the boot loader binds them.
class UiTaskTest : public ModelTest::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        hub.AddChild(&binding);
        task = new TUiBound(nullptr);
        root.appendChild(task);
        task->BindHandlers(binding);
    }
    void TearDown() override {
        root.destroyChildren();
        ModelFixture::TearDown();
    }
    void send(const char* event, void* data = nullptr) { hub.Send(CHashWrap(event), data); }

    CEvent hub;
    CEvent binding;
    TestSupport::RecordingTask root;
    TUiBound* task = nullptr;
};

TEST_F(UiTaskTest, ItOwnsTheRootAndTheCommonScreenAndAnswersThePlayEventsEveryTime) {
    ASSERT_NE(GetUiRoot(), nullptr);
    EXPECT_EQ(manager->findUniqueName(kUiRootName), GetUiRoot());
    EXPECT_STREQ(kUiRootName, "C2DRenderer::m_pGameObj");
    EXPECT_EQ(CCommonUiCtrl::GetInstance(), &task->GetCommonUi());
    CCommonUiCtrl& common = task->GetCommonUi();

    CFileCatalog stage;
    send("StartGameLoad", &stage);
    EXPECT_EQ(task->GetGameCatalog(), &stage);
    // Loaded elements are sorted by the end of the load.
    auto* back = XelEngine::createComponent<CScriptUi>(false);
    auto* front = XelEngine::createComponent<CScriptUi>(false);
    back->SetPriority(1);
    front->SetPriority(5);
    AttachToUiRoot(back);
    AttachToUiRoot(front);
    send("EndGameLoad");
    const auto& children = GetUiRoot()->getChildren();
    EXPECT_LT(std::find(children.begin(), children.end(), front),
              std::find(children.begin(), children.end(), back));

    for (int round = 0; round < 2; ++round) {
        send("StartActionGame");
        EXPECT_FALSE(task->GetPauseUi().IsActive()) << round;
        EXPECT_EQ(common.inGame, (std::array<std::uint8_t, 2>{1, 1})) << round;
        send("EndActionGame");
        EXPECT_TRUE(task->GetPauseUi().IsActive()) << round;
        EXPECT_EQ(common.inGame, (std::array<std::uint8_t, 2>{0, 0})) << round;
    }
    common.questClear.shown = 1;
    common.questClear.checking = 1;
    send("ResetGame");
    EXPECT_EQ(common.questClear.shown, 0);
    EXPECT_EQ(common.questClear.checking, 0);

    testing::internal::CaptureStdout();
    send("StartGame");
    send("EndGame");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "endGame\n");
    testing::internal::CaptureStdout();
    send("EndGame");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "endGame\n") << "still bound, once per event";

    for (CScriptUi* element : {back, front}) {
        GetUiRoot()->detachChild(element);
        XelEngine::releaseOwnedComponent(element);
    }
    root.destroyChildren();
    EXPECT_EQ(GetUiRoot(), nullptr);
    EXPECT_EQ(CCommonUiCtrl::GetInstance(), nullptr);
}

TEST(CommonWidgets, TextUnitsCountTagsAndSequencesAndPlatesFollowTheLanguage) {
    const struct {
        const char* text;
        std::int32_t units;
    } cases[] = {{"<DecideBtn>", 2}, {"\xE3\x81\x82", 1}, {"ab<x", 4}, {"\x80\xFF", 2}, {"", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(MeasureTextUnits(c.text), c.units) << c.text;
    }
    EXPECT_EQ(MeasureTextUnits(nullptr), 0);

    const int language = GetTextLanguage();
    SetTextLanguageCode(1);
    EXPECT_FLOAT_EQ(CHicPanel::PlateWidth(30), 558.0f);
    EXPECT_FLOAT_EQ(CHicPanel::PlateWidth(10), 350.0f);
    EXPECT_FLOAT_EQ(CHicPanel::PlateWidth(200), 1188.0f);
    SetTextLanguageCode(language);
}

TEST(CommonWidgets, ADamageGaugeDropsItsFrontAtOnceAndIgnoresValuesBetweenFrontAndCurrent) {
    CDamageGauge gauge;
    gauge.SetValue(1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(gauge.current, 1.0f);
    gauge.Update(0.1f);
    EXPECT_FLOAT_EQ(gauge.front, 1.0f);
    gauge.SetValue(0.5f, 2.0f, 1.0f);
    EXPECT_FLOAT_EQ(gauge.front, 0.5f);
    EXPECT_FLOAT_EQ(gauge.current, 1.0f) << "the trailing bar waits";
    gauge.SetValue(0.75f, 2.0f, 1.0f);
    EXPECT_FLOAT_EQ(gauge.front, 0.5f);
    EXPECT_FLOAT_EQ(gauge.target, 0.5f);
    gauge.Update(1.0f);
    EXPECT_FLOAT_EQ(gauge.current, 1.0f);
    gauge.Update(1.5f);
    EXPECT_FLOAT_EQ(gauge.current, 0.5f) << "slid down and stopped at the target";
}

} // namespace
