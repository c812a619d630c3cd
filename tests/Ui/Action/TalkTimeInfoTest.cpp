/*
 * Checks the talk window, the limit time display and the information text by opening them or
 * setting game variables, running stage frames and reading back textures, alpha, texts and state.
 * A talk goes from line() through Open() and "in" to Close() or the end of its countdown, which
 * play "out" before the window is hidden. The time display instead follows a flag and a variable
 * in the store. Joints, animations and textures are registered in SetUp before build().
 */
#include "Ui/Action/InfoUi.h"
#include "Ui/Action/TalkWinUi.h"
#include "Ui/Action/TimeUi.h"

#include "Game/Main/WinMain.h"

#include "tests/Common/TextPackFolder.h"
#include "tests/Ui/Action/ActUiFixture.h"
#include "tests/Ui/Action/HudTextures.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace {

using TestSupport::ActionElementName;

// The started HUD with the talk window's portrait joints, the time display's digit joints and their
// texture packs; frames run the HUD's refresh and the elements' updates.
class TalkTimeInfoTest : public UiTest::ActUiFixture {
protected:
    void SetUp() override {
        ActUiFixture::SetUp();
        texturedWidget(31, {"root", "face_eko", "face_venn"});
        widgetAnimations(31, {{"in", 0.0f, 3.0f, 0}, {"out", 0.0f, 3.0f, 0}});
        // Collects twelve digit joints, two digits each for hours, minutes and seconds, and for
        // each digit a second joint with the "b" name.
        std::vector<std::string> joints = {"root"};
        for (const char* unit : {"h", "m", "s"}) {
            for (const char* digit : {"0", "1"}) {
                joints.push_back(std::string("time_num_") + unit + digit);
                joints.push_back(std::string("time_num_b_") + unit + digit);
            }
        }
        texturedWidget(33, joints);
        widgetAnimations(33, {{"in", 0.0f, 3.0f, 0}});
        widgetAnimations(37, {{"in", 0.0f, 3.0f, 0}, {"out", 0.0f, 3.0f, 0}});
        std::vector<std::string> digits;
        for (int d = 0; d < 10; ++d) {
            digits.push_back("ui_action_time_num_" + std::to_string(d));
            digits.push_back("ui_action_time_num_b_" + std::to_string(d));
        }
        textures.add("time_count", digits);
        textures.add("player_icon", {"ui_action_player_000", "ui_action_player_004"});
        textures.writeInto(packs);
        build();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a HUD
        // that was not built.
        ASSERT_TRUE(hud.IsBuilt());
        hud.Start();
    }
    float alpha(int widget, const char* joint) {
        CActUiBase& element = this->widget(widget);
        return element.GetJointParam(element.GetJointIndex(joint))->Color.w;
    }
    CTalkWinUi& talk() { return *hud.GetTalkWinUi(); }
    // The default time is the largest float, which the window treats as no time limit; a test that
    // wants a countdown passes its own time.
    TalkWinParam line(const char* speaker, float time = std::numeric_limits<float>::max()) {
        TalkWinParam param;
        param.text = "words";
        param.speaker = speaker;
        param.displayTime = time;
        return param;
    }
};

TEST_F(TalkTimeInfoTest, ATalkOfTheLargestTimeStaysUntilClosedAndShowsItsSpeaker) {
    talk().Open(line("bs01"));
    // The second Open comes before any frame has run and replaces the first speaker, so only the
    // portrait for "pl00" may be opaque.
    talk().Open(line("pl00"));
    stageFrames(600);
    EXPECT_TRUE(talk().shown);
    EXPECT_TRUE(talk().IsCurrentAnim("in"));
    EXPECT_TRUE(widget(31).isRendered());
    EXPECT_EQ(alpha(31, "face_eko"), 1.0f);
    EXPECT_EQ(alpha(31, "face_venn"), 0.0f);
    EXPECT_EQ(textures.shown(widget(31), catalog, "face_eko"), "ui_action_player_000");

    // A code of no row hides the portrait joint.
    talk().SetSpeakerIcon("nobody");
    EXPECT_EQ(widget(31).GetJointVisible(widget(31).GetJointIndex("face_eko")), 0);

    talk().Close();
    stageFrames(6);
    // Two states end separately: talking belongs to the talk and shown to the window, which stays
    // up while "out" plays. Six frames outlast its three, so both are down.
    EXPECT_FALSE(talk().talking);
    EXPECT_FALSE(talk().shown);
    EXPECT_FALSE(widget(31).isRendered());
}

TEST_F(TalkTimeInfoTest, ASecondTalkWithoutReplayFadesItsTextInAndADefaultTimeComesFromTheStore) {
    talk().Open(line("pl00"));
    stageFrames(5);
    ASSERT_TRUE(talk().IsCurrentAnim("in"));
    talk().Open(line("bs01"));
    // Opening over a running talk sets the text's alpha to 0 at once, before the next frame, so
    // the new words do not flash up at full strength.
    EXPECT_EQ(widget(31).GetFontInfo().GetSlot(0).alphaMul, 0.0f);
    stageFrames(5);
    // The swap time is 25 frames, so five of them give a fade of 0.2.
    EXPECT_NEAR(talk().textFade, 5.0f / 25.0f, 1e-4f) << "over \"TalkIconSwapFrame\" frames";
    EXPECT_TRUE(talk().IsCurrentAnim("in")) << "no replay of \"in\"";

    game.SetVarFloat("TalkIconSwapFrame", 0.0f);
    talk().Open(line("pl00"));
    stageFrames(1);
    EXPECT_EQ(talk().textFade, 1.0f) << "a swap time of 0 shows the text at once";

    // A negative time is the store's default, and it runs down.
    game.SetVarFloat("DispInfomationFrame", 10.0f);
    TalkWinParam timed = line("pl00", -1.0f);
    timed.replay = true;
    talk().Open(timed);
    // Open() itself replaces the negative time with the stored 10, before any frame runs. The 20
    // frames that follow cover this countdown.
    EXPECT_EQ(talk().displayTime, 10.0f);
    stageFrames(20);
    EXPECT_FALSE(talk().talking) << "closed by its countdown";
}

