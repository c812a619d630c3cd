/*
 * Checks the player's side of the HUD: HP digits, bouga cracks, the gauge frame, item stocks and
 * the partner's gauge. Tests write rates, flags and character numbers into the game state, let the
 * HUD refresh and compare animations or the name of the texture on a joint. Several tests call
 * Refresh alone, because the choices they check need no element update. Cases run one after
 * another on the same HUD, so the order of their values is part of what is tested.
 */
#include "Ui/Action/PlayerGaugeSet.h"

#include "Ui/Action/WeaponUi.h"
#include "tests/Ui/Action/ActUiFixture.h"
#include "tests/Ui/Action/HudTextures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace {

using TestSupport::ActionElementName;

// The pattern has to take exactly one int; numbered("crack_%02d", 5) gives crack_00 to crack_04.
// snprintf would cut a name longer than 47 characters.
std::vector<std::string> numbered(const char* pattern, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, pattern, i);
        names.push_back(name);
    }
    return names;
}

// The HUD with textured models for the main set's HP gauge (5), the partner's (6) and the main bouga
// gauge (27), the texture packs the gauges take from, and player 1 as Eko with a partner slot empty.
class PlayerGaugeTest : public UiTest::ActUiFixture {
protected:
    void SetUp() override {
        ActUiFixture::SetUp();
        const std::vector<std::string> hp = {"root",   "num_00",     "num_01",      "num_02",     "num_03",
                                             "num_04", "hp_gauge_d", "hp_gauge_lr", "gauge_frame"};
        for (int widget : {5, 6}) {
            texturedWidget(widget, hp);
        }
        texturedWidget(27, {"root", "crack_00", "crack_eff_00"});
        std::vector<std::string> digits;
        for (const char* pattern : {"num_hp_%d", "num_hp_red_%d", "num_hp_max_%d"}) {
            for (const std::string& name : numbered(pattern, 10)) {
                digits.push_back(name);
            }
        }
        textures.add("hpgauge_num", digits);
        textures.add("bouga_crack", numbered("crack_%02d", 5));
        // A second add under the same pack name extends that pack, so the cracks and their effects
        // end up together.
        textures.add("bouga_crack", numbered("crack_eff_%02d", 5));
        textures.add("player_icon", numbered("ui_action_player_%03d", 3));
        textures.add("pausemenu_icon", {"itemIcon_01", "itemIcon_02", "itemIcon_03"});
        textures.add("hpgauge_base",
                     {"ui_action_gauge_frame_01", "ui_action_gauge_frame_02", "ui_action_gauge_frame_03"});
        game.player1.characterIndex = 0;
        game.player2.characterIndex = -1;
    }
    void start() {
        textures.writeInto(packs);
        build();
        ASSERT_TRUE(hud.IsBuilt());
        hud.Start();
    }
};

TEST_F(PlayerGaugeTest, HpDigitsShowTheRoundedUpHpFromTheLeadingDigitInTheRatesColour) {
    start();
    struct Case {
        float hp;
        float rate;
        std::vector<std::string> digits; // "" for a hidden joint
    };
    // The digits run from the leading one, at num_00. 1234.2 rounds up to 1235; 123456 has six
    // digits and keeps its first five, whereas 1e30 ends as five nines. Negative HP and NaN give a
    // single 0. The rate picks the set: red at 0.2, the max set at 1, the plain one at 0.5.
    const Case cases[] = {
        {1234.2f, 0.5f, {"num_hp_1", "num_hp_2", "num_hp_3", "num_hp_5", ""}},
        {1234.2f, 0.2f, {"num_hp_red_1", "num_hp_red_2", "num_hp_red_3", "num_hp_red_5", ""}},
        {80.0f, 1.0f, {"num_hp_max_8", "num_hp_max_0", "", "", ""}},
        {123456.0f, 0.5f, {"num_hp_1", "num_hp_2", "num_hp_3", "num_hp_4", "num_hp_5"}},
        {-3.0f, 0.1f, {"num_hp_red_0", "", "", "", ""}},
        {std::numeric_limits<float>::quiet_NaN(), 0.5f, {"num_hp_0", "", "", "", ""}},
        {1e30f, 0.5f, {"num_hp_9", "num_hp_9", "num_hp_9", "num_hp_9", "num_hp_9"}},
    };
    const char* joints[] = {"num_00", "num_01", "num_02", "num_03", "num_04"};
    for (const Case& c : cases) {
        game.SetVarFloat("Player1CurHp", c.hp);
        game.SetVarFloat("Player1HpRate", c.rate);
        stageFrames();
        for (int j = 0; j < 5; ++j) {
            const bool visible = !c.digits[std::size_t(j)].empty();
            // 80 follows a four-digit number on the same widget, so the joints that are no longer
            // needed have to be hidden again.
            EXPECT_EQ(jointVisible(5, joints[j]), visible) << c.hp << " " << joints[j];
            if (visible) {
                EXPECT_EQ(shown(5, joints[j]), c.digits[std::size_t(j)]) << c.hp << " " << joints[j];
            }
        }
    }
}

