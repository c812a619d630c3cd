#include "Game/Scene/ControlScene.h"

#include "Game/Context/GameCom.h"
#include "Game/Movie/PlayMovie.h"
#include "Game/Scene/GameScene.h"
#include "Game/Scene/LicenseScene.h"
#include "Game/Scene/MenuScene.h"
#include "Game/Scene/ResultScene.h"
#include "Game/Scene/TitleScene.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/NetworkSub.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr std::int32_t kFinalChapter = 24;
constexpr std::int32_t kStartedFromList = 2;

// The one line a headless run shows of each scene.
void printScene(const char* scene, const char* detail = "") {
    std::printf("Scene: %s%s%s.\n", scene, *detail != '\0' ? " " : "", detail);
    std::fflush(stdout);
}

} // namespace

std::int32_t TControlScene::first() {
    createScene(kLicense);
    return Idle;
}

const char* TControlScene::StaffRollMovie(std::int32_t voiceLanguage, std::int32_t textLanguage) {
    switch (voiceLanguage) {
    case 0:
        return "StaffRoll";
    case 2:
        return textLanguage == 3 ? "CH_StaffRoll" : "TW_StaffRoll";
    case 3:
        return "KO_StaffRoll";
    default:
        return "EN_StaffRoll";
    }
}

TControlScene::Scene TControlScene::NextScene(std::int32_t event) const {
    switch (event) {
    case kStageEnded: {
        const std::int32_t mode = _game->gameMode;
        if (mode == 1 || mode == 2 || mode == 5) {
            if (!_game->HasVariable("MissionSuccess") || _game->GetVar("MissionSuccess") == 0) {
                return kMenu;
            }
            return _game->currentChapter >= kFinalChapter && _game->StoryStartKind() != kStartedFromList
                       ? kStaffRoll
                       : kResult;
        }
        return mode == 3 ? kResult : kMenu;
    }
    case kMenuEnded:
        return kStage;
    case kResultEnded: {
        const std::int32_t choice = _game->ResultReturnChoice();
        // A choice the result screen never writes goes back to the menu rather than ending the game.
        return choice == 0 || choice == 4 ? kStage : kMenu;
    }
    case kLicenseEnded:
        return kTitle;
    case kTitleEnded:
        return kMenu;
    case kStaffRollEnded:
        return kResult;
    case kQuitEvent:
        return kNoScene;
    case kSceneTakenOut:
        return _afterTakeOut;
    default:
        // Nothing else posts to the controller; an unknown event must not reboot the game.
        return kMenu;
    }
}

void TControlScene::childTakenOut(Xellib::Task&) {
    Scene back = _pastTitle ? kMenu : kTitle;
    if (back == _current) {
        back = back == kMenu ? kTitle : kMenu;
    }
    _afterTakeOut = back;
    Xellib::DebugLog::getInstance().printError(
        tsd::string((std::string("scene controller: the scene was taken out; back to the ") +
                     (back == kMenu ? "menu" : "title"))
                        .c_str()));
    postEvent(kSceneTakenOut);
}

std::int32_t TControlScene::event(std::int32_t argument) {
    if (argument == kTitleEnded) {
        _pastTitle = true;
    }
    const Scene next = NextScene(argument);
    if (next == kNoScene) {
        if (parent() != nullptr) {
            parent()->postEvent(0);
        }
        return Finished;
    }
    if (argument == kStaffRollEnded) {
        unlockStoryAchievements();
    }
    createScene(next);
    return Idle;
}

void TControlScene::unlockStoryAchievements() const {
    NetworkSub::UnlockAchievement("ClearAllStory");
    switch (_game->difficulty) {
    case 2:
        NetworkSub::UnlockAchievement("ClearHard");
        break;
    case 3:
        NetworkSub::UnlockAchievement("ClearViolent");
        break;
    case 4:
        NetworkSub::UnlockAchievement("ClearBerserk");
        break;
    default:
        break;
    }
}

void TControlScene::createScene(Scene scene) {
    _current = scene;
    CTask* task = nullptr;
    switch (scene) {
    case kLicense:
        printScene("notices");
        task = new TLicenseScene(_game, kLicenseEnded);
        break;
    case kTitle:
        printScene("title");
        task = new TTitleScene(_game, kTitleEnded);
        break;
    case kMenu:
        printScene("menu");
        task = new TMenuScene(_game, kMenuEnded);
        break;
    case kStage:
        printScene("stage", _game->GetFlowScriptName().GetString());
        task = new TGameScene(_game, kStageEnded);
        break;
    case kResult:
        printScene("result");
        task = new TResultScene(_game, kResultEnded);
        break;
    case kStaffRoll:
        try {
            task = new TStaffRoll(StaffRollMovie(_game->voiceLanguageIndex, CGameCom::GetTextLanguageIndex()),
                                  _game, kStaffRollEnded);
            printScene("staff roll");
        } catch (const std::out_of_range& error) {
            // Without its movie record the staff roll is left out; the result follows as after it.
            Xellib::DebugLog::getInstance().printError(
                tsd::string((std::string("staff roll left out: ") + error.what()).c_str()));
            unlockStoryAchievements();
            createScene(kResult);
            return;
        }
        break;
    case kNoScene:
        return;
    }
    appendChild(task);
}
