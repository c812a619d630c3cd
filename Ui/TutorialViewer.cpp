#include "Ui/TutorialViewer.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Ui/Action/ActUiBase.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/UiFontInfo.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiRoot.h"
#include "Ui/UiWidget.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Input/WmMouse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

using namespace UiWidget;

namespace {

constexpr std::int32_t kPreviousArea = 236;
constexpr std::int32_t kNextArea = 237;
constexpr std::int32_t kTutorialCategory = 7;
constexpr std::int32_t kVisibleLines = 8;

constexpr const char* kScrollBarJoints[] = {"tutorial_scrollBar_base", "tutorial_scrollBar_gray",
                                            "tutorial_scrollBar_frame_top", "tutorial_scrollBar_frame_under"};

// A marker "[name]" at the front of the text names a picture; the text goes on after it.
bool takePicture(const char*& text, char (&picture)[CTutorialViewer::kTitleSize]) {
    const char* open = std::strchr(text, '[');
    const char* close = std::strchr(text, ']');
    if (open == nullptr || close == nullptr || close < open) {
        picture[0] = '\0';
        return false;
    }
    std::snprintf(picture, sizeof picture, "tutorial_pic_%.*s", static_cast<int>(close - open - 1), open + 1);
    text = close + 1;
    return true;
}

} // namespace

CTutorialViewer* CTutorialViewer::GetCommon() {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    return common != nullptr ? &common->GetTutorialViewer() : nullptr;
}

void CTutorialViewer::expandGlyph(const char* name, char (&glyph)[kGlyphSize]) {
    char expanded[kButtonTagBufferSize] = {};
    ExpandButtonTags(expanded, GetSystemText(name, 0));
    CopyText(glyph, kGlyphSize, expanded);
}

void CTutorialViewer::Setup(CGameCom* game, CCommonUiCtrl* screen) {
    _game = game;
    _screen = screen;
    _element = screen->GetElement("tutorial", 0);
    Play(_element, "out");
    expandGlyph("L1_BTN", _l1Glyph);
    expandGlyph("R1_BTN", _r1Glyph);
    AssignText(_element, _l1Glyph, 0);
    AssignText(_element, _r1Glyph, 1);
    for (std::int32_t slot = 2; slot <= 5; ++slot) {
        SetTextFollowsJointScale(_element, slot);
    }
    // "TutoTitle" and "TutoMain" are styles, not font sets: the slots take the style's font set, or the
    // title, the page count and the page would draw nothing.
    const std::pair<std::int32_t, const char*> styled[] = {
        {3, "TutoTitle"}, {4, "TutoTitle"}, {5, "TutoMain"}};
    for (const auto& [slot, name] : styled) {
        const CUiFontInfoQk7::Style& style = CUiFontInfoQk7::FindStyle(name);
        CUiFontInfo::FONT_INFO& info = _element->GetFontInfo().GetSlot(slot);
        info.styleName = style.name;
        info.fontName = style.fontSet;
    }
}

void CTutorialViewer::LoadTutorial(Entry& entry, std::int32_t number) {
    entry = Entry{};
    entry.number = number;
    char name[48];
    std::snprintf(name, sizeof name, "TUTORIAL_TITLE_%03d", number);
    CopyText(entry.title, kTitleSize, GetGameText(kTutorialCategory, name, 0));
    std::snprintf(name, sizeof name, "TUTORIAL_DISC_%03d", number);
    for (std::int32_t i = 0; i < kPageCount; ++i) {
        Page& page = entry.pages[std::size_t(i)];
        const char* text = GetGameText(kTutorialCategory, name, i);
        if (text == nullptr) {
            continue;
        }
        ++entry.pageCount;
        for (auto& picture : page.pictures) {
            if (takePicture(text, picture)) {
                ++page.pictureCount;
            }
        }
        CopyText(page.text, kPageTextSize, text);
    }
}

void CTutorialViewer::Open(std::int32_t tutorial, bool cancelOnFirstPageStays) {
    cancelClosesOnFirstPage = cancelOnFirstPageStays ? 0 : 1;
    PlaySystemSound("sys_window_open_1");
    state = 0;
    page = scroll = lines = 0;
    LoadTutorial(_entry, tutorial);
    Play(_element, "in");
    refreshPage();
    for (std::int32_t slot = 0; slot <= 3; ++slot) {
        SetTextFollowsJointScale(_element, slot);
    }
    SortUiRoot();
}

void CTutorialViewer::Close() {
    state = 2;
    Play(_element, "out");
    PlaySystemSound("sys_window_close_1");
}

