#pragma once
// The booted game over the stage data tree, the player tapping through the notices and the title to the
// menu, with the main menu's and the modes' screens in the data.

#include "Game/Scene/MenuScene.h"
#include "Game/Scene/Survival.h"
#include "Menu/MainMenuUiCtrl.h"
#include "PostEffect/PostEffectHandle.h"
#include "SampleGame/MenuScreenWriters.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "tests/Game/Stage/StageFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace StageTest {

// The booted game, the player tapping through the notices and the title to the menu.
class BootedMenuFixture : public StageTest::StageFixture {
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
        TMenuScene* menu = nullptr;
        EXPECT_TRUE(tapUntil(TestSupport::kPadCancel, [&] {
            menu = StageTest::findChild<TMenuScene>(controller);
            return menu != nullptr && menu->GetState() == 3;
        }));
        return menu;
    }

    // The main menu's screen and the modes' screens in the data; the entries and missions the variables
    // open.
    void withMenuScreens(std::vector<std::string> open) {
        tree.boot.screens.emplace_back("MainMenu", TestSupport::MainMenuScreenWriter());
        tree.boot.screens.emplace_back("GameMode", TestSupport::GameModeScreenWriter());
        const auto more = tree.moreVariables;
        tree.moreVariables = [open, more](TestSupport::ScriptVariablePackWriter& pack) {
            if (more) {
                more(pack);
            }
            for (const std::string& flag : open) {
                pack.region("play_flag").flag(flag, 1);
            }
        };
    }
    // The main menu opened by the boot, its list taking input.
    TMenuScene* openMenuList() {
        TMenuScene* menu = openMenu();
        if (menu != nullptr && !runUntil([&] { return menu->GetMainMenu().menuList.state == 0; }, 200)) {
            ADD_FAILURE() << "the main menu's list never took input";
            return nullptr;
        }
        return menu;
    }
    // The survival mode's select open and taking input.
    bool survivalSelectTakesInput(TMenuScene* menu, TSurvival*& survival) {
        return runUntil(
            [&] {
                survival = StageTest::findChild<TSurvival>(menu);
                if (survival == nullptr || survival->GetModeState() != 5) {
                    return false;
                }
                const CChapterList& list = survival->GetScreen().chapterList;
                return (list.state == CChapterList::kList || list.state == CChapterList::kSurvivalEntry) &&
                       list.listStep == 1 && !CCommonUiCtrl::GetInstance()->IsInfoWindowShown();
            },
            300);
    }
    // Back on the main menu with its list taking input, the mode gone.
    template <typename Mode> bool backOnTheMainMenu(TMenuScene* menu) {
        return runUntil(
            [&] {
                return StageTest::findChild<Mode>(menu) == nullptr && menu->GetState() == 3 &&
                       menu->GetMainMenu().menuList.state == 0;
            },
            300);
    }
    static std::string errorLines(const std::function<void()>& body) {
        Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
        testing::internal::CaptureStdout();
        body();
        return testing::internal::GetCapturedStdout();
    }

    CEvent postEffects;
    std::vector<CPostEffectHandle*> registered;
};

} // namespace StageTest
