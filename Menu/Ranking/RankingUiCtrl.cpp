#include "Menu/Ranking/RankingUiCtrl.h"

#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MenuCommon.h"
#include "Menu/MenuPieces.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/Input/Pad.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

using namespace MenuPad;

constexpr std::uint32_t kChapterCount = 25;
constexpr std::uint32_t kMissionCount = 11;
constexpr float kScrollBarLength = 759.0f;
constexpr float kRowTextScale = 0.65f;

bool isAnimEither(const CScriptUi& element, const char* first, const char* second) {
    return element.IsCurrentAnim(first) || element.IsCurrentAnim(second);
}

} // namespace

// ---- chapter list ----

void CRankingChapterList::Setup(CGameCom* game, CRankingUiCtrl& controller) {
    _game = game;
    _element = controller.GetElement("ranking_chapterSelect", 0);
    cursor = 0;
}

void CRankingChapterList::Fill() {
    shownCursor = 0;
    state = 0;
    _entries.clear();
    const auto add = [this](std::uint8_t kind, std::int32_t number, const char* titlePattern) {
        ENTRY entry;
        entry.kind = kind;
        entry.number = number;
        std::snprintf(entry.title.data(), entry.title.size(), "%s",
                      MenuText(5, FormatVariableName(titlePattern, number).text, 0));
        _entries.push_back(entry);
    };
    for (std::int32_t n = 0; n < std::int32_t(kChapterCount); ++n) {
        if (IsOpenFlagSet(*_game, "OpenChapter%02d", n)) {
            add(1, n, "CHAPTER_TITLE_%03d");
        }
    }
    for (std::int32_t n = 0; n < std::int32_t(kMissionCount); ++n) {
        if (IsOpenFlagSet(*_game, "OpenMission%02d", n)) {
            add(0, n, "SURVIVAL_TITLE_%03d");
        }
    }
    _element->PlayAnim("in");
    Redraw();
}

void CRankingChapterList::Update() {
    switch (state) {
    case 0:
        _element->setRender(true, true);
        state = 1;
        break;
    case 1:
        HandleInput();
        Redraw();
        break;
    case 2:
        Redraw();
        if (AnimEnded(*_element, "up") || AnimEnded(*_element, "down")) {
            _element->PlayAnim("in");
            _element->SkipAnimToEnd();
            shownCursor = cursor;
            state = 1;
        }
        break;
    case 4:
        if (AnimEnded(*_element, "out")) {
            _element->setRender(false, true);
            state = -1;
        }
        break;
    default:
        break;
    }
}

void CRankingChapterList::HandleInput() {
    const Xellib::Pad pad(0);
    if ((pad.pressed & kDecide) != 0) {
        state = 3;
        result = 0;
        return;
    }
    if ((pad.pressed & kCancel) != 0) {
        result = 1;
        Close();
        return;
    }
    if ((pad.repeated & kUp) != 0) {
        --cursor;
    }
    if ((pad.repeated & kDown) != 0) {
        ++cursor;
    }
    cursor = std::clamp(cursor, 0, std::max(std::int32_t(_entries.size()) - 1, 0));
    if (cursor != shownCursor) {
        // The lines roll the other way from the cursor.
        _element->PlayAnim(cursor < shownCursor ? "down" : "up");
        state = 2;
    }
}

void CRankingChapterList::Redraw() {
    for (std::int32_t i = 0; i < kLineCount; ++i) {
        float* clip = _element->GetFontInfo().GetSlot(i).param.clip;
        clip[0] = 0.0f;
        clip[1] = 210.0f;
        clip[2] = 1920.0f;
        clip[3] = 990.0f;
        const std::int32_t entry = shownCursor + i - kCursorLine;
        std::array<char, kTextSize>& line = _lines[std::size_t(i)];
        if (entry >= 0 && entry < std::int32_t(_entries.size())) {
            line = _entries[std::size_t(entry)].title;
        } else {
            line[0] = '\0';
        }
        _element->SetSlotString(line.data(), i);
    }
}

void CRankingChapterList::Close() {
    _element->PlayAnim("out");
    state = 4;
}

void CRankingChapterList::ReleaseEntries() {
    _entries.clear();
    _entries.shrink_to_fit();
}

// ---- ranking list ----

