#include "Game/Stage/GameClear.h"

#include "Game/Context/GameCom.h"
#include "Game/Stage/GameAction.h"
#include "Game/Stage/StageServices.h"
#include "Menu/Result/ResultScoreList.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/Action/ChapterClearUi.h"

std::int32_t TGameClear::LogoKind(const std::uint32_t* clearLogoWord) {
    if (clearLogoWord == nullptr || *clearLogoWord == 0) {
        return 2;
    }
    switch (*clearLogoWord) {
    case 1:
        return 0;
    case 2:
        return 1;
    default:
        return -1;
    }
}

std::int32_t TGameClear::done() {
    if (parent() != nullptr) {
        parent()->postEvent(_doneEvent);
    }
    return Finished;
}

std::int32_t TGameClear::first() {
    SetAISwitch(false);
    if (IsTwoPartStage(*_game) && _game->GetVar("MissionSuccess") != 0) {
        return done();
    }
    CActUiCtrl* hud = CActUiCtrl::GetInstance();
    if (hud == nullptr) {
        return Running;
    }
    const CResultScoreList* scores = CResultScoreList::GetGlobal();
    const CResultScoreList::SCORE_INFO* entry =
        scores != nullptr ? scores->FindEntry(_game->currentChapter + 1,
                                              _game->gameMode == 1 || _game->gameMode == 5, _game->difficulty)
                          : nullptr;
    const std::uint32_t word = entry != nullptr ? static_cast<std::uint32_t>(entry->clearKind) : 0;
    const std::int32_t kind = LogoKind(entry != nullptr ? &word : nullptr);
    if (kind >= 0 && hud->GetChapterClearUi() != nullptr) {
        hud->GetChapterClearUi()->Start(kind);
    }
    return Running;
}

std::int32_t TGameClear::update() {
    CActUiCtrl* hud = CActUiCtrl::GetInstance();
    if (hud != nullptr && hud->GetChapterClearUi() != nullptr && hud->GetChapterClearUi()->playing != 0) {
        return Running;
    }
    return done();
}
