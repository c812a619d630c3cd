/*
 * Drives the boss gauges through game variables such as BossCurHp0 and BossHPBarLength and checks
 * what the HUD then holds and shows. The fixture prepares elements, animations and icon textures
 * before it builds and starts the HUD. A test then writes a boss's health, runs stage frames and
 * reads the gauge's own numbers along with the animations and joints of the numbered widgets.
 * Frame counts matter, since a check made earlier or later can meet a different animation or fill.
 */
#include "Ui/Action/BossGauge.h"

#include "tests/Ui/Action/ActUiFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using TestSupport::ActionElementName;

// The started HUD with the boss gauges' elements, their animations (each "in" followed by "loop") and
// the boss icons; bars of 1000 health. A stage frame runs the HUD's refresh (the gauges) and the
// elements' updates (the bar and icon hooks).
class BossGaugeTest : public UiTest::ActUiFixture {
protected:
    static constexpr float kBar = 1000.0f;

    void SetUp() override {
        ActUiFixture::SetUp();
        const auto follow = [this](int widget) {
            scene.followUps.push_back({ActionElementName(widget), "in", "loop"});
        };
        for (int frame : {56, 57, 74}) {
            widgetAnimations(frame, {{"in", 0.0f, 2.0f, 0}, {"loop", 0.0f, 2.0f, 1}, {"out", 0.0f, 2.0f, 0}});
            follow(frame);
        }
        for (int icon : {58, 59, 75, 76, 77}) {
            texturedWidget(icon, {"root", "boss_icon_icon", "boss_icon_frame", "boss_icon_base"});
            widgetAnimations(icon, {{"loop", 0.0f, 2.0f, 1},
                                    {"hit", 0.0f, 2.0f, 0},
                                    {"dead", 0.0f, 2.0f, 0},
                                    {"dead_loop", 0.0f, 2.0f, 1}});
        }
        for (int bar : {60, 61, 78, 79, 80}) {
            widgetModel(bar, {"root", "j_boss_gauge_end", "boss_hp_eff", "boss_hp_hitEff"});
            widgetAnimations(bar, {{"loop", 0.0f, 2.0f, 1}, {"hit", 0.0f, 2.0f, 0}});
        }
        for (int segment = 62; segment <= 73; ++segment) {
            widgetAnimations(segment, {{"off_loop", 0.0f, 2.0f, 1},
                                       {"in", 0.0f, 2.0f, 0},
                                       {"loop", 0.0f, 2.0f, 1},
                                       {"break", 0.0f, 2.0f, 0}});
            follow(segment);
        }
        textures.add("boss_icon",
                     {"boss_icon_00", "boss_icon_01", "boss_icon_02", "boss_icon_03", "boss_icon_04"});
        // writeInto copies the packs, so a texture added after this line would not reach the
        // catalogue the HUD is built from.
        textures.writeInto(packs);
        build();
        EXPECT_TRUE(hud.IsBuilt());
        hud.Start();
    }
    // Boss n with its health; the rate follows from them.
    void boss(int n, std::int32_t id, float hp, float max) {
        const std::string g = std::to_string(n);
        game.SetVar(("DispBossID" + g).c_str(), id);
        game.SetVarFloat(("BossCurHp" + g).c_str(), hp);
        game.SetVarFloat(("BossMaxHp" + g).c_str(), max);
        // A maximum of zero, as for a cleared boss, gives rate 0 instead of dividing by zero. A
        // NaN maximum fails the comparison too and also gives 0.
        game.SetVarFloat(("BossHpRate" + g).c_str(), max > 0.0f ? hp / max : 0.0f);
    }
    const CBossGaugeWin& gauge(int g) { return hud.GetBossGauge(g); }
};

TEST_F(BossGaugeTest, TheHealthSplitsIntoStockBarsAndTheBarsStillHeldLightUpInTurn) {
    boss(0, 5, 2.2f * kBar, 3.5f * kBar);
    stageFrames();
    EXPECT_TRUE(widget(56).IsCurrentAnim("in"));
    stageFrames();
    // A maximum of 3500 at 1000 per bar makes three bars, and the half left over joins the last
    // one; the stock counts the bars beneath the last, so it is 2. Health of 2200 lies in that
    // last bar, index 2, 200 into its 1500.
    EXPECT_EQ(gauge(0).stockCount, 2) << "three bars: 0-L, L-2L, 2L-3.5L";
    EXPECT_EQ(gauge(0).barIndex, 2);
    // The damage gauge came in full; its front drops to the fill of the last bar at once.
    EXPECT_NEAR(gauge(0).GetDamageGauge().front, 0.2f / 1.5f, 1e-5f) << "the fill of the last bar";
    stageFrames(15);
    EXPECT_TRUE(widget(56).isRendered());
    EXPECT_TRUE(widget(62).IsCurrentAnim("loop"));
    EXPECT_TRUE(widget(63).IsCurrentAnim("loop"));
    EXPECT_TRUE(widget(64).IsCurrentAnim("off_loop")) << "from the stock count on the segments stay unlit";
    EXPECT_FALSE(widget(66).isRendered()) << "beyond the stock count";

    // Losing a bar breaks the segment that stood for it.
    boss(0, 5, 1.5f * kBar, 3.5f * kBar);
    stageFrames();
    EXPECT_EQ(gauge(0).barIndex, 1);
    // Health of 1500 falls in the second bar, so the index drops from 2 to 1 and segment 62 + 1
    // breaks.
    EXPECT_TRUE(widget(63).IsCurrentAnim("break"));

    struct Case {
        float max;
        float length;
        std::int32_t stock;
    };
    // Health beyond a whole number's reach, or none at all, is limited before it counts bars.
    for (const Case c : {Case{0.5f * kBar, kBar, 0}, Case{7.5f * kBar, kBar, 5}, Case{3.0f * kBar, 0.0f, 0},
                         Case{3.0f * kBar, -kBar, 0}, Case{1e38f, kBar, 5},
                         Case{std::numeric_limits<float>::quiet_NaN(), kBar, 0}}) {
        game.SetVarFloat("BossHPBarLength", c.length);
        boss(0, 5, c.max / 2.0f, c.max);
        // Sixty frames let a fill that rises by a hundredth per frame cover up to 0.6, enough for
        // displayedRate to settle before it is read.
        stageFrames(60);
        // 7500 would leave six bars beneath the last, yet the stock stops at 5, and 1e38 ends at
        // the same limit. A length of zero or less gives no stock, as does a NaN maximum.
        EXPECT_EQ(gauge(0).stockCount, c.stock) << c.max << " " << c.length;
        if (c.length <= 0.0f) {
            EXPECT_EQ(gauge(0).barIndex, 0) << "one bar holds everything";
            EXPECT_NEAR(gauge(0).displayedRate, 0.5f, 1e-4f);
        }
    }
}