void CRankingList::Setup(CRankingUiCtrl& controller) {
    _window = controller.GetElement("wnd_ranking", 0);
    for (std::int32_t i = 0; i < kRowsPerPage; ++i) {
        _rows[std::size_t(i)] = controller.GetElement("pnl_ranking_player", i);
    }
    _connecting = controller.GetElement("ranking_connecting", 0);
    _tabStrip = controller.GetElement("pnl_span", 0);
    for (CScriptUi* element : _rows) {
        for (std::int32_t slot = 0; slot <= 5; ++slot) {
            element->GetFontInfo().GetSlot(slot).scaleWithJoint = 1;
        }
    }
    _tabStrip->PlayAnim("2to1");
}

void CRankingList::Open() {
    state = 1;
    _window->setRender(true, true);
    _window->PlayAnim("wndIn");
    for (CScriptUi* element : _rows) {
        element->PlayAnim("offLoop");
    }
    _connecting->PlayAnim("in");
    pageCount = rowCount / kRowsPerPage + (rowCount % kRowsPerPage != 0 ? 1 : 0);
}

void CRankingList::ShowPanel() {
    state = 3;
    _window->setRender(true, true);
    _window->PlayAnim("pnlIn");
    _connecting->PlayAnim("anim2");
}

void CRankingList::Close() {
    _window->PlayAnim("allOut");
    state = 6;
}

void CRankingList::Update() {
    switch (state) {
    case 0:
        state = 3;
        break;
    case 1:
        if (AnimEnded(*_window, "wndIn") && AnimEnded(*_connecting, "in")) {
            state = 2;
        }
        break;
    case 3:
        HandleInput();
        UpdateRows();
        UpdateTabs();
        UpdateScrollBar();
        break;
    case 6:
        if (AnimEnded(*_window, "allOut")) {
            _window->setRender(false, true);
            state = -1;
        }
        break;
    default:
        break;
    }
}

void CRankingList::HandleInput() {
    const Xellib::Pad pad(0);
    if ((pad.pressed & kDecide) != 0) {
        state = 5;
        result = 0;
    } else if ((pad.pressed & kCancel) != 0) {
        result = 1;
        Close();
    }
    const std::int32_t lastRow = kRowsPerPage - 1;
    if ((pad.repeated & kUp) != 0) {
        if (row > 0) {
            --row;
        } else if (page > 0) {
            --page;
            row = lastRow;
        }
    } else if ((pad.repeated & kDown) != 0) {
        if (row < lastRow) {
            ++row;
        } else if (page < pageCount - 1) {
            ++page;
            row = 0;
        }
    } else if ((pad.repeated & kRight) != 0) {
        if (page < pageCount - 1) {
            ++page;
        }
    } else if ((pad.repeated & kLeft) != 0) {
        if (page > 0) {
            --page;
        }
    } else if ((pad.pressed & kR1) != 0) {
        tab = std::min(tab + 1, kTabCount - 1);
    } else if ((pad.pressed & kL1) != 0) {
        tab = std::max(tab - 1, 0);
    }
    // A last page that is not full ends at its last row.
    if (rowCount > 0 && row + page * kRowsPerPage >= rowCount) {
        page = pageCount - 1;
        row = rowCount - page * kRowsPerPage - 1;
    }
}

void CRankingList::UpdateRows() {
    for (std::int32_t i = 0; i < kRowsPerPage; ++i) {
        CScriptUi& element = *_rows[std::size_t(i)];
        if (i == row) {
            if (!isAnimEither(element, "on", "onLoop")) {
                element.PlayAnim("on");
            }
        } else if (!isAnimEither(element, "off", "offLoop")) {
            element.PlayAnim("off");
        }
        element.setRender(i + page * kRowsPerPage < rowCount, true);
        SetSlotScale(element, 2, kRowTextScale);
    }
}

void CRankingList::UpdateTabs() {
    // The strip's positions 1-4 stand for tabs 0-3; once a transition has ended it takes the next one
    // toward the tab, however far the tab has moved meanwhile.
    std::int32_t at = 0;
    for (const char* move : {"1to2", "2to3", "3to4", "4to3", "3to2", "2to1"}) {
        if (AnimEnded(*_tabStrip, move)) {
            at = move[3] - '0';
        }
    }
    const std::int32_t wanted = tab + 1;
    if (at == 0 || at == wanted) {
        return;
    }
    const char next[] = {char('0' + at), 't', 'o', char('0' + (at < wanted ? at + 1 : at - 1)), '\0'};
    _tabStrip->PlayAnim(next);
}

