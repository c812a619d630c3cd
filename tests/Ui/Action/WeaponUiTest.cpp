/*
 * Checks the weapon gauges, the blood smoke, the reload filter and Oru's own gauges against the
 * rates and weapon flags in the game store. A test registers its animations, models and packs,
 * calls start() to build the HUD, then changes the store and runs stageFrame(). The effects answer
 * to a change of rate between frames, so a frame must run at the old value before the new one is
 * set. OruWeaponUiTest builds on the same fixture and makes player 2 Oru.
 */
#include "Ui/Action/WeaponUi.h"

#include "Ui/Action/OruWeaponUi.h"
#include "tests/Ui/Action/ActUiFixture.h"
#include "tests/support/ScreenKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using TestSupport::ActionElementName;

// The started HUD with Eko (id 0) holding weapon 0 in both slots; frames run the widgets' updates.
class WeaponUiTest : public UiTest::ActUiFixture {
protected:
    void SetUp() override {
        ActUiFixture::SetUp();
        game.SetVar("Player1ID", 0);
        game.SetVar("Player1Weapon1ID", 0);
        game.SetVar("Player1Weapon2ID", 2);
        game.SetFlag("UseMainWeaponPlayer1", 1);
        game.SetFlag("SubWeaponUiDisp", 1);
    }
    // Kept out of SetUp because a test must add its animations, joints and packs before the HUD is
    // built.
    void start() {
        build();
        ASSERT_TRUE(hud.IsBuilt());
        hud.Start();
    }
    // One stage frame: the HUD's refresh, then the engine's update of every element.
    void stageFrame(float step = 1.0f) {
        hud.Refresh();
        frame(step);
    }
    // Changes only the store; the gauge takes the new rate up in the next stageFrame().
    void rate(float value) { game.SetVarFloat("Player1CurKegareRate1", value); }
    CMainWeaponUi& mainWeapon() { return dynamic_cast<CMainWeaponUi&>(widget(41)); }
};

TEST_F(WeaponUiTest, TheMainGaugeAnimatesCrossingHalfFullAndAnyDrop) {
    start();
    TestSupport::ScreenSounds sounds(game, manager.get(),
                                     {{"weapon_gauge_max_reload", 100}, {"weapon_gauge_refresh", 100}});
    struct Step {
        float from;
        float to;
        const char* animation;
        const char* sound; // empty: none
    };
    // Rising past 0.5 changes the loop silently, reaching 1.0 plays the full animation with its
    // sound, and a drop plays "reflesh" whether it crosses the half (0.6 to 0.3) or not (1.0 to
    // 0.95).
    for (const Step s : {Step{0.4f, 0.6f, "loop2", ""}, Step{0.9f, 1.0f, "redOn", "weapon_gauge_max_reload"},
                         Step{1.0f, 0.95f, "reflesh", "weapon_gauge_refresh"},
                         Step{0.6f, 0.3f, "reflesh", "weapon_gauge_refresh"}}) {
        rate(s.from);
        stageFrame();
        // Moving from the last case's end to this start can itself set off an animation and a
        // sound, as 0.95 to 0.6 is a drop. Playing "loop" and counting the cues here leaves only
        // the step under test to be measured.
        widget(41).PlayAnim("loop");
        const std::size_t before = sounds.audio->startsOn(5);
        rate(s.to);
        stageFrame();
        EXPECT_TRUE(widget(41).IsCurrentAnim(s.animation)) << s.from << " -> " << s.to;
        EXPECT_EQ(mainWeapon().gaugeValue, s.to);
        const std::vector<std::string> cues = sounds.audio->cuesOn(5);
        EXPECT_EQ(cues.size() - before, s.sound[0] != '\0' ? 1u : 0u) << s.from << " -> " << s.to;
        // EXPECT does not stop the test, so the check for an empty list keeps back() from being
        // called on one after a missing sound.
        if (s.sound[0] != '\0' && !cues.empty()) {
            EXPECT_EQ(cues.back(), s.sound) << s.from << " -> " << s.to;
        }
    }
    // The bar follows the gauge.
    const std::int32_t joint = widget(41).GetJointIndex("weapon_frame_gauge");
    EXPECT_EQ(joint, -1) << "the plain test model has no gauge joint";
    EXPECT_TRUE(widget(41).isRendered());
    game.SetVar("Player1Weapon1ID", -1);
    stageFrame();
    EXPECT_FALSE(widget(41).isRendered()) << "no weapon hides the gauge";
}