TEST_F(BossGaugeTest, AHealFillsAHundredthPerFrameAndADropIsAHitAtOnce) {
    boss(0, 5, 300.0f, kBar);
    stageFrames(40);
    EXPECT_FLOAT_EQ(gauge(0).displayedRate, 0.3f);
    boss(0, 5, 800.0f, kBar);
    stageFrames(25);
    // 25 frames at a hundredth each lift 0.3 to 0.55; the sum of small steps gathers rounding,
    // hence the tolerance here and the exact comparison after a drop.
    EXPECT_NEAR(gauge(0).displayedRate, 0.55f, 1e-4f);
    EXPECT_TRUE(jointVisible(60, "boss_hp_eff"));
    stageFrames(25);
    EXPECT_NEAR(gauge(0).displayedRate, 0.8f, 1e-4f) << "50 frames for the half";
    EXPECT_FALSE(widget(60).IsCurrentAnim("hit"));

    boss(0, 5, 300.0f, kBar);
    stageFrames();
    EXPECT_FLOAT_EQ(gauge(0).displayedRate, 0.3f);
    // The drop from 0.8 to 0.3 skips the gradual fill, sets the hit mark and plays "hit" on both
    // the bar and its icon.
    EXPECT_TRUE(gauge(0).hit);
    EXPECT_TRUE(widget(60).IsCurrentAnim("hit"));
    EXPECT_TRUE(widget(58).IsCurrentAnim("hit"));
}

TEST_F(BossGaugeTest, ARateOfNothingHidesTheGaugeThroughOutWhileItsDamageStillShows) {
    boss(0, 5, 500.0f, kBar);
    stageFrames(10);
    ASSERT_TRUE(widget(56).isRendered());
    // BossCurHp0 stays at 500 and the rate alone goes to zero, which shows that the gauge leaves
    // by the rate even while health is still set.
    game.SetVarFloat("BossHpRate0", 0.0f);
    stageFrames();
    EXPECT_GT(gauge(0).GetDamageGauge().current, 0.0f) << "the trailing bar still waits";
    EXPECT_TRUE(widget(56).IsCurrentAnim("out"));
    stageFrames(4);
    EXPECT_FALSE(widget(56).isRendered());
}

TEST_F(BossGaugeTest, DisplayId30ShowsTheThreeShortGaugesAndTwoBossesShowTheirIcons) {
    for (int n = 0; n < 3; ++n) {
        boss(n, 30, 500.0f, kBar);
    }
    stageFrames(10);
    EXPECT_FALSE(widget(56).isRendered()) << "the single gauges stay out";
    EXPECT_TRUE(widget(74).isRendered());
    for (int icon : {75, 76, 77}) {
        EXPECT_TRUE(widget(icon).isRendered()) << icon;
        // Widgets 75, 76 and 77 take pictures 02, 03 and 04; for 76 that is 76 - 75 + 2 = 3.
        EXPECT_EQ(shown(icon, "boss_icon_icon"), "boss_icon_0" + std::to_string(icon - 75 + 2)) << icon;
    }
    EXPECT_FALSE(jointVisible(78, "boss_hp_hitEff"));
    for (int n = 0; n < 3; ++n) {
        boss(n, -1, 0.0f, 0.0f);
    }
    stageFrames(6);
    EXPECT_FALSE(widget(74).isRendered()) << "the shared frame goes out";

    struct Case {
        std::int32_t first;
        std::int32_t second;
        bool firstIcon;
    };
    for (const Case c : {Case{21, -1, false}, Case{21, 22, true}, Case{5, 22, false}}) {
        boss(0, c.first, 500.0f, kBar);
        boss(1, c.second, c.second >= 0 ? 500.0f : 0.0f, kBar);
        stageFrames(6);
        // Boss 21 alone shows no icon, beside boss 22 it does, and boss 5 shows none even with a
        // second boss present.
        EXPECT_EQ(jointVisible(58, "boss_icon_icon"), c.firstIcon) << c.first << " " << c.second;
        if (c.second >= 0) {
            EXPECT_TRUE(jointVisible(59, "boss_icon_frame")) << c.first << " " << c.second;
        }
    }
    // This reads what the last case left, boss 22 in second place, so a case without a second boss
    // must not come last.
    EXPECT_EQ(shown(59, "boss_icon_icon"), "boss_icon_01");
    game.SetFlag("IsRealTimeDemo", 1);
    stageFrames(2);
    EXPECT_FALSE(widget(57).isRendered()) << "a real-time cutscene hides the gauges";
}

} // namespace
