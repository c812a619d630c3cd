/*
 * Runs the character select against generated packs, texts and flags, in two ways. Most tests own
 * the screen directly through open() and advance it with step(); the last two let the select task
 * own it and advance the task tree with run(). Both share one game context and one common screen,
 * whose window shows the lists and questions that the select asks for. Pad bits or mouse messages
 * are queued before a frame and used up by it. The checks then follow the choice through the row,
 * the panel text, the entry handed over and finally the player slots.
 */
#include "Menu/CharaSelectUiCtrl.h"

#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Game/Scene/CharacterSelect.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/Writers/GameTextWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "SampleGame/Writers/UiTouchWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Resource/FileManager.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Common/TextPackFolder.h"
#include "tests/Ui/UiFixture.h"
#include "tests/support/EngineAudioEnvironment.h"
#include "tests/support/MouseInput.h"
#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Masks for the pressed and repeated words of pad row 0, written there directly without a real
// pad.
constexpr std::uint32_t kUp = 1u << 0;
constexpr std::uint32_t kRight = 1u << 1;
constexpr std::uint32_t kDown = 1u << 2;
constexpr std::uint32_t kTriangle = 1u << 5;
constexpr std::uint32_t kSquare = 1u << 6;
constexpr std::uint32_t kDecide = 1u << 7;

