#include "Game/Scene/MenuScene.h"
#include "Game/Scene/Survival.h"
#include "Game/Stage/Tutorial.h"
#include "PostEffect/PostEffectHandle.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/TutorialViewer.h"
#include "tests/Game/Stage/StageFixture.h"

namespace {

using StageTest::findChild;

// The booted game with the scene controller taken from the title to the menu; nothing but the
// program's own tasks runs the common screen.
class BootedMenuTest : public StageTest::StageFixture {
protected:
    TMenuScene* openMenu() {
        boot();
        if (HasFatalFailure()) {
            return nullptr;
        }
        game().eventObject->AddChild(&postEffects);
        postEffects.Bind(CHashWrap("RegisterPostEffect"), [this](void* handle) {
            registered.push_back(static_cast<CPostEffectHandle*>(handle));
            return false;
        });
        TControlScene* controller = loader->GetControlScene();
        for (Xellib::Task* scene = controller->firstChild(); scene != nullptr; scene = scene->nextSibling()) {
            scene->setState(Xellib::Task::Finished);
        }
        controller->postEvent(TControlScene::kTitleEnded);
        TMenuScene* menu = nullptr;
        // The player closes each unlock notice of the first run.
        EXPECT_TRUE(runUntil(
            [&] {
                closeNotice();
                menu = findChild<TMenuScene>(controller);
                return menu != nullptr && menu->GetState() == 3;
            },
            400));
        return menu;
    }

    CEvent postEffects;
    std::vector<CPostEffectHandle*> registered;
};

TEST_F(BootedMenuTest, TheMenuLooksLikeTheCharacterSelectAndItsModesGetPastTheInfoWindow) {
    TMenuScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(registered.empty());
    EXPECT_EQ(registered.front(), &menu->SceneHub().ScenePostEffect());
    EXPECT_STREQ(registered.front()->name.GetString(), "CharacterSelect");
    EXPECT_STREQ(menu->SceneHub().DemoResetPostEffect().name.GetString(), "CharacterSelect");
    // A cutscene's neutral look goes over everything while it plays.
    game().eventObject->Send(CHashWrap("RegisterDemoResetPost"), nullptr);
    EXPECT_EQ(registered.back(), &menu->SceneHub().DemoResetPostEffect());
    EXPECT_EQ(registered.back()->priority, 3u);

    // Survival: the menu opens the info window and the mode waits until it has settled.
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    ASSERT_NE(common, nullptr);
    CTutorialViewer* viewer = CTutorialViewer::GetCommon();
    menu->GetMainMenu().selection = 2;
    menu->GetMainMenu().listState = -1;
    TSurvival* survival = nullptr;
    ASSERT_TRUE(runUntil(
        [&] {
            survival = findChild<TSurvival>(menu);
            return survival != nullptr && survival->GetScreen().listState == 0;
        },
        100))
        << "the info window never settled";
    EXPECT_EQ(common->wipe.variant, 1);
    EXPECT_TRUE(common->wipe.element->IsCurrentAnim("loop1") || common->wipe.state == 3) << "covered";

    // The first time the survival tutorial comes up and holds the mode until it is closed.
    ASSERT_TRUE(runUntil([&] { return viewer->state != -1; }, 20));
    EXPECT_NE(findChild<TTutorial>(survival), nullptr);
    EXPECT_EQ(viewer->GetEntry().number, TSurvival::kTutorial);
    EXPECT_EQ(common->wipe.state, 3) << "uncovering for the tutorial";
    EXPECT_TRUE(runUntil([&] { return !common->IsInfoWindowShown(); }, 20)) << "uncovered for the tutorial";
    frames(5);
    EXPECT_EQ(survival->GetModeState(), 4);
    ASSERT_TRUE(runUntil([&] { return viewer->state == 1; }, 40));
    press(TestSupport::kPadDecide);
    ASSERT_TRUE(runUntil([&] { return survival->GetModeState() == 5; }, 40));

    // Cancelled: back on the main menu.
    survival->GetScreen().listState = -1;
    survival->GetScreen().listDecision = -1;
    ASSERT_TRUE(
        runUntil([&] { return findChild<TSurvival>(menu) == nullptr && menu->GetState() == 3; }, 100));
}

} // namespace
