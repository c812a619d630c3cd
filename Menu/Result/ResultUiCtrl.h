#pragma once

#include "Menu/MenuCtrlBase.h"
#include "Menu/Result/LevelUpPanel.h"
#include "Menu/Result/ResultData.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CGameCom;

// The result screen. Least form: keeps what it was given to show and the player's choice (decision,
// -1 none; 0 next, 1 change characters, 2 and 3 return to the menu, 4 retry), its list state and its
// elements' active state; the scores' roll-up, the level-up allocation and the input come with the
// result screen. Update thread.
class CResultUiCtrl : public CMenuScreen<CResultUiCtrl> {
public:
    static constexpr std::int32_t kBackgroundPriority = 1099;
    using LEVELUP_INFO = ResultPlayerStatus;
    using CMenuScreen::CMenuScreen;

    void ShowResult(const CResultRecord& record, const std::array<ResultPlayerStatus, 2>& statuses,
                    const std::vector<std::string>& messages, bool hasMessages, std::int32_t chapter);
    // List state -1, elements inactive.
    void Hide() {
        listState = -1;
        elementsActive = false;
    }
    // After a character change: closes the info window when shown, state 4, decision -1, elements active.
    void ReopenChoice();
    // The story goes on after this result: a game context in game mode 1 whose story-end kind is not 2,
    // and a chapter below 24.
    bool CanContinueStory() const { return StoryContinues(GetOwner(), shownChapter); }
    static bool StoryContinues(const CGameCom* game, std::int32_t chapter);
    // The scene's name for the same rule.
    static bool HasNextChapter(const CGameCom& game, std::int32_t chapter) {
        return StoryContinues(&game, chapter);
    }

    std::int32_t decision = -1;
    std::int32_t state = -1;
    std::int32_t listState = -1;
    bool elementsActive = false;
    std::int32_t backgroundPriority = 0;
    CResultRecord shownRecord;
    std::array<ResultPlayerStatus, 2> shownStatuses{};
    std::vector<std::string> shownMessages;
    bool shownHasMessages = false;
    std::int32_t shownChapter = 0;
    std::int32_t shows = 0;
};
