#pragma once

#include <array>
#include <cstdint>

class CFileCatalog;
class CGameCom;
class CScriptUi;
class CUiBase;

// A gauge value sliding from current towards target at speed per second, once its wait has run out.
class CGauge {
public:
    virtual ~CGauge() = default;
    // The wait is taken only when the target changes.
    virtual void Set(float current, float target, float wait, float speed);
    virtual void Update(float dt);

    float current = 0.0f;
    float target = 0.0f;
    float speed = 0.0f;
    float wait = 0.0f;
};

// A damage gauge: a loss drops the front bar at once while the trailing bar (current) waits and then
// slides down; a gain fills both at once.
class CDamageGauge : public CGauge {
public:
    void Update(float dt) override;
    // A wait or speed of -1 takes "DamageGaugeAnimeWait" or "DamageGaugeAnimeSpeed" of the HUD's game
    // context when the HUD exists. A value between front and current changes nothing.
    void SetValue(float value, float wait, float speed);

    float front = 0.0f;
};

// Two elements a screen shows one at a time (the black filters behind dialogs). Update thread.
struct UiWindowPair {
    std::array<CScriptUi*, 2> elements{};
    CGameCom* owner = nullptr;

    // Stores them and plays "out" on both.
    void Setup(CScriptUi* first, CScriptUi* second, CGameCom* game);
};
// Shows the chosen element ("loop" when showLooping, else "in") at the priority: which 0 or 1 names it
// unless it is already shown; 2 or more takes the first one not shown. The UI root is sorted again.
void OpenUiWindowPair(UiWindowPair& pair, std::int32_t priority, bool showLooping, std::int32_t which);
// The shown element, second first, plays "out".
void CloseUiWindowPair(UiWindowPair& pair);

// The common dialog and list window: a message with OK (mode 0), a YES/NO question (1), a list of up
// to 64 entries (4) and a list with two tabs of up to 64 items each (5). While open it reads pad 0 and
// the mouse every frame; the opener polls result and mode (-1 once closed). Update thread.
class CCommonWindow {
public:
    static constexpr std::int32_t kListCapacity = 64;
    static constexpr std::int32_t kRowCount = 6;
    static constexpr std::size_t kNameSize = 64;

    // The window's elements, from the common screen.
    struct Elements {
        CScriptUi* window = nullptr;
        CScriptUi* okButton = nullptr;
        std::array<CScriptUi*, 2> yesNo{};
        std::array<CScriptUi*, 4> selects{};
        std::array<CScriptUi*, 12> thumbnails{};
        std::array<CScriptUi*, kRowCount> rows{};
        std::array<CScriptUi*, kRowCount> playMarks{};
        CScriptUi* scrollFrame = nullptr;
        CScriptUi* scrollBar = nullptr;
        CScriptUi* tabStrip = nullptr;
        std::array<CScriptUi*, 2> tabButtons{};
        CScriptUi* filter = nullptr;
    };
    // An item of the tabbed list.
    struct LIST_ITEM {
        std::int32_t index = 0;
        std::int32_t situation = -1; // a BGM situation, -1 none
        std::int32_t list = 0;
        char spare[kNameSize] = {};
        char name[kNameSize] = {};
        std::uint8_t enabled = 0;
    };
    struct LIST_ENTRY {
        std::uint8_t enabled = 0;
        char name[kNameSize] = {};
    };
    using Names = const char (*)[kNameSize];

    CCommonWindow() = default;
    CCommonWindow(const CCommonWindow&) = delete;
    CCommonWindow& operator=(const CCommonWindow&) = delete;

    // Stores the catalogue and the elements and gives each element its hook.
    void Setup(CFileCatalog* catalog, const Elements& elements);
    // The message is bound as given and must stay alive while shown.
    void OpenOk(const char* message, std::uint8_t cancelAllowed = 0);
    // The opener closes the OK dialog itself.
    void CloseOk();
    void OpenYesNo(const char* question, bool yesFirst);
    // Counts above 64 are taken as 64.
    void OpenList(const char* caption, Names names, const std::uint8_t* enabled, std::int32_t count);
    void OpenTabbedList(const char* caption, Names names0, Names names1, const std::uint8_t* enabled0,
                        const std::uint8_t* enabled1, std::int32_t total0, std::int32_t total1,
                        std::uint8_t closeOnDecide);
    void OpenTabbedListFixed(const char* caption, Names names0, Names names1, const std::uint8_t* enabled0,
                             const std::uint8_t* enabled1, std::int32_t total1);
    // Items of both lists, copied whole.
    void OpenBgmList(const LIST_ITEM (*items)[kListCapacity], std::int32_t total0, std::int32_t total1);
    // Re-open a closed list with its content; a position outside the visible rows keeps cursor and top.
    void SetListCursor(std::int32_t position);
    void SetTabbedListCursor(std::int32_t position);
    void Update();

    // Aliases of the menu screens.
    void OpenTabList(const char* caption, Names names0, Names names1, const std::uint8_t* enabled0,
                     const std::uint8_t* enabled1, std::int32_t total0, std::int32_t total1,
                     std::uint8_t closeOnDecide) {
        OpenTabbedList(caption, names0, names1, enabled0, enabled1, total0, total1, closeOnDecide);
    }
    void OpenIllustTabList(const char* caption, Names names0, Names names1, const std::uint8_t* enabled0,
                           const std::uint8_t* enabled1, std::int32_t total1) {
        OpenTabbedListFixed(caption, names0, names1, enabled0, enabled1, total1);
    }
    void SetTabListCursor(std::int32_t position) { SetTabbedListCursor(position); }
    void Close() { CloseOk(); }

    const Elements& GetElements() const { return _elements; }
    const LIST_ENTRY& GetEntry(std::int32_t position) const { return entries.at(std::size_t(position)); }
    // The window's "in" has ended and it is shown.
    bool IsSettled() const;

    std::array<std::uint8_t, 2> yesNoSelected{};
    std::array<std::uint8_t, kRowCount> rowSelected{};
    std::array<std::uint8_t, 2> tabSelected{};
    std::array<std::uint8_t, kRowCount> rowKnown{};
    std::array<std::uint8_t, kRowCount> rowPlaying{};
    std::array<std::array<char, kNameSize>, kRowCount> rowTexts{};
    std::int32_t style = -1;
    std::int32_t mode = -1;
    std::int32_t rows = 0;
    std::int32_t tabCount = 1;
    std::array<std::int32_t, 2> total{};
    std::int32_t tab = 0;
    std::uint8_t cancelAllowed = 0;
    std::uint8_t closeOnDecide = 1;
    std::int32_t cursor = 0;
    std::int32_t top = 0;
    std::int32_t result = 0;
    std::array<std::array<LIST_ITEM, kListCapacity>, 2> items{};
    std::array<LIST_ENTRY, kListCapacity> entries{};

private:
    void openCommon(std::int32_t newMode);
    void hideUnused();
    void hideRowParts();
    void close();
    void decide(std::int32_t answer);
    void cancel();
    void inputOk();
    void inputYesNo();
    // Step 1-3 of both list inputs: true when the cursor moved or paged.
    bool moveInList(bool up, bool down);
    void clampList(std::int32_t before, std::int32_t tabBefore);
    void scrollOrHover();
    void inputList();
    void inputTabbedList();
    void reopenList(std::int32_t position, std::int32_t listMode);
    void refreshSelection();
    void refreshRows();
    void refreshTabbedRows();
    void setHooks();

    Elements _elements;
    CFileCatalog* _catalog = nullptr;
    std::uint8_t _justOpened = 0;
};
