#pragma once

#include "Menu/ChapterList.h"
#include "Menu/ValueCursor.h"

#include <array>
#include <cstdint>

class CGameCom;
class CMenuCtrlBase;
class CScriptUi;

// The story menu's item cursor, shared by every story menu: New Game, Continue, Chapter select (0..2),
// wrapping; built before the program starts. Update thread.
CValueCursor& StoryItemCursor();

// The first page of story mode: New Game (with a difficulty drop-down and, over a saved story, a
// question before it is reset), Continue (with a confirmation window showing the saved chapter) and
// Chapter select. Its result tells the owner what was chosen; New Game and Continue write their choice
// into the game context before the menu closes. Update thread (the hooks run in the engine's update of
// the elements).
class CStoryMenu {
public:
    enum Item : std::int32_t { kNewGame = 0, kContinue = 1, kChapterSelect = 2 };
    enum Result : std::int32_t { kUndecided = -1, kLeft = 4 };

    CStoryMenu();
    ~CStoryMenu();
    CStoryMenu(const CStoryMenu&) = delete;
    CStoryMenu& operator=(const CStoryMenu&) = delete;

    // Once, from the controller's Setup; a missing element raises "invalid unordered_map<K, T> key".
    void Bind(CGameCom* game, CMenuCtrlBase* controller);
    void Open();
    void Close();
    void Update();
    // The shared item cursor back to the do-nothing callback and no owner.
    void ReleaseCallbacks();
    // The choice of an item as the menu makes it when it leaves: New Game stores the chosen difficulty
    // (which clears the story), Continue selects the saved chapter; the story start kind is the item.
    void FinishChoice(CGameCom& game, std::int32_t item);
    bool IsBound() const { return _root != nullptr; }
    bool IsDifficultySelectable(std::int32_t i) const;

    // -1 undecided, 0 New Game, 1 Continue, 2 Chapter select, 4 left.
    std::int32_t result = kUndecided;
    // -1 closed.
    std::int32_t state = -1;
    CValueCursor dropDownCursor;
    CValueCursor yesNoCursor;
    bool confirmed = false;
    std::array<bool, 3> enabled{};
    std::int32_t chosenDifficulty = 1;
    CChapterInfo continueEntry;
    std::int32_t windowStep = 0;

    CScriptUi* GetItem(std::int32_t i) const { return _items.at(static_cast<std::size_t>(i)); }
    CScriptUi* GetDropDown() const { return _dropDown; }
    CScriptUi* GetDropDownItem(std::int32_t i) const {
        return _dropDownItems.at(static_cast<std::size_t>(i));
    }
    CScriptUi* GetWindow() const { return _window; }

private:
    void HandleMenuInput();
    void HandleDifficultyInput();
    void ShowHelp();
    void ShowDifficultyList(bool open);
    void UpdateItemAnims();
    void UpdateDifficultyAnims();
    void SetContinueTexts();
    void UpdateContinueWindow();
    void HandleContinueInput();
    void selectDifficulty(std::int32_t value);
    void applyItemStyles();
    bool storySaved() const;

    CMenuCtrlBase* _controller = nullptr;
    CGameCom* _game = nullptr;
    CScriptUi* _root = nullptr;
    std::array<CScriptUi*, 3> _items{};
    CScriptUi* _dropDown = nullptr;
    std::array<CScriptUi*, 5> _dropDownItems{};
    CScriptUi* _window = nullptr;
    std::array<CScriptUi*, 2> _buttons{};
    std::array<char, 64> _continueMessage{};
};
