#include "Menu/Quest/QuestUiCtrl.h"

#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MenuCommon.h"
#include "Menu/MenuPieces.h"
#include "Menu/Quest/Quest.h"
#include "Ui/CommonWindow.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiRoot.h"
#include "Ui/UiWidget.h"
#include "Xellib/Source/Input/Pad.h"

#include <algorithm>
#include <exception>

namespace {

constexpr std::int32_t kTextCategory = 8;
constexpr std::int32_t kFirstCellArea = 121;
constexpr std::int32_t kLastCellArea = 135;
constexpr std::int32_t kMenuTitle = 7;
constexpr std::int32_t kMenuTitlePriority = 300;
constexpr float kTextScale = 0.9f;
// An empty gauge ends this far left of a full one.
constexpr float kGaugeLength = 76.0f;

const char* questText(const char* name, std::int32_t subIndex) {
    return MenuText(name, subIndex, kTextCategory);
}

// The saved rank of a quest; a damaged save's value outside 0..4 shows as the nearest rank.
std::int32_t savedRank(const CGameCom& game, std::int32_t quest) {
    return std::clamp(game.GetVar(FormatVariableName("QuestRank%02d", quest).text), 0, 4);
}

} // namespace

void CQuestPanel::Setup(std::int32_t panel, CQuestUiCtrl* controller, CGameCom* game, CFileCatalog* catalog) {
    _controller = controller;
    _game = game;
    _catalog = catalog;
    panelIndex = panel;
    questIndex = panel;
    _panel = controller->GetElement("quest_panel", panel);
    _logo = controller->GetElement("quest_completeLogo", panel);
    for (std::int32_t tier = 0; tier < 3; ++tier) {
        _gauges[std::size_t(tier)] = controller->GetElement("quest_gauge", 3 * panel + tier);
    }
    SetQuest(panel);
    _panel->SetHook(0, ElementHook([this](CScriptUi& element) { OnPanelFrame(element); }));
    for (CScriptUi* gauge : _gauges) {
        gauge->SetHook(0, ElementHook([this](CScriptUi& element) { OnGaugeFrame(element); }));
    }
    _logo->SetHook(0, ElementHook([this](CScriptUi& element) { OnLogoFrame(element); }));
    _panel->setRender(false, true);
    SetSlotScale(*_panel, 0, kTextScale);
}

void CQuestPanel::SetQuest(std::int32_t quest) {
    questIndex = quest;
    fill = {};
    visible = quest >= 0;
    if (quest < 0) {
        return;
    }
    UiWidget::CopyText(_title.data(), kTitleSize, questText("QUEST_TITLE", quest));
    _panel->SetSlotString(_title.data(), 0);
    rank = savedRank(*_game, quest);
    if (rank < 4) {
        PlayAnimUnlessCurrent(_logo, "offLoop");
        for (CScriptUi* gauge : _gauges) {
            PlayAnimUnlessCurrent(gauge, "offLoop");
        }
    }
}

void CQuestPanel::RaiseRank(std::int32_t reached) {
    rank = reached;
    RaiseQuestRank(*_game, questIndex, reached);
}

void CQuestPanel::Animate() {
    if (questIndex < 0) {
        return;
    }
    if (rank == 4) {
        fill = {1.0f, 1.0f, 1.0f};
    } else {
        progress = std::min(target, progress + 0.1f * (target - progress) + 0.01f);
        for (std::int32_t tier = 0; tier < 3; ++tier) {
            fill[std::size_t(tier)] = std::clamp(progress - static_cast<float>(tier), 0.0f, 1.0f);
            if (fill[std::size_t(tier)] >= 1.0f && tier >= rank) {
                RaiseRank(tier + 1);
            }
        }
    }
    if (UiWidget::IsCurrent(_logo, "onloop")) {
        RaiseRank(4);
    }
}

void CQuestPanel::Update(std::int32_t selectedQuest) {
    selected = questIndex == selectedQuest;
    if (visible) {
        _panel->setRender(true, true);
    }
    switch (state) {
    case kFilling:
        Animate();
        if (progress >= target) {
            state = kFilled;
        }
        break;
    case kFilled:
        Animate();
        break;
    case kClosing:
        // Its hook resets the panel once "feedOut" has ended.
        if (!UiWidget::IsCurrent(_panel, "feedOut") || _panel->IsEndAnim()) {
            state = kIdle;
        }
        break;
    default:
        break;
    }
    SetSlotScale(*_panel, 0, kTextScale);
}

void CQuestPanel::Close() {
    state = kClosing;
    _panel->PlayAnim("feedOut");
    if (UiWidget::IsCurrent(_logo, "get") || UiWidget::IsCurrent(_logo, "onloop")) {
        _logo->PlayAnim("slideOut");
    }
    for (CScriptUi* gauge : _gauges) {
        if (UiWidget::IsCurrent(gauge, "get") || UiWidget::IsCurrent(gauge, "onLoop")) {
            gauge->PlayAnim("slideOut");
        }
    }
}