// The character-select screen with its panels, start button, backdrop and title plate, the eye and
// category icon packs, the title packs but Korean's, the system and name texts, and flags opening
// character 1, costumes 0, 3, 6, 9 and 10 and weapons 0, 2, 4 and 6 (character 2 stays locked). The
// common screen is published without its elements: its window and message panel work without drawing.
class CharaSelectScreenTest : public UiTest::UiFixture {
protected:
    // Builds in order of dependence: the packs are described and loaded first, then the variables
    // are bound to the game, then the texts are booted, and last the file manager and the event
    // listener are connected.
    void SetUp() override {
        UiFixture::SetUp();
        common.Init();
        TestSupport::UiSceneScriptWriter scene;
        TestSupport::UiScriptWriter script;
        // Registers count elements of one name that share a model and an animation table. A "root"
        // joint is put in front of the named ones, so those start at joint index 1.
        const auto element = [&](const std::string& name, int count, std::vector<std::string> joints,
                                 std::vector<std::string> anims) {
            for (int i = 0; i < count; ++i) {
                scene.elements.push_back({name, i, "", "", 0, ""});
            }
            joints.insert(joints.begin(), "root");
            addModel(name, static_cast<int>(joints.size()), joints);
            TestSupport::UiScriptWriter::Table table{name, {}};
            for (const std::string& anim : anims) {
                // Every clip gets the same range of 0 to 3, and the name decides about looping:
                // onLoop repeats, on does not.
                const bool loop = anim.find("Loop") != std::string::npos;
                table.animations.push_back({anim, 0.0f, 3.0f, loop ? 1 : 0});
            }
            script.tables.push_back(table);
        };
        element("wnd_charactorSelect", 1, {}, {"in", "out"});
        element("panel_charactorSelect", 2, {"charaeyes"}, {"on", "onLoop", "off", "offLoop", "change"});
        // Three panels for each of the two rows, in the order costume, main weapon, sub weapon.
        // Row 1's main weapon is therefore panel 3*1 + 1 = 4.
        element("panel_weaponSelect", 6, {"icon_weponCategoryIcon"}, {"on", "onLoop", "off", "offLoop"});
        element("menu_panel_start", 1, {}, {"onLoop", "offLoop"});
        element("ui_mainmenu_bg", 1, {}, {});
        element("mainMenu_menutitle", 1, {"title"}, {"in", "out"});
        // The select task's own catalogue takes the icon and title packs with the screen.
        scene.files = {"select_chara_icon", "weapon_category_icon", "menu_title", "Menutitle_ja",
                       "Menutitle_en"};
        addScreen("CharacterSelect", scene);
        addResource("ui_script", "CharacterSelect", script.build());
        const auto images = [&](const std::string& pack, const std::vector<std::string>& items) {
            for (const std::string& item : items) {
                packs[pack].add(item, "qmt2", TestSupport::dataTextureImage(1));
            }
        };
        images("select_chara_icon", {"chara_eyes00", "chara_eyes01", "chara_eyes02", "chara_eyes03"});
        images("weapon_category_icon", {"icon_Equipment_00", "icon_Equipment_01", "icon_Equipment_02"});
        for (const char* pack : {"menu_title", "Menutitle_ja", "Menutitle_en"}) {
            images(pack, {"menuTitle_14"});
        }
        load();

        TestSupport::DeclareMenuVariables(variables);
        TestSupport::DeclareCharaSelectFlags(variables, {0, 3, 6, 9, 10}, {0, 2, 4, 6});
        variables.region("sys_flag").flag("OpenCharacter01", 1);
        ASSERT_TRUE(variables.bind(game, variableCatalog));
        game.SetPlayerCharacter(game.player1, 0);
        game.SetPlayerCharacter(game.player2, 1);

        texts = std::make_unique<TestSupport::TextPackFolder>();
        TestSupport::GameTextBlockWriter system;
        TestSupport::GameTextBlockWriter names;
        for (const char* key : {"CHARASELECT_CHARA_NONE", "CHARASELECT_COSTUME_NONE",
                                "CHARASELECT_WEAPON_NONE", "EQUIP_CHARA_NOCHARA", "CHARASELECT_DECIDE",
                                "CHARASELECT_ASSERT", "CHARASELECT_KEYHELP", "CHARASELECT_LIST_KEYHELP"}) {
            system.add(key, key);
        }
        // The key repeats on purpose: its entries are told apart by their order, which is the
        // character index, so Eko is 0, Venn 1 and Oru 2.
        names.add("PLAYER_NAME", "Eko").add("PLAYER_NAME", "Venn").add("PLAYER_NAME", "Oru");
        names.add("COSTUME_0_0000", "Eko suit").add("COSTUME_0_0100", "Eko dress");
        names.add("COSTUME_1_0000", "Venn suit")
            .add("COSTUME_1_0100", "Venn dress")
            .add("COSTUME_1_0101", "Venn coat");
        names.add("WEAPON_MAIN_0_0", "Eko sword").add("WEAPON_SUB_0_0", "Eko gun");
        names.add("WEAPON_MAIN_1_0", "Venn axe").add("WEAPON_SUB_1_0", "Venn bow");
        for (const char* language : {"ja", "en"}) {
            texts->addGameTexts(language, {system, names});
        }
        texts->boot();
        // Every pack also in the text folder, where the task's catalogue finds them by the file list.
        for (auto& [name, pack] : packs) {
            TestSupport::writeBytes("GameData/" + name + ".cat", pack.build());
            const auto node = fileList.element(fileList.root(), 0);
            fileList.hashOf(node, 0, name)
                .string(node, 1, name + ".cat")
                .hashOf(node, 2, "cat")
                .value(node, 3, 1);
        }
        // fileImage is a member declared before files, so the bytes handed to Walk outlive the
        // manager that reads them.
        fileImage = fileList.build();
        files.Walk(fileImage.data(), static_cast<std::uint32_t>(fileImage.size()));
        CFileManager::SetGlobal(&files);
        // With a fixed delta, time advances by frames and not by the wall clock, so the frame
        // counts in the tests hold on a slow machine too.
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        game.eventObject = &hub;
        hub.AddChild(&listener);
        // Counts the save requests that reach the game's event object, so a test can check how
        // often the select asks for one.
        listener.Bind(CHashWrap("WriteSaveData"), [this](void*) {
            ++saves;
            return false;
        });
    }
    void TearDown() override {
        // Tasks go first, then the screen, because both work with the common screen released after
        // them. The global file manager pointer is cleared while the member it points to is still
        // alive.
        parent.destroyChildren();
        screen.reset();
        common.Release();
        CFileManager::SetGlobal(nullptr);
        texts.reset();
        UiFixture::TearDown();
    }