// Hits land in the collision pass, after the elements' updates: the draw after that frame's sync shows the
// HP the hit left, in the colour of the rate it left.
TEST_F(PlayerGaugeTest, HpLoweredAfterTheElementsUpdateIsDrawnAfterThatFramesSync) {
    start();
    game.SetVarFloat("Player1CurHp", 80.0f);
    game.SetVarFloat("Player1HpRate", 1.0f);
    stageFrames(2);
    // The stage frame is run by hand so that the hit falls between update and sync. 80 at full
    // rate and 15 at 0.15 use different sets of digits, so a leftover picture cannot be mistaken
    // for a new one.
    hud.Refresh();
    manager->update(1.0f);
    game.SetVarFloat("Player1CurHp", 15.0f);
    game.SetVarFloat("Player1HpRate", 0.15f);
    manager->sync();
    XelEngine::SyncVariableManager::getInstance()->sync();

    const std::set<ID3D11ShaderResourceView*> drawn = drawnViews();
    ASSERT_NE(packView("hpgauge_num", "num_hp_red_1"), nullptr);
    EXPECT_EQ(drawn.count(packView("hpgauge_num", "num_hp_red_1")), 1u) << "the tens of 15";
    EXPECT_EQ(drawn.count(packView("hpgauge_num", "num_hp_red_5")), 1u) << "the ones of 15";
    EXPECT_EQ(drawn.count(packView("hpgauge_num", "num_hp_max_8")), 0u) << "the HP the update saw";
    EXPECT_EQ(drawn.count(packView("hpgauge_num", "num_hp_max_0")), 0u) << "the HP the update saw";
}

TEST_F(PlayerGaugeTest, BougaLevelsFollowTheRateAndPickTheCracks) {
    start();
    struct Case {
        float rate;
        std::int32_t level;
    };
    for (const Case c : {Case{0.1f, 0}, Case{0.2f, 1}, Case{0.79f, 3}, Case{1.0f, 4}, Case{0.0f, -1}}) {
        game.SetVarFloat("Player1BougaRate", c.rate);
        hud.Refresh();
        // The levels fit the rate times five, cut to a whole number: 0.79 gives 3.95 and so 3. A
        // full rate would give 5 and is held at 4, and a rate of 0 gives -1 instead of 0.
        EXPECT_EQ(hud.GetPlayerGaugeSet(0).GetBougaLevel(), c.level) << c.rate;
        if (c.level >= 0) {
            char crack[16];
            std::snprintf(crack, sizeof crack, "crack_%02d", c.level);
            EXPECT_EQ(shown(27, "crack_00"), crack) << c.rate;
        }
    }
    // Level -1 puts no crack on: the last one stays.
    EXPECT_EQ(shown(27, "crack_00"), "crack_04");

    // The animation follows the flags before the level.
    game.SetFlag("Player1Bousou", 1);
    // The level goes from -1 to 2, so it rises, and "countUp" plays although Player1Bousou is set.
    game.SetVarFloat("Player1BougaRate", 0.5f);
    hud.Refresh();
    EXPECT_TRUE(widget(27).IsCurrentAnim("countUp")) << "the level rose";
    hud.Refresh();
    EXPECT_TRUE(widget(27).IsCurrentAnim("countUp")) << "kept while the level stays";
    game.SetFlag("Player1Bouga", 1);
    hud.Refresh();
    // Player1Bouga overrides the running "countUp" without a change of level.
    EXPECT_TRUE(widget(27).IsCurrentAnim("break"));
}

