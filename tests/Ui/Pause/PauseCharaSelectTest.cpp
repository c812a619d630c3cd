/*
 * Checks the carousel that puts one unlocked heroine in front on the pause screen. Opening it
 * fills one slot per unlocked heroine and looks up the stored heroine among them. A step in
 * HandleInput() changes the cursor and each slot's target angle, and UpdateLayout() then eases the
 * angles towards the targets and places, scales and orders the slots. The cursor counts slots
 * while "CharacterCursor" holds a heroine's number, so the two differ as soon as one heroine is
 * locked.
 */
#include "Ui/Pause/PauseCharaSelect.h"

#include "Game/Context/GameCom.h"
#include "Game/Unlock/UnlockTable.h"
#include "tests/support/ScreenKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using TestSupport::Anim;

constexpr std::uint32_t kCharaRight = 1u << 1;
constexpr std::uint32_t kCharaLeft = 1u << 3;

// The pause screen's player status element carrying the carousel's joints, the three heroine slots and
// the arrow.
class PauseCharaSelectTest : public TestSupport::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        pauseScreen();
        variables.region("tmp_var").i32("CharacterCursor", 0);
        loadScreens();
        screen.Load(&catalog, "Pause");
        screen.Build(600);
        select.Setup(&game, &screen, &catalog);
    }
    void releaseScreens() override { screen.Release(); }

    // Exactly these heroines unlocked, the carousel opened on the variable's heroine.
    void open(const std::vector<int>& heroines, std::int32_t cursorVariable = 0) {
        // Writes all three flags, so no heroine stays unlocked from an earlier case. Flags and
        // variable must be in place before Open(), which reads them.
        for (int character = 0; character < 3; ++character) {
            const bool on = std::find(heroines.begin(), heroines.end(), character) != heroines.end();
            game.SetFlag(("OpenCharacter0" + std::to_string(character)).c_str(), on ? 1 : 0);
        }
        game.SetVar("CharacterCursor", cursorVariable);
        select.Open();
    }
    // Handles a press without updating the layout: targets and cursor change at once, the angles
    // not yet. The row is cleared so that the press does not act again.
    void input(std::uint32_t bits) {
        press(bits);
        select.HandleInput();
        Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
        row.pressed = row.held = row.repeated = 0;
    }
    std::vector<float> targets() const {
        std::vector<float> out;
        // Only the first count slots are in use; the rest of the array is left out.
        for (int i = 0; i < select.count; ++i) {
            out.push_back(select.slots[static_cast<std::size_t>(i)].targetAngle);
        }
        return out;
    }
    CScriptUi* slotElement(int i) { return screen.GetElement("ui_pause_playerStatus_chara00", i); }
    CScriptUi* arrow() { return screen.GetElement("ui_pause_select_arrow", 0); }

    CMenuCtrlBase screen{&game};
    CPauseCharaSelect select;
};

TEST_F(PauseCharaSelectTest, OneStepTurnsEverySlotOnePlaceAndStoresTheHeroine) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_cursor_1", 100}});
    // Angles are in radians with the front at 0 or a full turn. Of three, next subtracts 2.094393
    // from every slot and previous adds it, so slot 2 goes from 4.188786 to about 6.28318, in
    // front again. Two heroines stand 2.5132742 apart, and the slot leaving the front on next goes
    // to 2.5132742 - 6.2831855. Targets are not brought back into one turn, which keeps both slots
    // turning the same way.
    const struct {
        const char* name;
        std::vector<int> heroines;
        std::uint32_t step;
        std::vector<float> before;
        std::vector<float> after;
        std::int32_t cursor;
    } cases[] = {
        {"one heroine stays", {1}, kCharaRight, {0.0f}, {0.0f}, 0},
        {"two swap on next", {0, 2}, kCharaRight, {0.0f, 2.5132742f}, {2.5132742f - 6.2831855f, 0.0f}, 1},
        {"two swap on previous", {0, 1}, kCharaLeft, {0.0f, 2.5132742f}, {2.5132742f, 6.2831855f}, 1},
        {"three turn back on next",
         {0, 1, 2},
         kCharaRight,
         {0.0f, 2.094393f, 4.188786f},
         {-2.094393f, 0.0f, 2.094393f},
         1},
        {"three turn on on previous",
         {0, 1, 2},
         kCharaLeft,
         {0.0f, 2.094393f, 4.188786f},
         {2.094393f, 4.188786f, 6.2831855f},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.heroines);
        ASSERT_EQ(select.count, static_cast<std::int32_t>(c.heroines.size()));
        EXPECT_EQ(arrow()->isRendered(), c.heroines.size() > 1);
        const std::vector<float> before = targets();
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_NEAR(before[i], c.before[i], 1e-5f) << i;
        }
        const std::size_t starts = sounds.audio->startsOn(5);
        input(c.step);
        EXPECT_EQ(select.cursor, c.cursor);
        const std::vector<float> after = targets();
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_NEAR(after[i], c.after[i], 1e-5f) << i;
        }
        // With heroines 0 and 2, cursor 1 stands for heroine 2, and 2 is what the variable must
        // hold.
        const std::int32_t character = c.heroines[static_cast<std::size_t>(c.cursor)];
        EXPECT_EQ(game.GetVar("CharacterCursor"), character) << "the heroine's number, not the slot's";
        EXPECT_EQ(sounds.audio->startsOn(5), starts + (c.heroines.size() > 1 ? 1 : 0)) << "one cursor sound";
    }
}

