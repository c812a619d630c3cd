#pragma once
// The menu screens the menu tasks open and wait on: the story-mode and survival screens. Update thread.

#include "Menu/ChapterList.h"
#include "Menu/MenuCtrlBase.h"
#include "Menu/OptionUiCtrl.h"
#include "Menu/StoryMenu.h"

#include <cstdint>
#include <string>

class CGameCom;

// The story-mode screen ("GameMode"): page 0 the story menu, page 1 the story chapter select. The
// controller turns the pages itself: Chapter select opens the chapter select (game mode 5), leaving it
// brings the story menu back (game mode 1). The story mode task reads the page, the menu's result and
// the list's state and result. Update thread.
class CGameModeUiCtrl : public CMenuScreen<CGameModeUiCtrl> {
public:
    static constexpr UI_LAYER kPriority = 899;
    // Story menu decisions.
    enum Decision : std::int32_t { kNone = -1, kNewGame = 0, kContinue = 1, kChapterSelect = 2, kBack = 4 };

    explicit CGameModeUiCtrl(CGameCom* owner = nullptr) : CMenuScreen(owner) {}
    ~CGameModeUiCtrl() override;

    // Empties the screen; page -1.
    void Init() override;
    // Builds at 899 and binds both pages; a missing element raises "invalid unordered_map<K, T> key"
    // and leaves the screen unbuilt.
    void Setup() override;
    void UpdateScreen(float dt) override;

    // The mode task's names of the two pages' openings.
    void OpenStoryMenu() {
        shown = true;
        storyMenu.Open();
    }
    void OpenChapterSelect() {
        shown = true;
        chapterList.OpenChapterSelect();
    }

    // -1 after Init, 0 story menu, 1 chapter select.
    std::int32_t page = -1;
    CStoryMenu storyMenu;
    CChapterList chapterList;

    // The mode task's names.
    std::int32_t& subScreen = page;
    std::int32_t& storyDecision = storyMenu.result;
    std::int32_t& chapterListState = chapterList.state;
    std::int32_t& chapterDecision = chapterList.result;
};

// The survival and mission select ("GameMode"): one chapter list in its survival flavour, the first
// entry the survival run. The survival mode task sets the page 0 when it opens the list. Update thread.
class CSurvivalUiCtrl : public CMenuScreen<CSurvivalUiCtrl> {
public:
    static constexpr UI_LAYER kPriority = 899;

    explicit CSurvivalUiCtrl(CGameCom* owner = nullptr) : CMenuScreen(owner) {}
    ~CSurvivalUiCtrl() override;

    void Init() override;
    // Builds at 899 and binds the list; a missing element raises "invalid unordered_map<K, T> key" and
    // leaves the screen unbuilt.
    void Setup() override;
    void UpdateScreen(float dt) override;
    void OpenSurvivalSelect() {
        shown = true;
        chapterList.OpenSurvivalSelect();
    }
    // 0 still choosing, 1 left (or never opened), 2 start.
    std::int32_t GetResult() const;

    std::int32_t page = -1;
    CChapterList chapterList;

    // The mode task's names.
    std::int32_t& subScreen = page;
    std::int32_t& listState = chapterList.state;
    std::int32_t& listDecision = chapterList.result;
};