TEST_F(PlayerGaugeTest, TheGaugeFrameShowsTheHighestOpenEcstasyStock) {
    start();
    struct Case {
        std::uint8_t exc1, exc2, exc3;
        const char* frame; // empty: the model's own picture
    };
    for (const Case c : {Case{0, 0, 0, ""}, Case{1, 0, 0, "ui_action_gauge_frame_01"},
                         Case{1, 1, 0, "ui_action_gauge_frame_02"}, Case{1, 1, 1, "ui_action_gauge_frame_03"},
                         Case{0, 0, 1, "ui_action_gauge_frame_03"}, Case{0, 1, 0, "ui_action_gauge_frame_02"},
                         Case{0, 0, 0, "ui_action_gauge_frame_02"}}) {
        game.SetFlag("EnablePlayer1EXC1", c.exc1);
        game.SetFlag("EnablePlayer1EXC2", c.exc2);
        game.SetFlag("EnablePlayer1EXC3", c.exc3);
        hud.Refresh();
        // The order of the cases counts: shown() finds names in the packs alone, so the model's
        // own texture reads as empty in the first, and the last expects the frame of the one
        // before it. A higher stock wins even if the lower ones are closed.
        EXPECT_EQ(shown(5, "gauge_frame"), c.frame)
            << int(c.exc1) << int(c.exc2) << int(c.exc3) << " (none keeps the last frame)";
    }
}

TEST_F(PlayerGaugeTest, ItemStocksStepThroughTheirThirds) {
    start();
    struct Case {
        float rate;
        const char* animation;
    };
    for (const Case c : {Case{0.9f, "in"}, Case{2.0f / 3.0f, "0to1"}, Case{0.34f, "0to1"},
                         Case{1.0f / 3.0f, "1to2"}, Case{0.0f, "out"}}) {
        game.SetVarFloat("Player1ItemRate2", c.rate);
        hud.Refresh();
        // The edges belong to the lower step: exactly two thirds is already "0to1" and exactly one
        // third "1to2". 0.34 is still above a third and keeps "0to1".
        EXPECT_TRUE(widget(10).IsCurrentAnim(c.animation)) << c.rate;
    }
}

TEST_F(PlayerGaugeTest, ThePartnerShowsOnlyForAnotherCharacterInSlotTwo) {
    start();
    struct Case {
        std::int32_t partner;
        bool shown;
    };
    for (const Case c : {Case{-1, false}, Case{0, false}, Case{1, true}}) {
        // Character 0 in slot two is the same as player 1's, so the partner stays hidden just as
        // for an empty slot.
        game.player2.characterIndex = c.partner;
        hud.Refresh();
        hud.Refresh();
        EXPECT_EQ(widget(6).isRendered(), c.shown) << c.partner;
        EXPECT_TRUE(widget(5).isRendered());
    }
    // A new character in the slot plays the swap on the frame and hides the EXC gauges for that frame.
    game.SetFlag("EnablePlayer1EXC1", 1);
    game.SetVarFloat("Player1CurEXCpRate1", 0.5f);
    hud.Refresh();
    EXPECT_TRUE(widget(21).isRendered());
    // Character 2 replaces 0 in slot one while the partner stays 1, so the swap is seen with two
    // different characters present.
    game.player1.characterIndex = 2;
    hud.Refresh();
    EXPECT_TRUE(widget(1).IsCurrentAnim("change01"));
}

} // namespace