void CRankingList::UpdateScrollBar() {
    if (pageCount <= 0) {
        return;
    }
    const float pages = float(pageCount);
    _window->OffsetJoint("scbar_move", 0.0f, -float(page) / pages * kScrollBarLength, 0.0f);
    _window->OffsetJoint("scbar_size", 0.0f, kScrollBarLength - float(page + 1) / pages * kScrollBarLength,
                         0.0f);
}

// ---- detail ----

void CRankingDetail::Setup(CRankingUiCtrl& controller) {
    _element = controller.GetElement("ranking_detail", 0);
}

void CRankingDetail::Open() {
    state = 0;
    _element->PlayAnim("in");
}

void CRankingDetail::Close() {
    _element->PlayAnim("out");
    state = 2;
}

void CRankingDetail::Update() {
    switch (state) {
    case 0:
        _element->setRender(true, true);
        state = 1;
        break;
    case 1:
        HandleInput();
        for (std::int32_t i = 0; i < kLineCount; ++i) {
            std::array<char, 64>& line = _lines[std::size_t(i)];
            std::snprintf(line.data(), line.size(), "test%02d", i);
            _element->SetSlotString(line.data(), i);
        }
        break;
    case 2:
        if (AnimEnded(*_element, "out")) {
            _element->setRender(false, true);
            state = -1;
        }
        break;
    default:
        break;
    }
}

void CRankingDetail::HandleInput() {
    const Xellib::Pad pad(0);
    if ((pad.pressed & kDecide) != 0) {
        result = 0;
    } else if ((pad.pressed & kCancel) != 0) {
        result = 1;
        Close();
    }
}

// ---- controller ----

CRankingUiCtrl::CRankingUiCtrl(CGameCom* owner) : CMenuCtrlBase(owner) {}

CRankingUiCtrl::~CRankingUiCtrl() {
    CRankingUiCtrl::Release();
    chapterList.ReleaseEntries();
}

void CRankingUiCtrl::Init() {
    CMenuCtrlBase::Init();
    opened = false;
    state = -1;
}

void CRankingUiCtrl::Release() {
    CMenuCtrlBase::Release();
    _catalog = nullptr;
}

void CRankingUiCtrl::Setup() {
    Build(kPriority);
    try {
        chapterList.Setup(_owner, *this);
        rankingList.Setup(*this);
        detail.Setup(*this);
    } catch (const std::exception&) {
        CRankingUiCtrl::Release();
        CRankingUiCtrl::Init(); // the task's screen stays, unbuilt
        throw;
    }
    SortUiRoot();
}

void CRankingUiCtrl::Open() {
    if (!IsBuilt()) {
        return;
    }
    opened = true;
    state = 0;
    chapterList.Fill();
    SetMenuTitle(kMenuTitle, kTitlePriority);
    SortUiRoot();
}

void CRankingUiCtrl::HideAll() {
    opened = false;
    state = -1;
    for (auto& [key, element] : GetElements()) {
        element->setRender(false, false);
    }
}

void CRankingUiCtrl::UpdateScreen(float) {
    switch (state) {
    case 0:
        if (chapterList.result == 0) {
            state = 1;
        } else if (chapterList.result == 1) {
            state = 5;
        }
        break;
    case 1:
        rankingList.Open();
        state = 2;
        break;
    case 2:
        rankingList.ShowPanel();
        state = 3;
        break;
    case 3:
        if (rankingList.result == 0) {
            detail.Open();
            state = 4;
        } else if (rankingList.result == 1 && rankingList.state == -1) {
            chapterList.state = 1;
            chapterList.result = -1;
            state = 0;
        }
        break;
    case 4:
        if (detail.state == -1) {
            rankingList.result = -1;
            rankingList.state = 0;
            state = 3;
        }
        break;
    case 5:
        if (chapterList.state == -1) {
            state = -1;
            CloseMenuTitle();
        }
        break;
    default:
        break;
    }
    if (state != -1) {
        chapterList.Update();
        rankingList.Update();
        detail.Update();
    }
}
