#include "Game/Scene/TitleScene.h"

#include <gtest/gtest.h>

#include "Game/Scene/LicenseScene.h"
#include "Menu/TitleUiCtrl.h"
#include "Xellib/Source/Font/DrawContext.h"
#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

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
    Xellib::Font::addLoadedFontSet("BasicFont", 54.0f);
    auto* scene = new TTitleScene(nullptr, 14);
    parent.appendChild(scene);
    std::vector<std::int32_t> stepsWithText;
    for (int i = 0; i < 20 && scene->GetStep() != 5; ++i) {
        frame();
        if (!Xellib::Font::DrawContext::takeDrawnTexts().empty() && scene->GetStep() != 5) {
            stepsWithText.push_back(scene->GetStep());
        }
    }
    ASSERT_EQ(scene->GetStep(), 5);
    EXPECT_TRUE(stepsWithText.empty());
    frame();
    const std::vector<Xellib::Font::DrawnText> drawn = Xellib::Font::DrawContext::takeDrawnTexts();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "Ver 1.01");
    EXPECT_EQ(drawn[0].param.position[0], 1600.0f);
    EXPECT_EQ(drawn[0].param.position[1], 80.0f);
    EXPECT_EQ(drawn[0].param.color[3], 1.0f);
    EXPECT_EQ(drawn[0].param.color[0], 0.0f);

    pressButton(true);
    frame();
    pressButton(false);
    for (int i = 0; i < 200 && parent.events.empty(); ++i) {
        frame();
        EXPECT_TRUE(Xellib::Font::DrawContext::takeDrawnTexts().empty()) << "step " << scene->GetStep();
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

} // namespace