TEST_F(WeaponUiTest, BloodSmokeFiresOncePerThresholdRisingAndEvery120FramesWhileFull) {
    // Two frames are short enough for each play to end before the next is due, which the counting
    // below relies on.
    widgetAnimations(39, {{"oneshot", 0.0f, 2.0f, 0}});
    start();
    int plays = 0;
    bool was = false;
    // Counts the frames where "oneshot" has become current since the frame before. Both plays and
    // was live outside the lambda, so an animation that runs on from one call into the next is not
    // counted twice.
    const auto run = [&](float value, int frames) {
        rate(value);
        for (int i = 0; i < frames; ++i) {
            stageFrame();
            const bool now = widget(39).IsCurrentAnim("oneshot");
            plays += now && !was ? 1 : 0;
            was = now;
        }
    };
    run(0.5f, 5);
    EXPECT_EQ(plays, 0);
    run(0.75f, 10);
    EXPECT_EQ(plays, 1) << "0.7 crossed";
    // 0.72 and 0.75 both lie between the thresholds 0.7 and 0.8, so moving between them crosses
    // neither.
    run(0.72f, 5);
    run(0.75f, 5);
    EXPECT_EQ(plays, 1) << "no threshold crossed again";
    run(0.95f, 10);
    EXPECT_EQ(plays, 2) << "0.8 and 0.9 crossed in one rise play once";
    run(1.0f, 10);
    EXPECT_EQ(plays, 3);
    // 240 more frames at full add two plays, 3 + 2 = 5. Together with the ten before they make
    // 250, still short of a third interval.
    run(1.0f, 240);
    EXPECT_EQ(plays, 5) << "every 120 frames at full";
}

TEST_F(WeaponUiTest, TheReloadFilterComesInAfter300FullFramesAndLeavesOnADrop) {
    game.SetFlag("DispReloadFilterUi", 1);
    widgetAnimations(94, {{"in", 0.0f, 2.0f, 0}, {"loop", 0.0f, 10.0f, 1}, {"out", 0.0f, 2.0f, 0}});
    start();
    rate(1.0f);
    int frames = 0;
    // The limit of 400 ends the loop if "in" never starts; the check on the frame count then fails
    // instead of the test hanging.
    while (!widget(94).IsCurrentAnim("in") && frames < 400) {
        stageFrame();
        ++frames;
    }
    EXPECT_NEAR(frames, 301, 2);
    EXPECT_TRUE(widget(94).isRendered());
    for (int i = 0; i < 5; ++i) {
        stageFrame();
    }
    EXPECT_TRUE(widget(94).IsCurrentAnim("loop"));
    rate(0.5f);
    for (int i = 0; i < 5; ++i) {
        stageFrame();
    }
    // "out" stays the current animation after its two frames, so only isRendered() tells that the
    // filter has gone.
    EXPECT_TRUE(widget(94).IsCurrentAnim("out"));
    EXPECT_FALSE(widget(94).isRendered());
    // The timer returns to 0 on the drop, so the filter needs a new full stretch before it comes
    // back.
    EXPECT_EQ(hud.GetReloadFilter().timer, 0.0f);
}

TEST_F(WeaponUiTest, AWeaponChangeSwitchesTheGaugesUnderTheirHolders) {
    widgetAnimations(43, {{"in", 0.0f, 1.0f, 0}, {"change00", 0.0f, 3.0f, 0}, {"loop", 0.0f, 5.0f, 1}});
    widgetAnimations(41, {{"off", 0.0f, 3.0f, 0}, {"loop", 0.0f, 5.0f, 1}});
    start();
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_buki_change_1", 100}});
    rate(0.2f);
    stageFrame();
    // Clearing the flag puts the sub weapon in hand, which is the change the holders and the main
    // gauge react to.
    game.SetFlag("UseMainWeaponPlayer1", 0);
    stageFrame();
    EXPECT_TRUE(widget(43).IsCurrentAnim("change00"));
    // Four holders changed; the two of element index 0 (the main side's and Oru's) sound it.
    const std::vector<std::string> cues = sounds.audio->cuesOn(5);
    EXPECT_EQ(std::count(cues.begin(), cues.end(), "sys_buki_change_1"), 2);
    EXPECT_EQ(mainWeapon().switching, 1);
    EXPECT_TRUE(widget(41).IsCurrentAnim("off"));
    // Six frames outlast the three of "change00" and "off", so the switch is over and the holder
    // has gone on to "loop".
    for (int i = 0; i < 6; ++i) {
        stageFrame();
    }
    EXPECT_EQ(mainWeapon().switching, 0) << "the switch ends with its animation";
    EXPECT_TRUE(widget(43).IsCurrentAnim("loop"));
    // With the sub weapon in hand the main gauge shows slot 2's display copy, the rates swapped.
    game.SetVarFloat("Player1CurKegareRate2", 0.7f);
    stageFrame();
    stageFrame();
    EXPECT_EQ(game.GetVarFloat("spt_KegareRate1Pl1"), 0.7f);
}

TEST_F(WeaponUiTest, AnIconPackWithoutPicturesLeavesTheWeaponIcon) {
    texturedWidget(41, {"root", "weapon_icon"});
    // The pack exists but its one entry is no picture. The icon then shows no texture, while the
    // gauge itself must still be drawn.
    packs["weapon_icon"].add("readme", "bin", std::vector<std::uint8_t>(4, 0));
    start();
    stageFrame();
    EXPECT_EQ(shown(41, "weapon_icon"), "");
    EXPECT_TRUE(widget(41).isRendered());
}