void CQuestPanel::OnPanelFrame(CScriptUi& panel) {
    SetSlotStyle(panel, 0, progress >= 3.0f || rank == 4 ? "QuestComplete" : "QuestDefault");
    if (state == kIdle) {
        return;
    }
    for (const char* feed : {"feedOut", "feedIn"}) {
        if (panel.IsCurrentAnim(feed)) {
            if (panel.IsEndAnim()) {
                panel.ResetDisplay();
                break;
            }
            return;
        }
    }
    if (selected) {
        if (!panel.IsCurrentAnim("on") && !panel.IsCurrentAnim("onLoop")) {
            panel.PlayAnim("on");
        }
    } else {
        PlayAnimUnlessCurrent(&panel, "offLoop");
    }
}

void CQuestPanel::OnGaugeFrame(CScriptUi& gauge) {
    const std::int32_t tier = gauge.GetIndex() % 3;
    const float filled = fill[std::size_t(std::clamp(tier, 0, 2))];
    const bool sliding = gauge.IsCurrentAnim("slideOut");
    gauge.SetJointVisible("quest_gauge_eff", sliding ? 0 : 1);
    gauge.SetJointVisible("quest_gauge_blue", sliding ? 0 : 1);
    gauge.OffsetJoint("j_quest_gauge_end", kGaugeLength * filled - kGaugeLength, 0.0f, 0.0f);
    if (!IsAnimating()) {
        return;
    }
    const bool rising = gauge.IsCurrentAnim("up") || gauge.IsCurrentAnim("onLoop");
    if (rank == 4) {
        if (!rising) {
            gauge.PlayAnim("onLoop");
        }
    } else if (filled >= 1.0f) {
        if (!rising) {
            gauge.PlayAnim("up");
        }
    } else {
        PlayAnimUnlessCurrent(&gauge, "offLoop");
    }
}

void CQuestPanel::OnLogoFrame(CScriptUi& logo) {
    if (!IsAnimating()) {
        return;
    }
    if (rank == 4) {
        PlayAnimUnlessCurrent(&logo, "onloop");
    } else if (rank == 3 && progress >= 1.0f && !logo.IsCurrentAnim("get") && !logo.IsCurrentAnim("onloop")) {
        logo.PlayAnim("get");
    }
}

void CQuestMenu::Setup(CQuestUiCtrl* controller, CGameCom* game, CFileCatalog* catalog) {
    grid.column.lowerBound = 0;
    grid.column.upperBound = kColumns - 1;
    grid.row.lowerBound = 0;
    grid.row.upperBound = kRows - 1;
    grid.column.value = CGridCursor::Bound(grid.column, grid.column.value);
    grid.row.value = CGridCursor::Bound(grid.row, grid.row.value);
    grid.column.boundMode = 1;
    grid.row.boundMode = 1;
    _window = controller->GetElement("quest_wnd", 0);
    _arrowRight = controller->GetElement("allow_R", 0);
    _arrowLeft = controller->GetElement("allow_L", 0);
    _arrowRight->setActive(false);
    _arrowLeft->setActive(false);
    for (std::int32_t i = 0; i < kQuests; ++i) {
        panels[std::size_t(i)].Setup(i, controller, game, catalog);
    }
    grid.onChange = [this] { RefreshHelp(); };
}

void CQuestMenu::RefreshHelp() {
    OpenMenuHelp(questText("QUEST_HELP", GetSelectedQuest()), questText("QUEST_KEYHELP", 0));
}

void CQuestMenu::Open() {
    state = kOpening;
    _window->PlayAnim("in");
    _window->setRender(true, false);
    RefreshHelp();
    SetMenuTitle(kMenuTitle, kMenuTitlePriority);
    const std::int32_t oldColumn = grid.column.value;
    const std::int32_t oldRow = grid.row.value;
    grid.column.value = 0;
    grid.row.value = 0;
    grid.Notify(oldColumn, oldRow);
    for (std::int32_t i = 0; i < kQuests; ++i) {
        panels[std::size_t(i)].SetQuest(i);
    }
}

void CQuestMenu::FinishOpening() {
    state = kBrowsing;
    CQuest* quests = CQuest::GetGlobal();
    if (quests != nullptr) {
        quests->RefreshValues();
    }
    for (CQuestPanel& panel : panels) {
        panel.state = CQuestPanel::kFilling;
        if (panel.questIndex >= 0) {
            panel.GetPanel()->setRender(true, true);
        }
        panel.fill = {};
        panel.progress = 0.0f;
        panel.target =
            quests != nullptr && panel.questIndex >= 0 ? quests->GetRankProgress(panel.questIndex) : 0.0f;
    }
    if (quests != nullptr) {
        quests->CheckCompleteAchievement();
    }
}