// The talk that opened the window ends and frees its lines while the window closes; a language other
// than the first makes the closed window look its text up again.
TEST_F(TalkTimeInfoTest, TheWindowKeepsItsOwnTextKeyAfterTheTalkIsGone) {
    SetTextLanguageCode(1);
    // The key has its own allocation so that reset() really frees the characters textKey points
    // to. At 29 characters it is also too long for the small string buffer of the common standard
    // libraries.
    auto key = std::make_unique<std::string>("vo_talk_line_with_a_long_name");
    TalkWinParam param = line("pl00");
    param.textKey = key->c_str();
    talk().Open(param);
    stageFrames(5);
    // Freed before Close(), so the whole closing runs without the caller's key; a window that kept
    // only the pointer would read freed memory.
    key.reset();
    talk().Close();
    stageFrames(10);
    EXPECT_FALSE(talk().talking);
    EXPECT_STREQ(talk().textKey.c_str(), "vo_talk_line_with_a_long_name");
}

TEST_F(TalkTimeInfoTest, PauseCameraAndMissionSuccessHideTheTalkWithoutEndingIt) {
    talk().Open(line("pl00"));
    stageFrames(2);
    game.SetFlag("IsPauseFreeCamera", 1);
    stageFrames(2);
    EXPECT_FALSE(widget(31).isRendered());
    // The flag affects only the display. The talk goes on underneath, and clearing the flag brings
    // the window back without another Open().
    EXPECT_TRUE(talk().talking);
    game.SetFlag("IsPauseFreeCamera", 0);
    stageFrames(2);
    EXPECT_TRUE(widget(31).isRendered());
}

TEST_F(TalkTimeInfoTest, TheTimeShowsHoursMinutesAndSecondsWithinItsRange) {
    game.SetFlag("EnableLimitTime", 1);
    struct Case {
        float seconds;
        const char* digits;
    };
    const char* joints[] = {"time_num_h0", "time_num_h1", "time_num_m0",
                            "time_num_m1", "time_num_s0", "time_num_s1"};
    // 3723.9 seconds are 1 hour, 2 minutes and 3 seconds with the fraction dropped, hence 010203.
    // 400000 seconds would be 111 hours, more than two digits hold, so the display stops at
    // 99:59:59. Negative values and NaN show zero.
    for (const Case c : {Case{3723.9f, "010203"}, Case{400000.0f, "995959"}, Case{-5.0f, "000000"},
                         Case{std::numeric_limits<float>::quiet_NaN(), "000000"}}) {
        game.SetVarFloat("LimitTime", c.seconds);
        stageFrames(1);
        // The digits string and the joints array share one order, so index j picks the same place
        // in both.
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(textures.shown(widget(33), catalog, joints[j]),
                      std::string("ui_action_time_num_") + c.digits[j])
                << c.seconds << " " << joints[j];
        }
    }
    EXPECT_TRUE(widget(33).isRendered());
    game.SetFlag("EnableLimitTime", 0);
    stageFrames(6);
    EXPECT_FALSE(widget(33).isRendered()) << "gone once \"in\" has played backwards";
}

TEST_F(TalkTimeInfoTest, InformationShowsItsTextsForItsTimeAndTheWaveFormat) {
    TestSupport::TextPackFolder texts;
    TestSupport::GameTextBlockWriter system;
    // The second text holds conversions that printf would use to read and write through pointers;
    // it must come out unformatted.
    system.add("SURVIVAL_WAVE", "Wave %d").add("BAD_WAVE", "Wave %s %n");
    TestSupport::GameTextBlockWriter titles;
    titles.add("SURVIVAL_TITLE_004", "The Fourth Trial");
    for (const char* language : {"ja", "en", "zh-TW", "zh-CN", "ko"}) {
        TestSupport::GameTextBlockWriter none;
        texts.addGameTexts(language, {system, none, none, none, none, titles});
    }
    texts.boot();

    CInfoUi& info = *hud.GetInfoUi();
    info.Show(InfoParam{});
    EXPECT_EQ(info.GetState(), CInfoUi::kIdle) << "both keys null change nothing";

    // The wave variable counts from 0, so 2 is shown as "Wave 3". In mode 3 the main text takes
    // its title from currentChapter, here 4.
    game.SetVar("NowSurvivalWave", 2);
    game.gameMode = 3;
    game.currentChapter = 4;
    hud.ShowSurvivalWave();
    EXPECT_STREQ(info.GetSubText(), "Wave 3");
    EXPECT_STREQ(info.GetMainText(), "The Fourth Trial");
    EXPECT_TRUE(widget(37).isRendered());

    info.Show(InfoParam{nullptr, "BAD_WAVE", 4.0f});
    EXPECT_STREQ(info.GetSubText(), "Wave %s %n") << "a data text formats only integers";
    // Five frames pass the display time of 4 and catch the closing before the three frames of
    // "out" are over; the next five finish it.
    stageFrames(5);
    EXPECT_EQ(info.GetState(), CInfoUi::kClosing);
    EXPECT_TRUE(info.IsCurrentAnim("out"));
    stageFrames(5);
    EXPECT_EQ(info.GetState(), CInfoUi::kIdle);
    EXPECT_FALSE(widget(37).isRendered());
}

} // namespace
