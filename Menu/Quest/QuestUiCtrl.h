#pragma once

#include "Menu/Quest/GridCursor.h"
#include "Ui/UiCtrlBase.h"

#include <array>
#include <cstdint>

class CFileCatalog;
class CGameCom;
class CQuestUiCtrl;
class CScriptUi;

// One quest of the quest grid: its title, three tier gauges that fill from the player's records and a
// completion logo. Every tier that fills raises the quest's saved rank ("QuestRank%02d"); the saved rank
// is never lowered. Update thread (the hooks run in the engine's update of the elements).
class CQuestPanel {
public:
    static constexpr std::size_t kTitleSize = 64;
    enum State : std::int32_t { kIdle = 0, kFilling = 4, kFilled = 7, kClosing = 8 };

    // Panel i shows quest i: finds "quest_panel" i, "quest_gauge" 3i..3i + 2 and "quest_completeLogo" i
    // (a missing one raises "invalid unordered_map<K, T> key") and installs their hooks.
    void Setup(std::int32_t panel, CQuestUiCtrl* controller, CGameCom* game, CFileCatalog* catalog);
    // The quest shown (-1 none): its title and saved rank, the gauges empty.
    void SetQuest(std::int32_t quest);
    // The gauges ease towards the target; a filled tier raises the rank.
    void Animate();
    void Update(std::int32_t selectedQuest);
    void Close();

    CScriptUi* GetPanel() const { return _panel; }
    CScriptUi* GetGauge(std::int32_t tier) const { return _gauges.at(std::size_t(tier)); }
    CScriptUi* GetLogo() const { return _logo; }
    const char* GetTitle() const { return _title.data(); }

    std::int32_t state = kIdle;
    std::int32_t panelIndex = 0;
    std::int32_t questIndex = -1;
    std::array<float, 3> fill{};
    bool selected = false;
    float progress = 0.0f;
    float target = 0.0f;
    // Tiers reached, 4 once the completion is shown.
    std::int32_t rank = 1;
    bool visible = false;

private:
    void OnPanelFrame(CScriptUi& panel);
    void OnGaugeFrame(CScriptUi& gauge);
    void OnLogoFrame(CScriptUi& logo);
    void RaiseRank(std::int32_t reached);
    // The gauges and the logo animate while the panel fills or is filled, not while idle or closing.
    bool IsAnimating() const { return state == kFilling || state == kFilled; }

    CQuestUiCtrl* _controller = nullptr;
    CGameCom* _game = nullptr;
    CFileCatalog* _catalog = nullptr;
    std::array<char, kTitleSize> _title{};
    CScriptUi* _panel = nullptr;
    std::array<CScriptUi*, 3> _gauges{};
    CScriptUi* _logo = nullptr;
};

// The quest grid: 5 columns by 3 rows of panels, the selected quest's help in the message panel and its
// description in the common dialog. Update thread.
class CQuestMenu {
public:
    static constexpr std::int32_t kColumns = 5;
    static constexpr std::int32_t kRows = 3;
    static constexpr std::int32_t kQuests = kColumns * kRows;
    enum State : std::int32_t { kClosed = -1, kOpening = 0, kBrowsing = 1, kDescription = 5, kClosing = 6 };

    // Finds "quest_wnd", "allow_R" and "allow_L" (the arrows made inactive) and sets up the panels; a
    // missing element raises "invalid unordered_map<K, T> key".
    void Setup(CQuestUiCtrl* controller, CGameCom* game, CFileCatalog* catalog);
    void Open();
    void Update();
    void Close();
    // The message panel with the selected quest's help and the key help.
    void RefreshHelp();
    std::int32_t GetSelectedQuest() const { return kColumns * grid.row.value + grid.column.value; }

    CScriptUi* GetWindow() const { return _window; }
    CQuestPanel& GetPanel(std::int32_t i) { return panels.at(std::size_t(i)); }

    std::int32_t state = kClosed;
    std::array<CQuestPanel, kQuests> panels;
    CGridCursor grid;

private:
    void UpdateBrowse();
    void FinishOpening();

    CScriptUi* _window = nullptr;
    CScriptUi* _arrowRight = nullptr;
    CScriptUi* _arrowLeft = nullptr;
};

// The quest screen ("Quest"): the grid of the 15 quests. Owned by the menu scene and by the pause task;
// the global pointer names the one initialised last. The quest task sets open and phase before Open,
// updates it until the menu's state reads -1, then hides it. Update thread.
class CQuestUiCtrl : public CMenuCtrlBase {
public:
    static constexpr UI_LAYER kPriority = 799;

    explicit CQuestUiCtrl(CGameCom* owner = nullptr) : CMenuCtrlBase(owner) {}
    ~CQuestUiCtrl() override;

    // Null while no quest screen is initialised.
    static CQuestUiCtrl* GetInstance() { return s_instance; }

    // Empties the screen and makes it the global quest screen; open 0, phase -1, the grid closed.
    void Init() override;
    // Removes the elements; no longer the global quest screen.
    void Release() override;
    // Builds at 799 and sets the grid up, every element hidden; missing data raises its error and leaves
    // the screen unbuilt.
    void Setup() override;
    void UpdateScreen(float dt) override;
    // Opens the grid (nothing on an unbuilt screen).
    void Open();
    // Every element hidden (not their subtrees).
    void HideAll();

    CQuestMenu menu;
    // 1 while the task has the screen open.
    std::int32_t open = 0;
    // -1 not open, 0 open, 1 closed by the player.
    std::int32_t phase = -1;

    // The mode task's names.
    std::int32_t& subState = phase;
    std::int32_t& state = menu.state;

private:
    inline static CQuestUiCtrl* s_instance = nullptr;
};
