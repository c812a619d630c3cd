#include "Menu/Result/ResultUiCtrl.h"

#include "Game/GameCom.h"
#include "Ui/CommonUiCtrl.h"

void CResultUiCtrl::ShowResult(const CResultRecord& record, const std::array<ResultPlayerStatus, 2>& statuses,
                               const std::vector<std::string>& messages, bool hasMessages,
                               std::int32_t chapter) {
    shownRecord = record;
    shownStatuses = statuses;
    shownMessages = messages;
    shownHasMessages = hasMessages;
    shownChapter = chapter;
    backgroundPriority = kBackgroundPriority;
    shown = true;
    elementsActive = true;
    state = 4;
    listState = 0;
    decision = -1;
    ++shows;
}

void CResultUiCtrl::ReopenChoice() {
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
        common != nullptr && common->IsInfoWindowShown()) {
        common->CloseInfoWindow();
    }
    state = 4;
    listState = 0;
    decision = -1;
    elementsActive = true;
    backgroundPriority = kBackgroundPriority;
}

bool CResultUiCtrl::StoryContinues(const CGameCom* game, std::int32_t chapter) {
    return game != nullptr && game->gameMode == 1 && game->StoryStartKind() != 2 && chapter < 24;
}
