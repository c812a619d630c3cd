#pragma once
// The small menu screens the menu tasks open and wait on. Least form: each keeps the open flag, sub-state
// and state of CMenuScreenState (the player closes a screen by its state becoming -1) and counts its
// openings; the screens' lists, pages and input come with the menu screens. Update thread.

#include "Menu/MenuCtrlBase.h"
#include "Menu/OptionUiCtrl.h"

#include <cstdint>
#include <string>

class CGameCom;

// A screen over the game context that its task opens: opening shows it and starts its state.
template <typename Screen> class CContextScreen : public CMenuScreen<Screen>, public CMenuScreenState {
public:
    explicit CContextScreen(CGameCom* game = nullptr) : CMenuScreen<Screen>(game) {}
    void Open() {
        this->shown = true;
        state = 0;
        ++opens;
    }
};

// The quest screen; opening plays "in" and fills the quest list.
class CQuestUiCtrl : public CContextScreen<CQuestUiCtrl> {
public:
    using CContextScreen::CContextScreen;
};

// The music screen.
class CMusicUiCtrl : public CContextScreen<CMusicUiCtrl> {
public:
    using CContextScreen::CContextScreen;
};

// The ranking screen: its page and detail states become -1 when closed; opening resets its page.
class CRankingUiCtrl : public CMenuScreen<CRankingUiCtrl>, public CMenuScreenState {
public:
    static constexpr std::int32_t kPageSize = 100;
    void Open() {
        shown = true;
        pageState = 0;
        detailState = -1;
        ++opens;
    }
    std::int32_t pageState = -1;
    std::int32_t detailState = -1;
};

// The story-mode screen: story menu (sub-screen 0) and chapter select (1).
class CGameModeUiCtrl : public CMenuScreen<CGameModeUiCtrl> {
public:
    // Story menu decisions.
    enum Decision : std::int32_t { kNone = -1, kNewGame = 0, kContinue = 1, kChapterSelect = 2, kBack = 4 };
    void OpenStoryMenu() {
        shown = true;
        storyDecision = kNone;
        ++storyMenuOpens;
    }
    // The player's choice on the story menu, with what the menu itself does for it: a new game takes the
    // difficulty chosen with it and starts the story over, continue applies the saved chapter selection;
    // both write the story start kind.
    void ChooseStory(CGameCom& game, std::int32_t decision, std::int32_t newGameDifficulty);
    void OpenChapterSelect() {
        shown = true;
        chapterListState = 0;
        chapterDecision = -1;
        ++chapterSelectOpens;
    }

    std::int32_t subScreen = 0;
    std::int32_t storyDecision = kNone;
    // -1 closed; decision 1 chosen, -1 cancelled.
    std::int32_t chapterListState = -1;
    std::int32_t chapterDecision = -1;
    std::int32_t storyMenuOpens = 0;
    std::int32_t chapterSelectOpens = 0;
};

// The survival and mission screen.
class CSurvivalUiCtrl : public CMenuScreen<CSurvivalUiCtrl> {
public:
    void OpenSurvivalSelect() {
        shown = true;
        listState = 0;
        listDecision = 0;
        ++opens;
    }
    // 0 running, 1 cancelled, 2 chosen (the list's decision 1 once it has closed).
    std::int32_t GetResult() const {
        if (listState != -1) {
            return 0;
        }
        return listDecision == 1 ? 2 : 1;
    }

    std::int32_t subScreen = 0;
    std::int32_t listState = -1;
    std::int32_t listDecision = 0;
    std::int32_t opens = 0;
};

// The equipment screen; fills the preparation panel's texts.
class CEquipUiCtrl : public CMenuScreen<CEquipUiCtrl> {
public:
    // "PREPARATION_TOP_PANEL", "PREPARATION_TOP_HELP", "PREPARATION_TOP_KEYHELP".
    void ShowTopPanel() { ++topPanelFills; }
    std::int32_t topPanelFills = 0;
};