    // The screen built and opened as the select task does it.
    CCharaSelectUiCtrl& open(bool fixedCharacters = false) {
        // The assignment builds the new screen before it destroys the old one. Tests that open
        // more than once call screen.reset() first, so two screens do not exist side by side.
        screen = std::make_unique<CCharaSelectUiCtrl>(fixedCharacters, &game);
        screen->Init();
        screen->Load(&catalog, "CharacterSelect");
        screen->Setup();
        screen->open = true;
        screen->phase = 1;
        screen->result = -1;
        screen->Open();
        screen->ShowMenuTitle();
        step();
        return *screen;
    }
    // A new press sets both words, while repeat() leaves pressed alone, so a direction can move
    // the focus without counting as a new press. The bits stay set until the next step() or run()
    // clears them after its frame.
    static void press(std::uint32_t bits) {
        Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
        row.pressed |= bits;
        row.repeated |= bits;
    }
    static void repeat(std::uint32_t bits) {
        Xellib::UnifiedPad::getInstance()->state().rows[0].repeated |= bits;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            TestSupport::MouseInput::frame();
            // The screen is updated before the common screen, so a choice made in the common
            // window can reach the select in the following frame at the earliest. That is why a
            // decide is given two frames.
            screen->Update(1.0f);
            frame();
            common.Update(1.0f);
            Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
            row.pressed = row.repeated = 0;
        }
    }
    // The select task under the parent, run until it waits for the player.
    TCharacterSelect* startTask() {
        // The parent takes the task over with appendChild, and destroyChildren ends it, so the
        // returned pointer must not be deleted or used after that.
        auto* select = new TCharacterSelect(&game, {.confirmEvent = 9, .cancelEvent = 7, .missionFlag = 0});
        parent.appendChild(select);
        // The screen's packs load on the catalogue's thread.
        for (int i = 0; i < 5000 && select->GetModeState() != 5; ++i) {
            run(1);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        EXPECT_EQ(select->GetModeState(), 5);
        return select;
    }
    void run(int frames) {
        // Stops as soon as the parent has recorded an event and does nothing from then on, so
        // run(60) is an upper limit and not an exact count.
        for (int i = 0; i < frames && parent.events.empty(); ++i) {
            parent.updateTree();
            frame();
            common.Update(1.0f);
            Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
            row.pressed = row.repeated = 0;
            // Loading runs on the catalogue's thread.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // The task's focus moved with the pad.
    static void moveTo(const CCharaSelectUiCtrl& ui, std::int32_t focus, std::uint32_t direction,
                       const std::function<void(int)>& run) {
        for (int i = 0; i < 10 && ui.GetFocus() != focus; ++i) {
            repeat(direction);
            run(1);
        }
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // with the wrong focus and may report further failures.
        ASSERT_EQ(ui.GetFocus(), focus);
    }
    CCharaSelectMenu& menu() { return screen->GetMenu(); }
    // The names of the common window's open list.
    std::vector<std::string> listNames() const {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < common.commonWindow.total[0]; ++i) {
            names.emplace_back(common.commonWindow.GetEntry(i).name);
        }
        return names;
    }
    std::string text(const CEquipPanel& panel) const { return panel.text.data(); }
    CScriptUi& element(const char* name, int index) { return *screen->GetElement(name, index); }
    bool jointShown(const char* name, int index, const char* joint) {
        CScriptUi& e = element(name, index);
        return e.GetJointVisible(e.GetJointIndex(joint)) != 0;
    }
    // Moves the focus with Down presses.
    void focusOn(std::int32_t focus) {
        // The focus runs from 0 to 8 and wraps around: 0 to 3 are row 0's character, costume, main
        // and sub weapon, 4 to 7 the same for row 1, and 8 is the start button. Going from 4 to 0
        // passes 5, 6, 7 and 8, and nine tries are enough from anywhere.
        for (int i = 0; i < 9 && menu().focus != focus; ++i) {
            repeat(kDown);
            step();
        }
        ASSERT_EQ(menu().focus, focus);
    }

    TestSupport::ScriptVariablePackWriter variables;
    CFileCatalog variableCatalog;
    CGameCom game;
    CCommonUiCtrl common;
    std::unique_ptr<TestSupport::TextPackFolder> texts;
    std::unique_ptr<CCharaSelectUiCtrl> screen;
    TestSupport::BinaryXmlWriter fileList;
    std::vector<std::uint8_t> fileImage;
    CFileManager files;
    CEvent hub;
    CEventDeleter listener;
    int saves = 0;
    TestSupport::RecordingTask parent;
};

TEST_F(CharaSelectScreenTest, RowsShowTheirCharactersChoicesAndTheFirstUnlockedForLockedOnes) {
    // Eko keeps a locked costume (1) and a costume outside the table (99); Venn a sub weapon at -5.
    std::int32_t* eko = game.GetPlayerRecord(0, 0);
    eko[8] = 1;
    eko[6] = 99;
    eko[7] = 2;
    std::int32_t* venn = game.GetPlayerRecord(0, 1);
    venn[8] = 10;
    venn[6] = 4;
    venn[7] = -5;
    open();
    EXPECT_EQ(screen->GetEntry(0).costume, 1) << "kept until browsing starts";
    step();
    EXPECT_EQ(screen->GetEntry(0).costume, 0);
    step(); // the texts follow a frame later
    EXPECT_EQ(screen->GetRowCharacter(0), 0);
    EXPECT_EQ(screen->GetRowCharacter(1), 1);
    EXPECT_STREQ(menu().charaPanels[0].text.data(), "Eko");
    EXPECT_EQ(text(menu().equipPanels[0]), "Eko suit") << "locked costume 1 becomes costume 0";
    EXPECT_EQ(text(menu().equipPanels[1]), "Eko sword");
    EXPECT_EQ(text(menu().equipPanels[2]), "Eko gun");
    EXPECT_EQ(text(menu().equipPanels[3]), "Venn coat");
    EXPECT_EQ(text(menu().equipPanels[5]), "Venn bow");
    const CCharaSelectUiCtrl::Entry entry = screen->GetEntry(0);
    EXPECT_EQ(entry.costume, 0);
    EXPECT_EQ(entry.mainWeapon, 0);
    EXPECT_EQ(screen->GetEntry(1).subWeapon, 6);
    // GetEntry is indexed by character and not by row, so 2 asks for the locked third character
    // although there are two rows.
    EXPECT_EQ(screen->GetEntry(2).heroine, -1) << "a locked character hands nothing over";
    EXPECT_TRUE(jointShown("panel_charactorSelect", 0, "charaeyes"));
    EXPECT_TRUE(jointShown("panel_weaponSelect", 0, "icon_weponCategoryIcon"));
    EXPECT_TRUE(jointShown("panel_weaponSelect", 3, "icon_weponCategoryIcon"));
}

TEST_F(CharaSelectScreenTest, DamagedSlotCharactersLeaveARowEmptyWithItsNoneTexts) {
    // 7 becomes 3, and so does a second slot that repeats the first (1, 1 gives 1, 3), while -3 is
    // kept. An empty row can therefore hold a value on either side of 0 to 2.
    const struct {
        std::int32_t first;
        std::int32_t second;
        std::int32_t row0;
        std::int32_t row1;
    } cases[] = {{7, -3, 3, -3}, {1, 1, 1, 3}, {-3, 0, -3, 0}};
    for (const auto& c : cases) {
        // The index is set directly, so the damaged value reaches the screen without passing
        // through SetPlayerCharacter.
        game.player1.characterIndex = c.first;
        game.player2.characterIndex = c.second;
        open();
        EXPECT_EQ(screen->GetRowCharacter(0), c.row0) << c.first;
        EXPECT_EQ(screen->GetRowCharacter(1), c.row1) << c.second;
        for (int row = 0; row < 2; ++row) {
            if (screen->GetRowCharacter(row) >= 0 && screen->GetRowCharacter(row) <= 2) {
                continue;
            }
            EXPECT_STREQ(menu().charaPanels[row].text.data(), "CHARASELECT_CHARA_NONE");
            EXPECT_EQ(text(menu().equipPanels[3 * row]), "CHARASELECT_COSTUME_NONE");
            EXPECT_EQ(text(menu().equipPanels[3 * row + 1]), "CHARASELECT_WEAPON_NONE");
            EXPECT_EQ(text(menu().equipPanels[3 * row + 2]), "CHARASELECT_WEAPON_NONE");
            EXPECT_FALSE(jointShown("panel_charactorSelect", row, "charaeyes"));
            for (int k = 0; k < 3; ++k) {
                EXPECT_FALSE(jointShown("panel_weaponSelect", 3 * row + k, "icon_weponCategoryIcon"));
            }
        }
        screen.reset();
    }
}

TEST_F(CharaSelectScreenTest, TheCharacterListLeavesOutTheOtherRowAndChoosingSetsTheRow) {
    game.SetPlayerCharacter(game.player2, -1);
    open();
    focusOn(4);
    press(kDecide);
    step(2);
    CCommonWindow& window = common.commonWindow;
    ASSERT_EQ(window.mode, 4);
    // The entry for no character comes first. Eko is missing because row 0 holds him, and Oru
    // because he is locked.
    EXPECT_EQ(listNames(), (std::vector<std::string>{"EQUIP_CHARA_NOCHARA", "Venn"}));
    repeat(kDown);
    step();
    EXPECT_STREQ(common.hicPanel.GetText1(), "CHARASELECT_LIST_KEYHELP") << "the help follows the list";
    press(kDecide);
    step(2);
    EXPECT_EQ(screen->GetRowCharacter(1), 1);
    EXPECT_STREQ(common.hicPanel.GetText1(), "CHARASELECT_KEYHELP");
    EXPECT_EQ(text(menu().equipPanels[3]), "Venn suit");

    // Row 0's list offers Venn no more.
    focusOn(0);
    press(kDecide);
    step(2);
    EXPECT_EQ(listNames(), (std::vector<std::string>{"EQUIP_CHARA_NOCHARA", "Eko"}));
    // Decided without moving, which takes the first entry. Clearing a row this way stores 3 and
    // not the -1 of a slot that was empty from the start, so code that looks for an empty row has
    // to accept both.
    press(kDecide);
    step(2);
    EXPECT_EQ(screen->GetRowCharacter(0), 3);
}

TEST_F(CharaSelectScreenTest, TriangleSwapsTheRowsAlsoWithoutACharacterOrWithFixedCharacters) {
    // Fixed characters do not prevent the swap: with Venn in front and nobody behind, both passes
    // end with -1 in row 0 and Venn in row 1.
    for (const bool fixed : {false, true}) {
        game.SetPlayerCharacter(game.player1, 1);
        game.SetPlayerCharacter(game.player2, -1);
        open(fixed);
        press(kTriangle);
        step(2);
        EXPECT_EQ(screen->GetRowCharacter(0), -1) << fixed;
        EXPECT_EQ(screen->GetRowCharacter(1), 1) << fixed;
        EXPECT_EQ(text(menu().equipPanels[3]), "Venn suit") << fixed;
        EXPECT_EQ(menu().state, 1);
        screen.reset();
    }
}

TEST_F(CharaSelectScreenTest, TheStartButtonConfirmsOrReturnsAndAnEmptyLeaderIsRefused) {
    open();
    // Up from focus 0 wraps to the start button, which has its own state 18, while the panels wait
    // in state 1.
    repeat(kUp);
    step();
    EXPECT_EQ(menu().focus, 8);
    EXPECT_EQ(menu().state, 18);
    repeat(kDown);
    step();
    EXPECT_EQ(menu().focus, 0);
    EXPECT_EQ(menu().state, 1);

    repeat(kUp);
    step();
    press(kDecide);
    step(2);
    // The window belongs to the common screen, so this reference stays valid after screen.reset()
    // further down.
    CCommonWindow& window = common.commonWindow;
    ASSERT_EQ(window.mode, 1) << "the YES/NO question";
    repeat(kRight);
    step();
    press(kDecide); // NO
    step(2);
    EXPECT_EQ(menu().state, 18);

    press(kDecide);
    step(2);
    press(kDecide); // YES, preselected
    // Nine frames let the closing play out. Phase 0 then means finished, and the result tells how:
    // 1 confirmed, 0 cancelled, 2 on to the music select.
    step(9);
    EXPECT_EQ(screen->phase, 0);
    EXPECT_EQ(screen->result, 1);
    EXPECT_FALSE(screen->open);
    screen.reset();

    // No leader: the assert message, then back on the start button.
    game.player1.characterIndex = -1;
    open();
    repeat(kUp);
    step();
    press(kDecide);
    step(2);
    EXPECT_EQ(window.mode, 0) << "the message";
    press(kDecide);
    step(2);
    EXPECT_EQ(menu().state, 18);
    // The phase is still 1, so the refusal keeps the screen running and the player can choose a
    // leader.
    EXPECT_EQ(screen->phase, 1);
}

TEST_F(CharaSelectScreenTest, SquareHandsOverToTheMusicSelectAndKeepsTheChoices) {
    open();
    focusOn(1);
    press(kDecide);
    step(2);
    // Of Eko's costumes 0 and 3 are open, so one step down from the first entry lands on id 3.
    repeat(kDown);
    step();
    press(kDecide); // Eko's dress
    step(2);
    EXPECT_EQ(screen->GetEntry(0).costume, 3);
    press(kSquare);
    step(6);
    EXPECT_EQ(screen->phase, 3);
    EXPECT_EQ(screen->result, 2);
    EXPECT_EQ(menu().state, 7);
    // Resume continues with the same screen object, so focus and costume are still there. Phase
    // and result are set back by hand, since no task does it in this test.
    screen->Resume();
    screen->phase = 1;
    screen->result = -1;
    step();
    EXPECT_EQ(menu().state, 1);
    EXPECT_EQ(menu().focus, 1);
    EXPECT_EQ(screen->GetEntry(0).costume, 3);
    EXPECT_EQ(text(menu().equipPanels[0]), "Eko dress");
}

// The mouse over the focus areas 188..196 (the wheel in 197), laid out for the window as it is when the
// player moves, not as it was when the screen was built: a hover focuses a panel, the wheel steps the
// focus, a click decides the panel under the cursor and a right click leaves the select.
TEST_F(CharaSelectScreenTest, TheMouseFocusesScrollsDecidesAndCancelsOverTheTouchAreas) {
    using TestSupport::MouseInput;
    // Focus i on a row 100 high from y 100; the wheel area over all nine.
    std::vector<std::array<std::int32_t, 4>> areas(198, {0, 0, 1, 1});
    for (int i = 0; i < 9; ++i) {
        areas[static_cast<std::size_t>(188 + i)] = {100, 100 + 100 * i, 500, 190 + 100 * i};
    }
    areas[197] = {100, 100, 500, 990};
    const std::vector<std::uint8_t> touch = TestSupport::UiTouchAreas(areas);
    CUiTouchReader::GetInstance()->Walk(touch.data(), static_cast<std::uint32_t>(touch.size()));
    Xellib::Dx11Window::getInstance()->setClientSize(1920, 1080);
    open();
    // The window is halved after the screen was built.
    Xellib::Dx11Window::getInstance()->setClientSize(960, 540);
    // At half size, area i covers y from 50 + 50*i to 95 + 50*i, and this point lies inside it.
    // For focus 2 that is y 170 in 150 to 195. In the old full-size layout 170 would fall into
    // area 0 (100 to 190), so a stale layout focuses the wrong panel and fails the check.
    const auto rowY = [](int focus) { return 70 + 50 * focus; };
    // The cursor is first parked outside the areas, so the next message is a real move onto a
    // panel.
    MouseInput::move(20, 20);
    step();
    MouseInput::move(150, rowY(2));
    step();
    EXPECT_EQ(menu().focus, 2) << "the main weapon panel under the cursor";
    // One wheel notch is 120 units; a negative one steps the focus forward, a positive one back.
    MouseInput::wheel(-120);
    step();
    EXPECT_EQ(menu().focus, 3);
    MouseInput::wheel(120);
    step();
    EXPECT_EQ(menu().focus, 2);

    MouseInput::move(150, rowY(0));
    step();
    ASSERT_EQ(menu().focus, 0);
    // Button down and button up get a frame each, so the screen sees both edges of the click.
    MouseInput::leftDown(150, rowY(0));
    step();
    MouseInput::leftUp(150, rowY(0));
    step();
    EXPECT_EQ(menu().state, 11);
    ASSERT_EQ(common.commonWindow.mode, 4) << "the character list";
    EXPECT_EQ(listNames().front(), "EQUIP_CHARA_NOCHARA");
    press(1u << 4); // the list is cancelled
    step(2);
    EXPECT_EQ(menu().state, 1);

    MouseInput::message(WM_RBUTTONDOWN, MK_RBUTTON, 150, rowY(0));
    step();
    MouseInput::message(WM_RBUTTONUP, 0, 150, rowY(0));
    // Checked before another frame runs, so the -2 comes from the button going down; the release
    // is not needed for the cancel.
    EXPECT_EQ(menu().result, -2);
    step(9);
    EXPECT_EQ(screen->phase, 0);
    EXPECT_EQ(screen->result, 0) << "cancelled";
}

TEST_F(CharaSelectScreenTest, TheTitlePlaysInAgainWithTheCurrentLanguagesImage) {
    open();
    CScriptUi& title = element("mainMenu_menutitle", 0);
    EXPECT_TRUE(title.IsCurrentAnim("in"));
    screen->title.Hide();
    EXPECT_TRUE(title.IsCurrentAnim("out"));
    screen->title.Show();
    EXPECT_TRUE(title.IsCurrentAnim("in"));
    // The Korean pack is missing: a Show in Korean takes that pack and finds no image.
    SetTextLanguageCode(9);
    EXPECT_THROW(screen->title.Show(), std::out_of_range);
}

// The select task builds, opens and drives the screen; YES on the start button makes the rows' characters
// the players' and ends with the confirm event.
TEST_F(CharaSelectScreenTest, TheSelectTaskConfirmsTheRowsIntoThePlayerSlots) {
    game.SetPlayerCharacter(game.player2, -1);
    TCharacterSelect* select = startTask();
    CCharaSelectUiCtrl& ui = select->GetSelectUi();
    ASSERT_TRUE(ui.IsBuilt());
    // Hides the fixture's step(), which updates the member screen. That pointer is null here
    // because the task owns its UI, so frames have to go through run().
    const auto step = [this](int n) { run(n); };
    // Venn on row 1 through the character list, then the start button and YES.
    moveTo(ui, 4, kDown, step);
    // Focusing the empty row 1 does not change the preview, which keeps showing character 0.
    EXPECT_EQ(select->GetShownHeroine(), 0);
    press(kDecide);
    run(2);
    repeat(kDown);
    run(1);
    press(kDecide);
    run(2);
    EXPECT_EQ(ui.GetRowCharacter(1), 1);
    // The preview turns to the row being edited once it is not busy.
    for (int i = 0; i < 2000 && select->GetShownHeroine() != 1; ++i) {
        run(1);
    }
    EXPECT_EQ(select->GetShownHeroine(), 1);
    // Up is the shorter way: from 4 through 3, 2, 1 and 0, then around to the start button.
    moveTo(ui, 8, kUp, step);
    press(kDecide);
    run(2);
    ASSERT_EQ(common.commonWindow.mode, 1);
    press(kDecide);
    // Leaves time for the closing and ends early once the task has sent its event.
    run(60);
    ASSERT_FALSE(parent.events.empty());
    EXPECT_EQ(parent.events.back(), 9);
    EXPECT_EQ(game.player1.characterIndex, 0);
    EXPECT_EQ(game.player2.characterIndex, 1);
    // A confirmed select asks for exactly one save.
    EXPECT_EQ(saves, 1);
}

// A chosen costume plays its costume voice (kind 2); YES plays the leader's decision voice (kind 1).
TEST_F(CharaSelectScreenTest, ACostumeChoicePlaysItsVoiceAndYesTheLeadersVoice) {
    // After 4 leading bytes come three groups of 23 four-byte counts, 92 bytes each, and the kind
    // of voice picks the count. Group 1 starts at 4 + 92 = 96, so its kind 1 count is at 100 and
    // its kind 2 count at 104.
    std::vector<std::uint8_t> header(4 + 3 * 23 * 4, 0);
    std::vector<std::uint8_t> info(4, 0);
    std::vector<TestSupport::CueSpec> cues;
    for (int group = 0; group < 3; ++group) {
        header[static_cast<std::size_t>(4 + group * 92 + 4)] = 1;
        header[static_cast<std::size_t>(4 + group * 92 + 8)] = 3;
        std::vector<std::string> names = {"yes" + std::to_string(group)};
        for (int v = 0; v < 3; ++v) {
            names.push_back("v" + std::to_string(group) + "_" + std::to_string(v));
        }
        for (const std::string& name : names) {
            // Each name takes a zero-filled record of 32 bytes, so a name has to stay shorter than
            // that to keep its terminator. The records follow the counts in order: one decision
            // voice, then three costume voices, group by group.
            info.resize(info.size() + 32, 0);
            std::copy(name.begin(), name.end(), info.end() - 32);
            cues.push_back({name, 100});
        }
    }
    TestSupport::EngineAudioEnvironment audio(cues);
    XelEngine::setComponentManager(manager.get());
    CSystemSound sound;
    // The voice list is given views of header and info, so both vectors are complete by now and
    // are not resized afterwards.
    ASSERT_TRUE(sound.SetVoiceList({header.data(), static_cast<std::uint32_t>(header.size())},
                                   {info.data(), static_cast<std::uint32_t>(info.size())}, &game));
    CSystemSound::SetGlobal(&sound);

    TCharacterSelect* select = startTask();
    CCharaSelectUiCtrl& ui = select->GetSelectUi();
    const auto step = [this](int n) { run(n); };
    moveTo(ui, 1, kDown, step);
    press(kDecide);
    run(2);
    repeat(kDown);
    run(1);
    press(kDecide); // Eko's costume 3
    run(2);
    EXPECT_EQ(ui.GetEntry(0).costume, 3);
    // The preview hands the change on once it is not busy.
    for (int i = 0; i < 2000 && audio.playingOn(4).empty(); ++i) {
        run(1);
    }
    EXPECT_EQ(audio.playingOn(4), "v0_0");
    moveTo(ui, 8, kUp, step);
    press(kDecide);
    run(2);
    press(kDecide);
    run(2);
    // Checked after two frames, while the task is still closing, so the leader's voice has already
    // replaced the costume voice.
    EXPECT_EQ(audio.playingOn(4), "yes0");
    run(60);
    EXPECT_EQ(parent.events.back(), 9);
    // The task is destroyed here and not in TearDown, because sound and audio are locals that end
    // with this function. The global pointer is cleared after the task is gone and before sound is
    // destroyed.
    parent.destroyChildren();
    CSystemSound::SetGlobal(nullptr);
}

} // namespace