void CTutorialViewer::Update() {
    if (state == -1) {
        return;
    }
    const std::int32_t language = CGameCom::GetTextLanguageIndex();
    SetTextScale(_element, 5, language == 1 ? 0.62f : language == 4 ? 0.85f : 1.0f);
    const float offset = language == 1 ? -20.0f : 0.0f;
    if (_element != nullptr && offset != _textOffset) {
        _element->OffsetJoint("j_tutorial_textContent", 0.0f, offset - _textOffset, 0.0f);
        _textOffset = offset;
    }
    // An opening that has not ended yet shows the viewer and waits.
    if (IsCurrent(_element, "in") && !_element->IsEndAnim()) {
        Show(_element);
        return;
    }
    switch (state) {
    case 0:
        Show(_element);
        state = 1;
        [[fallthrough]];
    case 1:
        input();
        if (state == 1) {
            refreshPage();
        }
        break;
    case 2:
        if (HasEnded(_element, "out")) {
            Hide(_element);
            state = -1;
        }
        break;
    default:
        break;
    }
}

void CTutorialViewer::input() {
    const Xellib::Pad pad(0);
    const std::uint32_t mouse = Xellib::WmMouse::getInstance()->state().pressed;
    const CUiHitArea areas(kPreviousArea, kNextArea, 0);
    const std::int32_t lastPage = std::max(_entry.pageCount - 1, 0);
    const std::int32_t before = page;
    bool previousInput = false;
    bool nextInput = false;
    const auto decide = [&] {
        if (page >= lastPage) {
            Close();
        } else if ((pad.held & kL1) == 0) {
            ++page;
        }
    };
    // Every input of the frame counts, in this order; once one has closed the viewer the rest would
    // only replace its "out" and leave it open.
    const auto open = [&] { return state == 1; };
    if ((pad.pressed & kDecide) != 0) {
        decide();
    }
    if (open() && ((pad.pressed & kCancel) != 0 || (mouse & Xellib::kMouseRight) != 0)) {
        if (page == 0 && cancelClosesOnFirstPage != 0) {
            Close();
        } else if ((pad.held & kR1) == 0) {
            --page;
        }
    }
    if (open() && ((pad.repeated & kL1) != 0 || areas.IsAreaClicked(kPreviousArea))) {
        previousInput = true;
        if ((pad.held & kR1) == 0) {
            --page;
        }
    }
    if (open() && ((pad.repeated & kR1) != 0 || areas.IsAreaClicked(kNextArea))) {
        nextInput = true;
        if ((pad.held & kL1) == 0) {
            ++page;
        }
    }
    if (open() && ((pad.repeated & kUp) != 0 || areas.IsWheelUp())) {
        --scroll;
    }
    if (open() && ((pad.repeated & kDown) != 0 || areas.IsWheelDown())) {
        ++scroll;
    }
    if (open() && (mouse & Xellib::kMouseLeft) != 0) {
        decide();
    }
    page = std::clamp(page, 0, lastPage);
    scroll = std::clamp(scroll, 0, std::max(lines - kVisibleLines, 0));
    if (open() && page != before) {
        if (previousInput) {
            Play(_element, "left");
        } else if (nextInput) {
            Play(_element, "right");
        }
        PlaySystemSound("sys_cursor_1");
    }
}

void CTutorialViewer::refreshPage() {
    const Page& shown = _entry.pages[std::size_t(std::clamp(page, 0, kPageCount - 1))];
    if (_element != nullptr && _screen != nullptr) {
        const char* joints[2] = {"tutorial_pic_left", "tutorial_pic_right"};
        for (std::size_t i = 0; i < 2; ++i) {
            // A page without a picture leaves the joint's texture as it is.
            if (shown.pictures[i][0] == '\0') {
                continue;
            }
            // A picture the pack lacks (a damaged text) leaves the joint as it is, with a log line: the
            // viewer still opens and closes.
            _element->ChangeTexture(
                joints[i], FindPackTexture(_screen->GetCatalog(), "tutorial_pic", shown.pictures[i]), 0);
        }
    }
    std::snprintf(_counter, sizeof _counter, "%d/%d", page + 1, _entry.pageCount);
    expandGlyph("L1_BTN", _l1Glyph);
    expandGlyph("R1_BTN", _r1Glyph);
    AssignText(_element, _l1Glyph, 0);
    AssignText(_element, _r1Glyph, 1);
    expandGlyph("CIRCLE_BTN", _decideGlyph);
    _expanded[0] = '\0';
    ExpandKeyConfigTags(_expanded.data(), static_cast<int>(kExpandedSize), shown.text);
    AssignText(_element, _entry.title, 3);
    AssignText(_element, _counter, 4);
    AssignText(_element, _expanded.data(), 5);
    AssignText(_element, _decideGlyph, 2);
    for (const char* joint : kScrollBarJoints) {
        SetJointVisible(_element, joint, lines > 7);
    }
}