void CQuestMenu::Update() {
    switch (state) {
    case kClosed:
        return;
    case kOpening:
        // A window whose "in" holds its last frame has opened too.
        if (!_window->IsCurrentAnim("in") || _window->IsEndAnim()) {
            FinishOpening();
        }
        break;
    case kBrowsing:
        UpdateBrowse();
        break;
    case kDescription: {
        const CCommonWindow* window = GetMenuCommonWindow();
        if (window == nullptr || window->result != 0) {
            state = kBrowsing;
        }
        break;
    }
    case kClosing:
        if (!_window->IsCurrentAnim("out") || _window->IsEndAnim()) {
            CloseMenuHelp();
            state = kClosed;
            _window->setRender(false, true);
        }
        break;
    default:
        break;
    }
    if (state == kClosed) {
        return;
    }
    const std::int32_t selectedQuest = GetSelectedQuest();
    for (CQuestPanel& panel : panels) {
        panel.Update(selectedQuest);
    }
}

void CQuestMenu::UpdateBrowse() {
    const Xellib::Pad pad(0);
    const CUiHitArea cells(kFirstCellArea, kLastCellArea, 0);
    if ((pad.pressed & MenuPad::kDecide) != 0 || cells.IsClicked()) {
        state = kDescription;
        if (CCommonWindow* window = GetMenuCommonWindow()) {
            window->OpenOk(questText("QUEST_DESC", GetSelectedQuest()), 1);
        }
        return;
    }
    if ((pad.pressed & MenuPad::kCancel) != 0 || IsMenuRightClicked()) {
        Close();
        PlayMenuSe("sys_cancel_1");
        return;
    }
    const std::int32_t oldColumn = grid.column.value;
    const std::int32_t oldRow = grid.row.value;
    if ((pad.repeated & MenuPad::kUp) != 0) {
        grid.row.value = CGridCursor::Bound(grid.row, grid.row.value - 1);
    } else if ((pad.repeated & MenuPad::kDown) != 0) {
        grid.row.value = CGridCursor::Bound(grid.row, grid.row.value + 1);
    }
    if ((pad.repeated & MenuPad::kLeft) != 0) {
        if (grid.column.value > grid.column.lowerBound) {
            grid.column.value = CGridCursor::Bound(grid.column, grid.column.value - 1);
        }
    } else if ((pad.repeated & MenuPad::kRight) != 0) {
        if (grid.column.value < grid.column.upperBound) {
            grid.column.value = CGridCursor::Bound(grid.column, grid.column.value + 1);
        }
    } else if (const std::int32_t moved = cells.GetMovedArea(); moved != 0) {
        grid.column.value = (moved - kFirstCellArea) % kColumns;
        grid.row.value = (moved - kFirstCellArea) / kColumns;
    }
    if (grid.column.value != oldColumn || grid.row.value != oldRow) {
        PlayMenuSe("sys_cursor_1");
        // The pair's function refreshes the help.
        grid.Notify(oldColumn, oldRow);
    }
}

void CQuestMenu::Close() {
    state = kClosing;
    _window->PlayAnim("out");
    for (CQuestPanel& panel : panels) {
        panel.Close();
    }
    CloseMenuHelp();
    CloseMenuTitle();
}

CQuestUiCtrl::~CQuestUiCtrl() {
    CQuestUiCtrl::Release();
}

void CQuestUiCtrl::Init() {
    CMenuCtrlBase::Init();
    s_instance = this;
    open = 0;
    phase = -1;
    // The quest task finds a screen it never opened closed.
    menu.state = CQuestMenu::kClosed;
}

void CQuestUiCtrl::Release() {
    CMenuCtrlBase::Release();
    if (s_instance == this) {
        s_instance = nullptr;
    }
    _catalog = nullptr;
}

void CQuestUiCtrl::Setup() {
    Build(kPriority);
    try {
        menu.Setup(this, _owner, _catalog);
    } catch (const std::exception&) {
        CMenuCtrlBase::Release();
        CQuestUiCtrl::Init(); // still the screen the task finds, unbuilt
        throw;
    }
    SortUiRoot();
    for (const auto& [key, element] : GetElements()) {
        element->setRender(false, false);
    }
}

void CQuestUiCtrl::Open() {
    if (IsBuilt()) {
        menu.Open();
    }
}

void CQuestUiCtrl::UpdateScreen(float) {
    if (phase == 0 && menu.state == CQuestMenu::kClosed) {
        phase = 1;
        open = 0;
    }
    menu.Update();
}

void CQuestUiCtrl::HideAll() {
    for (const auto& [key, element] : GetElements()) {
        element->setRender(false, false);
    }
}
