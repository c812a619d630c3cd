#pragma once
// The options screen: sound, controls and camera, display, graphics and languages, and the HUD on four
// pages. Every change is written through at once to where the setting lives (a variable of the game
// context or a key of the settings file); the screen asks before saving, resetting or discarding and
// leads to the key configuration. The options task opens it and updates it until its state reads -1.
// Threads: Update thread (the hooks run in the engine's update of the elements).

#include "Menu/KeyConfigMenu.h"
#include "Menu/MenuCtrlBase.h"

#include <array>
#include <cstdint>

class CFileCatalog;
class CGameCom;
class COptionUiCtrl;
class CScriptUi;

inline constexpr std::int32_t kOptionItems = 40;
inline constexpr std::int32_t kOptionValues = 42;

// An option item: its page, its type (the kind of value and row) and the game-context variable that
// holds it ("" when it lives elsewhere).
struct OptionItem {
    std::int32_t page;
    std::int32_t type;
    char variable[68];
};
extern const std::array<OptionItem, kOptionItems> OptionItemTable;

// The sub-index of the item's "OPTION_ITEM" and "OPTION_HELP" texts.
std::int32_t OptionTextNumber(std::int32_t item);
// The value limited to the range of the item's type; list types and unknown items pass unchanged.
std::int32_t ClampOptionValue(std::int32_t item, std::int32_t value);

// List entry to stored value of the window mode, window size and frame rate items.
extern const std::array<std::int32_t, 3> WindowModeTable;
struct WindowSize {
    std::int32_t width;
    std::int32_t height;
};
extern const std::array<WindowSize, 10> WindowSizeTable;
extern const std::array<std::int32_t, 2> FrameRateTable;
// The graphics presets: screen values of items 16-20 per entry.
extern const std::array<std::array<std::int32_t, 5>, 3> GraphicsPresetTable;

// The page state of the options screen.
class COptionMenu {
public:
    static constexpr std::int32_t kRows = 6;
    enum State : std::int32_t {
        kClosed = -1,
        kSaveQuestion = 4,
        kMessage = 5,
        kResetQuestion = 6,
        kCloseQuestion = 7,
        kKeyConfig = 8,
        kListOpening = 9,
        kList = 10,
        kOpening = 12,
        kClosing = 13
    };

    // Binds the key configuration, the elements and their hooks, the page icons and the arrow texts; a
    // missing element or icon texture raises "invalid unordered_map<K, T> key".
    void Bind(CGameCom* context, CFileCatalog* resources, COptionUiCtrl* owner);
    void Update();

    // Screen value of an item from where it is stored; 0 for items 11, 40, 41 and negative ones.
    std::int32_t ReadItem(std::int32_t item);
    // Screen value to store; -1 every item 0-39. The sound volumes follow.
    void ApplyItem(std::int32_t item);
    // The item's default to store; -1 every item 0-39.
    void ResetItem(std::int32_t item);
    // The display, graphics and language keys into the settings file; false (logged) when the file
    // could not be written, which keeps the old one.
    bool SaveSettingsFile();

    void OpenSaveDialog(std::int32_t back);
    void OpenResetDialog(std::int32_t back);
    void RequestClose(std::int32_t back);
    // "out" on the frame, the menu title and the message panel close; the sound when asked.
    void CloseScreen(bool withSound);

    // The input steps of pages 0-3.
    void UpdateSoundPage() { UpdatePage(0); }
    void UpdateControlPage() { UpdatePage(1); }
    void UpdateSystemPage() { UpdatePage(2); }
    void UpdateDisplayPage() { UpdatePage(3); }
    bool ClickGauge();
    bool DragScrollBar();
    bool HoverRow();
    void ShowHelp();

    void DrawFrame(CScriptUi& element);
    void DrawToggleRow(CScriptUi& element);
    void DrawGaugeRow(CScriptUi& element);
    void DrawChoiceRow(CScriptUi& element);
    void DrawPageIcon(CScriptUi& element);

    std::int32_t CurrentItem() const { return firstItem + cursorRow; }

    COptionUiCtrl* controller = nullptr;
    CGameCom* game = nullptr;
    CFileCatalog* catalog = nullptr;
    std::int32_t state = kClosed;
    std::int32_t savedState = -1;
    std::int32_t cursorRow = 0;
    std::int32_t firstItem = 0;
    std::int32_t page = 0;
    std::int32_t pendingChoice = -1;
    CScriptUi* base = nullptr;
    std::array<CScriptUi*, 4> icons{};
    // Rows of "option_panel_00", "option_panel_01" and "option_panel_02".
    std::array<std::array<CScriptUi*, kRows>, 3> panels{};
    CScriptUi* arrowRight = nullptr;
    CScriptUi* arrowLeft = nullptr;
    std::array<std::int32_t, kOptionValues> values{};
    std::array<std::int32_t, kOptionValues> snapshot{};
    char l1Text[32] = {};
    char r1Text[32] = {};
    CKeyConfigMenu keyConfig;

private:
    void UpdatePage(std::int32_t number);
    void ChangePage(std::int32_t number);
    // Decide on the current item: the key configuration, a list or the save question.
    void Decide(bool clickedOutsideRows);
    void OpenList();
    void AnswerSave(std::int32_t answer);
    void AnswerReset(std::int32_t answer);
    void Back();
    void RefreshArrowTexts();
    void ApplyOne(std::int32_t item);
    void ResetOne(std::int32_t item);
    bool IsRowShown(std::int32_t kind, std::int32_t row) const;

    char _listNames[10][64] = {};
    std::uint8_t _listEnabled[10] = {};
};

// The options screen controller ("option"). The main-menu scene and the pause task each own one; the
// options task finds the initialised one through GetInstance.
class COptionUiCtrl : public CMenuScreen<COptionUiCtrl> {
public:
    static constexpr UI_LAYER kPriority = LAYER_OPTION;

    explicit COptionUiCtrl(CGameCom* owner = nullptr) : CMenuScreen(owner) {}

    void Init() override;
    void Release() override;
    // Builds at 799 and binds the pages; a missing element or icon texture raises
    // "invalid unordered_map<K, T> key" and leaves the screen unbuilt.
    void Setup() override;
    void UpdateScreen(float dt) override;
    // The first page; the options task sets screenState 0 first. Nothing on an unbuilt screen.
    void Open();
    // No longer open for the task; hides every element of a built screen.
    void Close();

    COptionMenu menu;
    // -1 closed, 0 open, 1 finished (the page state has reached -1).
    std::int32_t screenState = -1;
    // Set by the options task while it has the screen open.
    bool open = false;
    // The page state under the name the options task reads: -1 once the player has closed the screen.
    std::int32_t& state = menu.state;
};