TEST_F(PauseCharaSelectTest, TheAnglesEaseAndTheFrontSlotStandsLargestAtItsJoint) {
    open({0, 1, 2});
    input(kCharaRight);
    const float start = select.slots[0].angle;
    const float target = select.slots[0].targetAngle;
    select.UpdateLayout(2.0f);
    // An update of 2.0 covers a fifth of the remaining way: from 0 towards -2.094393 that is about
    // -0.4189.
    EXPECT_NEAR(select.slots[0].angle, start + (target - start) * 0.2f, 1e-5f);
    // Each update covers only part of the rest, so many are needed before the angle is near enough
    // to its target to compare.
    for (int i = 0; i < 200; ++i) {
        select.UpdateLayout(1.0f);
    }
    EXPECT_NEAR(select.slots[1].angle, 0.0f, 1e-3f) << "the new heroine in front";
    frame();
    select.UpdateLayout(1.0f);
    CScriptUi* status = screen.GetElement("ui_pause_playerStatus", 0);
    const Xellib::Matrix44 front = status->GetJointPose(status->GetJointIndex("j_character01"));
    // Column 3 of the matrix holds the joint's position.
    EXPECT_NEAR(front.m[0][3], -512.0f, 1e-2f);
    EXPECT_NEAR(front.m[1][3], -5.0f, 1e-2f);
    EXPECT_NEAR(slotElement(1)->getLocalScale().x, 1.0f, 1e-3f) << "full scale in front";
    EXPECT_LT(slotElement(0)->getLocalScale().x, 1.0f);
    // The slot in front has the lower priority number, 410 against 420 for the one beside it.
    EXPECT_EQ(slotElement(1)->GetPriority(), 410);
    EXPECT_EQ(slotElement(0)->GetPriority(), 420);
    EXPECT_TRUE(slotElement(1)->IsCurrentAnim("on"));
    select.Hide();
    EXPECT_FALSE(slotElement(1)->isRendered());
    EXPECT_FALSE(arrow()->isRendered());
}

TEST_F(PauseCharaSelectTest, TheSavedHeroineOpensInFrontAndADamagedOneOnAPresentHeroine) {
    // Heroine 2 is slot 1 when only 1 and 2 are unlocked. The values 7 and -1 name no heroine and
    // 0 is locked in the last case; each opens slot 0 and is replaced in the variable by the
    // heroine there, heroine 2 in the last case.
    const struct {
        std::vector<int> heroines;
        std::int32_t variable;
        std::int32_t cursor;
    } cases[] = {{{1, 2}, 2, 1}, {{1, 2}, 1, 0}, {{0, 1}, 7, 0}, {{0, 1, 2}, -1, 0}, {{2}, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        open(c.heroines, c.variable);
        EXPECT_EQ(select.cursor, c.cursor);
        EXPECT_NEAR(select.slots[static_cast<std::size_t>(c.cursor)].angle, 0.0f, 1e-6f) << "in front";
        EXPECT_TRUE(select.slots[static_cast<std::size_t>(c.cursor)].selected);
        EXPECT_EQ(game.GetVar("CharacterCursor"), c.heroines[static_cast<std::size_t>(c.cursor)])
            << "the pages show the heroine in front";
    }
    // With no slot at all the cursor rests at 0 although there is nothing at that index, so a step
    // has to stop before it uses a slot.
    open({});
    EXPECT_EQ(select.count, 0);
    input(kCharaRight);
    EXPECT_EQ(select.cursor, 0) << "no heroine: the input does nothing";
    EXPECT_FALSE(slotElement(0)->isRendered());
}

} // namespace
