#pragma once

#include "Menu/ChapterInfo.h"
#include "Menu/ValueCursor.h"

#include <array>
#include <cstdint>

class CGameCom;
class CMenuCtrlBase;
class CScriptUi;

// The stage select of the story chapter select and of the survival and mission select: a carousel of
// four slots over the open entries, the centre entry's records and thumbnail, a difficulty strip that
// steps one difficulty at a time, and a start window with Yes and No. It lives inside its screen
// controller, is bound once and opened in the story or the survival flavour (the game mode at open);
// a confirmed start writes the chosen stage into the game context. The owner polls state and result.
// Threads: Update thread (the slot hooks run in the engine's update of the elements).
class CChapterList {
public:
    static constexpr std::int32_t kSlotCount = 4;
    static constexpr std::size_t kLabelSize = 64;
    static constexpr std::size_t kButtonTextSize = 32;

    struct SLOT {
        bool shown = false;
        CChapterInfo entry;
    };
    enum State : std::int32_t {
        kClosed = -1,
        kList = 0,
        kWindow = 1,
        kClosing = 2,
        kSurvivalEntry = 3,
        kScrollBack = 4,
        kScrollOn = 5,
        kLeaving = 6
    };

    // The scale of each slot (x and y alike).
    static float SLOT_SCALE(std::int32_t slot);

    CChapterList();
    ~CChapterList();
    CChapterList(const CChapterList&) = delete;
    CChapterList& operator=(const CChapterList&) = delete;

    // Once, from the controller's Setup; a missing element raises "invalid unordered_map<K, T> key".
    void Bind(CGameCom* game, CMenuCtrlBase* controller);
    void OpenChapterSelect();
    void OpenSurvivalSelect();
    void Update();
    void Close();
    void RefreshSlots();
    void ShowRecord();
    void StepDifficultyStrip();
    void SetWindowTexts();

    // The stage id of an open-entry position: a negative position as it is, -1 when nothing is open,
    // the last open id beyond the count.
    std::int32_t GetEntryId(std::int32_t position) const;
    // Survival difficulty j (1..3) by "SurvivalMissionRecord": at least 0, above 50, above 100.
    bool IsSurvivalDifficultyOpen(std::int32_t j) const;
    // The entry the value tags print: "SelectSurvivalID" in the survival flavour, else the selected chapter.
    void SetTagEntry(std::int32_t id);
    bool IsBound() const { return _root != nullptr; }
    bool IsSurvivalFlavour() const { return openMode == 2 || openMode == 3; }

    CValueCursor indexCursor;
    CValueCursor difficultyCursor;
    CValueCursor confirmCursor;
    std::int32_t shownDifficulty = 0;
    std::int32_t entryCount = 0;
    std::array<SLOT, kSlotCount> slots{};
    // 0 while open, 1 start confirmed, -1 left.
    std::int32_t result = 0;
    std::int32_t state = kClosed;
    std::int32_t returnState = kClosed;
    std::int32_t listStep = -1;
    std::int32_t windowStep = 0;
    std::int32_t openMode = 0;
    std::int32_t lastChapterIndex = 0;
    std::int32_t lastMissionIndex = 0;
    std::int32_t savedSelectedChapter = 0;
    std::int32_t survivalDifficulty = 1;
    std::int32_t missionDifficulty = 1;
    std::array<std::array<char, kLabelSize>, 5> difficultyLabels{};
    std::array<std::array<char, kLabelSize>, 5> survivalLabels{};
    std::array<char, kButtonTextSize> l1Text{};
    std::array<char, kButtonTextSize> r1Text{};

    CScriptUi* GetRoot() const { return _root; }
    CScriptUi* GetRecordPanel() const { return _recordPanel; }
    CScriptUi* GetCarousel() const { return _carousel; }
    CScriptUi* GetSlot(std::int32_t k) const { return _slotElements.at(static_cast<std::size_t>(k)); }
    CScriptUi* GetStrip() const { return _strip; }
    CScriptUi* GetWindow() const { return _window; }
    CScriptUi* GetButton(std::int32_t k) const { return _buttons.at(static_cast<std::size_t>(k)); }
    CScriptUi* GetArrow() const { return _arrow; }

private:
    void openCommon(bool survival);
    void fillDifficultyLabels();
    void pushLabels(const std::array<std::array<char, kLabelSize>, 5>& labels, std::int32_t from);
    std::int32_t countOpenEntries() const;
    bool isDifficultyOpen(std::int32_t n) const;
    void rememberCentre();
    void enterSurvivalEntry();
    void leaveSurvivalEntry();
    void closeInfoWindowAfterIn();
    void UpdateList();
    void UpdateSurvivalEntry();
    void runListStep();
    void HandleListInput();
    void UpdateConfirmWindow();
    void HandleConfirmInput();
    void CommitSelection();
    void presentSlots(bool listState);
    void presentButtons();
    bool carouselScrolling() const;
    void hideAll();

    CGameCom* _game = nullptr;
    CMenuCtrlBase* _controller = nullptr;
    CScriptUi* _root = nullptr;
    CScriptUi* _recordPanel = nullptr;
    CScriptUi* _carousel = nullptr;
    std::array<CScriptUi*, kSlotCount> _slotElements{};
    CScriptUi* _strip = nullptr;
    CScriptUi* _window = nullptr;
    std::array<CScriptUi*, 2> _buttons{};
    CScriptUi* _arrow = nullptr;
    std::array<char, 32> _yesText{};
    std::array<char, 32> _noText{};
    std::array<char, 64> _startMessage{};
    std::array<char, 64> _emptyText{};
};
