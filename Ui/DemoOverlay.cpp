#include "Ui/DemoOverlay.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Ui/UiWidget.h"
#include "Xellib/Source/Input/Pad.h"

using namespace UiWidget;

namespace {
constexpr std::uint32_t kButtonBits = 0x3FFF; // bits 0 to 13
}

bool CDemoOverlay::switchedOn() const {
    return _game != nullptr && _game->GetFlag("DispActUiAll") != 0 && _game->GetFlag("DispDemoJimakuUi") != 0;
}

void CDemoOverlay::refreshHint() {
    CopyText(_hintSource, sizeof _hintSource, GetSystemText("DEMO_SYS", 1));
    _hint[0] = '\0';
    ExpandKeyConfigTags(_hint, kHintSize, _hintSource);
    AssignText(_hints, _hint, 1);
}

void CDemoOverlay::Setup(CGameCom* game, CScriptUi* frame, CScriptUi* subtitle, CScriptUi* hints) {
    _game = game;
    _frame = frame;
    _subtitleElement = subtitle;
    _hints = hints;
    mode = -1;
    AssignText(_hints, nullptr, 0);
    refreshHint();
    if (_hints != nullptr) {
        _hints->SetHook(1, UiHook{[](CUiBase& strip, CUiBase*) {
                                      strip.SetDrawTexts(strip.IsCurrentAnim("in") && strip.IsEndAnim() &&
                                                         strip.isRendered());
                                      strip.SetJointVisible("demo_ctrl_l1r1", 0);
                                  },
                                  _hints});
    }
    if (_subtitleElement != nullptr) {
        // "DemoFont" is a style, not a font set: the slot takes the style and its font set, or the
        // subtitle would draw nothing.
        const CUiFontInfoQk7::Style& style = CUiFontInfoQk7::FindStyle("DemoFont");
        CUiFontInfo::FONT_INFO& slot = _subtitleElement->GetFontInfo().GetSlot(0);
        slot.styleName = style.name;
        slot.fontName = style.fontSet;
    }
}

void CDemoOverlay::Open() {
    mode = 0;
    helpTime = 0.0f;
    if (_game != nullptr) {
        _game->SetFlag("IsDemoSkip", 0);
        _game->SetFlag("IsDemoFastForward", 0);
    }
    if (switchedOn()) {
        Show(_hints);
    } else {
        Hide(_hints);
    }
    pending = 0;
    isOpen = 1;
}

void CDemoOverlay::ShowSubtitle(const DemoSubtitle& line) {
    _subtitle = line;
    const bool wasOpen = isOpen != 0;
    if (!wasOpen) {
        Open();
    }
    AssignText(_subtitleElement, _subtitle.text, 0);
    if (!wasOpen || !IsCurrent(_subtitleElement, "in")) {
        Play(_subtitleElement, "in");
    }
    if (switchedOn()) {
        Show(_subtitleElement);
        Show(_hints);
    } else {
        Hide(_subtitleElement);
        Hide(_hints);
    }
    ++pending;
    mode = 0;
    refreshHint();
}

void CDemoOverlay::CountDown() {
    if (isOpen == 0) {
        return;
    }
    pending = pending > 0 ? pending - 1 : 0;
    if (pending == 0 && !IsCurrent(_subtitleElement, "out")) {
        Play(_subtitleElement, "out");
    }
}

void CDemoOverlay::Close() {
    if (isOpen == 0) {
        return;
    }
    if (IsCurrent(_subtitleElement, "in")) {
        Play(_subtitleElement, "out");
    }
    if (IsCurrent(_hints, "in")) {
        Play(_hints, "out");
    }
    Hide(_hints);
    isOpen = 0;
}

void CDemoOverlay::Update(float dt) {
    if (mode == -1) {
        return;
    }
    refreshHint();
    if (isOpen == 0) {
        // Closed: a subtitle fading out ends first; a cutscene that showed none leaves nothing to wait for.
        if (IsCurrent(_subtitleElement, "out") && !IsEnded(_subtitleElement)) {
            return;
        }
        if (_subtitleElement != nullptr) {
            _subtitleElement->ResetDisplay();
        }
        Hide(_subtitleElement);
        mode = -1;
        Hide(_hints);
        helpTime = 0.0f;
        return;
    }
    if (IsCurrent(_subtitleElement, "in") && !_subtitleElement->IsEndAnim()) {
        return;
    }
    helpTime = helpTime - dt > 0.0f ? helpTime - dt : 0.0f;
    if (helpTime == 0.0f && IsCurrent(_hints, "in")) {
        Play(_hints, "out");
    }
    if (mode == 0 && helpOnInput != 0 && (Xellib::Pad(0).pressed & kButtonBits) != 0) {
        helpTime = _game != nullptr ? _game->GetVarFloat("DispDemoHelpTime") : 0.0f;
        if (!IsCurrent(_hints, "in")) {
            Play(_hints, "in");
        }
    }
    const bool subtitles = _game != nullptr && _game->GetFlag("DispDemoJimakuUi") != 0;
    if (!subtitles || IsCurrent(_subtitleElement, "out")) {
        Hide(_subtitleElement);
        Hide(_hints);
    }
}
