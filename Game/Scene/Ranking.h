#pragma once
// The ranking task: loads and shows the ranking screen until the player has left its chapter list.
// first -> 1 load -> 2 build -> 3 wait -> 4 open -> 5 running -> 6 -> 7 report. Update thread.

#include "Game/Scene/MenuModeTask.h"
#include "Menu/Ranking/RankingUiCtrl.h"
#include "Xellib/Source/Resource/FileCatalog.h"

class TRanking : public CMenuModeTask {
public:
    using CMenuModeTask::CMenuModeTask;
    ~TRanking() override;

    std::int32_t first() override;
    std::int32_t update() override;

    CRankingUiCtrl& GetRankingUi() { return _ranking; }

protected:
    std::int32_t Step(std::int32_t number) override;

private:
    CFileCatalog _catalog;
    CRankingUiCtrl _ranking{Game()};
};