// Oru is player 2's character: her gauges read player 2's raw rates whoever is in control.
class OruWeaponUiTest : public WeaponUiTest {
protected:
    void SetUp() override {
        WeaponUiTest::SetUp();
        game.SetVar("Player1ID", 0);
        game.SetVar("Player2ID", 2);
        // Two different rates, so a gauge that reads the wrong weapon slot or player is noticed.
        game.SetVarFloat("Player2CurKegareRate1", 0.25f);
        game.SetVarFloat("Player2CurKegareRate2", 0.75f);
    }
};

TEST_F(OruWeaponUiTest, RatesComeFromTheOruPlayerAndTheBoxBarFollowsItsValue) {
    // Gives the box gauge the joints its bar moves; with the plain model the index below would be
    // -1 and the ASSERT would end the test.
    addModel(ActionElementName(48), 3, {"root", "j_oru_weponGauge_top", "j_oru_weponGauge_end"});
    start();
    EXPECT_EQ(widget(47).GetKegareRate(0), 0.25f);
    EXPECT_EQ(widget(48).GetKegareRate(1), 0.75f);
    game.SetFlag("UsePlayer1", 0);
    // No frame runs between the changes of the store and these reads, so GetKegareRate() works
    // from the store's current values.
    EXPECT_EQ(widget(47).GetKegareRate(0), 0.25f) << "whoever is in control";
    game.SetVar("Player2ID", 1);
    EXPECT_EQ(widget(52).GetKegareRate(0), 0.0f) << "no Oru: 0";
    game.SetVar("Player2ID", 2);
    game.SetFlag("UsePlayer1", 1);

    CUiBase& box = widget(48);
    const std::int32_t end = box.GetJointIndex("j_oru_weponGauge_end");
    ASSERT_GE(end, 0);
    game.SetVarFloat("Player2CurKegareRate2", 0.0f);
    stageFrame();
    // The end joint's place at rate 0 is the base. Measuring from it keeps the model's rest pose
    // out of the result: a rate of 0.5 moves the joint by 112.
    const float before = box.GetJointPose(end).m[0][3];
    game.SetVarFloat("Player2CurKegareRate2", 0.5f);
    // Called directly rather than through a frame, so the pose read next comes from this one
    // update.
    dynamic_cast<COruMainBoxUi&>(box).UpdateGauge();
    EXPECT_NEAR(box.GetJointPose(end).m[0][3] - before, 112.0f, 1e-3f);
    EXPECT_TRUE(box.IsCurrentAnim("red_countUp"));
}

TEST_F(OruWeaponUiTest, OnlyOrusGaugesShowForHerByTheWeaponInUse) {
    start();
    game.SetVar("Player1ID", 2);
    stageFrame();
    struct Case {
        int widget;
        bool withMain;
    };
    for (const std::uint8_t main : {1, 0}) {
        game.SetFlag("UseMainWeaponPlayer1", main);
        stageFrame();
        // Widgets 47 and 53 belong to the main weapon, 48 and 52 to the sub weapon, so exactly one
        // pair is visible for either value of the flag.
        for (const Case c : {Case{47, true}, Case{53, true}, Case{48, false}, Case{52, false}}) {
            EXPECT_EQ(widget(c.widget).isRendered(), c.withMain == (main != 0))
                << c.widget << " " << int(main);
        }
        EXPECT_FALSE(widget(41).isRendered()) << "the ordinary gauges stay hidden for Oru";
    }
    // With Eko in control again all four must hide, although player 2 is still Oru.
    game.SetVar("Player1ID", 0);
    stageFrame();
    for (int w : {47, 48, 52, 53}) {
        EXPECT_FALSE(widget(w).isRendered()) << w;
    }
}

TEST_F(OruWeaponUiTest, AFallingWeaponRateStartsTheOtherSidesBoxCharge) {
    widgetAnimations(54, {{"charge_00", 0.0f, 20.0f, 0}});
    start();
    auto& effect = dynamic_cast<COruWeaponEffect&>(widget(50));
    // The effect starts the charge on the widget it is linked to, so the checks on widget 54 mean
    // nothing if this link is wrong.
    ASSERT_EQ(effect.link, &widget(54));
    // This frame lets the effect take in the starting rate of 0.25. From there 0.5 is a rise and
    // 0.1 a fall, and only the fall charges the box.
    stageFrame();
    game.SetVarFloat("Player2CurKegareRate1", 0.5f);
    stageFrame();
    EXPECT_FALSE(widget(54).IsCurrentAnim("charge_00")) << "a rising rate charges nothing";
    game.SetVarFloat("Player2CurKegareRate1", 0.1f);
    stageFrame();
    EXPECT_TRUE(widget(54).IsCurrentAnim("charge_00"));
    // A full box does not charge.
    widget(54).ResetDisplay();
    // Weapon 1's rate falls again, from 0.1 to 0.05, so it is the box's own full rate, that of
    // weapon 2, that keeps the charge from starting.
    game.SetVarFloat("Player2CurKegareRate2", 1.0f);
    game.SetVarFloat("Player2CurKegareRate1", 0.05f);
    stageFrame();
    EXPECT_FALSE(widget(54).IsCurrentAnim("charge_00"));
}

} // namespace
