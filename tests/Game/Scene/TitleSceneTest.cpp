#include "Game/Scene/TitleScene.h"

#include <gtest/gtest.h>

#include "Game/Scene/LicenseScene.h"
#include "Menu/TitleUiCtrl.h"
#include "Platform/D3D11/D3D11.h"
#include "Pomlib/Audio/MoviePlayer.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/AppAudioEnvironment.h"
#include "tests/support/FontBinaryWriter.h"
#include "tests/support/FontSets.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/SoundFileWriter.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <string>
#include <vector>

namespace {

void pressButton(bool down) {
    Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
    row.pressed = row.held = down ? 0x10u : 0u;
}

// Least form: the logo timing lives in the title controller's least form.
TEST(CTitleUiCtrl, ALogoIsCutToItsFadeOutOnlyWhileFullAndNeverSkipped) {
    CTitleUiCtrl title;
    title.Init();
    EXPECT_EQ(CTitleUiCtrl::GetInstance(), &title);
    EXPECT_EQ(title.mode, CTitleUiCtrl::kNone);
    title.StartLogo(2);
    EXPECT_EQ(title.logoIndex, 2);
    pressButton(true);
    for (int i = 0; i < 30; ++i) {
        title.Update(1.0f); // during the fade-in a button does nothing
    }
    EXPECT_FLOAT_EQ(title.logoTimer, 30.0f);
    pressButton(false);
    for (int i = 0; i < 40; ++i) {
        title.Update(1.0f);
    }
    EXPECT_FLOAT_EQ(title.LogoAlpha(), 1.0f);
    pressButton(true);
    title.Update(1.0f);
    pressButton(false);
    EXPECT_EQ(title.mode, CTitleUiCtrl::kLogos); // cut, not skipped
    EXPECT_LT(title.LogoAlpha(), 1.0f);
    int steps = 1;
    while (title.mode != CTitleUiCtrl::kNone && steps < 1000) {
        title.Update(1.0f);
        ++steps;
    }
    EXPECT_EQ(steps, 60); // the whole fade-out plays
    title.Release();
    EXPECT_EQ(CTitleUiCtrl::GetInstance(), nullptr);
}

class SceneTest : public testing::Test {
protected:
    void SetUp() override {
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
    }
    void TearDown() override { parent.destroyChildren(); }
    void frame() {
        parent.updateTree();
        parent.drawTree();
        parent.reapTree();
    }
    TestSupport::TempDir dir{true};
    TestSupport::RecordingTask parent;
};

TEST_F(SceneTest, TheTitleShowsItsVersionOnlyWhileItRunsAndFadesOutToTheMenu) {
    TestSupport::GraphicsDevice gpu;
    TestSupport::FontSets fonts;
    TestSupport::registerFontShaders();
    ASSERT_TRUE(fonts.add("BasicFont", TestSupport::asciiFont()));
    const auto takeDrawn = [&] {
        std::vector<TestSupport::DrawnText> drawn = TestSupport::fontDraws(gpu.context());
        gpu.context()->clearRecords();
        return drawn;
    };
    auto* scene = new TTitleScene(nullptr, 14);
    parent.appendChild(scene);
    std::vector<std::int32_t> stepsWithText;
    for (int i = 0; i < 20 && scene->GetStep() != 5; ++i) {
        frame();
        if (!takeDrawn().empty() && scene->GetStep() != 5) {
            stepsWithText.push_back(scene->GetStep());
        }
    }
    ASSERT_EQ(scene->GetStep(), 5);
    EXPECT_TRUE(stepsWithText.empty());
    frame();
    const std::vector<TestSupport::DrawnText> drawn = takeDrawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "Ver 1.01");
    EXPECT_EQ(drawn[0].x[0], 1600.0f);
    EXPECT_EQ(drawn[0].y[0], 80.0f);

    pressButton(true);
    frame();
    pressButton(false);
    for (int i = 0; i < 200 && parent.events.empty(); ++i) {
        frame();
        EXPECT_TRUE(takeDrawn().empty()) << "step " << scene->GetStep();
    }
    EXPECT_EQ(parent.events, (std::vector<std::int32_t>{14}));
    EXPECT_EQ(CTitleUiCtrl::GetInstance(), nullptr);
}

TEST_F(SceneTest, TheBootNoticeShowsFourLogosAndTheWarningThenEnds) {
    auto* scene = new TLicenseScene(nullptr, 13);
    parent.appendChild(scene);
    std::vector<std::int32_t> logos;
    std::int32_t logoDraws = 0;
    for (int i = 0; i < 3000 && parent.events.empty(); ++i) {
        frame();
        if (!parent.events.empty()) {
            break; // the finished scene is gone
        }
        CTitleUiCtrl& title = scene->GetTitleUi();
        logoDraws = title.logoDraws;
        if (title.mode == CTitleUiCtrl::kLogos && (logos.empty() || logos.back() != title.logoIndex)) {
            logos.push_back(title.logoIndex);
        }
    }
    EXPECT_EQ(logos, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_GT(logoDraws, 0);
    EXPECT_EQ(parent.events, (std::vector<std::int32_t>{13}));
}

TEST_F(SceneTest, AButtonOrAClickEndsTheLogoMovieAtOnceAndTheLogosFollow) {
    // Twenty seconds of movie: 1200 frames if nothing cut it.
    TestSupport::writeMovie("GameData/Movie/0126_Logo_Black_FIX_1920x1080.usm", 8, 4, 600, 30.0f);
    TestSupport::AppAudioEnvironment audio;
    CMoviePlayer::SetGameHooks({.movieSoundVolume = [](const char*) { return 1.0f; }});
    struct Case {
        const char* name;
        std::function<void(bool)> press;
    };
    const Case cases[] = {
        {"pad button", pressButton},
        {"left click", [](bool down) { Xellib::WmMouse::getInstance()->state().pressed = down ? 0x1u : 0u; }},
        {"right click",
         [](bool down) { Xellib::WmMouse::getInstance()->state().pressed = down ? 0x2u : 0u; }},
    };
    for (const Case& c : cases) {
        auto* scene = new TLicenseScene(nullptr, 13);
        parent.appendChild(scene);
        CMoviePlayer* movie = SoundManager::GetMoviePlayer();
        ASSERT_NE(movie, nullptr);
        int frames = 0;
        while (scene->GetStep() != 3 && frames < 50) {
            frame();
            ++frames;
        }
        ASSERT_EQ(scene->GetStep(), 3) << c.name;
        for (int i = 0; i < 5; ++i) {
            frame();
        }
        EXPECT_TRUE(movie->IsPlaying()) << c.name;
        c.press(true);
        frame();
        c.press(false);
        frames = 0;
        while (scene->GetTitleUi().mode != CTitleUiCtrl::kLogos && frames < 10) {
            frame();
            ++frames;
        }
        EXPECT_LT(frames, 10) << c.name << ": the logos follow the cut movie";
        EXPECT_FALSE(movie->IsPlaying()) << c.name;
        parent.destroyChildren();
    }
    CMoviePlayer::SetGameHooks({});
}

} // namespace
