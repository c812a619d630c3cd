#include "Ui/HicPanel.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiWidget.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Input/WmMouse.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace UiWidget;

namespace {

constexpr float kRestart = -200.0f;
constexpr float kScrollSpeed = 1.2f;
constexpr float kLayoutHalfWidth = 960.0f;

struct PlateMetrics {
    std::int32_t characters; // at most on the plate
    float unit;              // per character
};

PlateMetrics plateMetrics() {
    switch (CGameCom::GetTextLanguageIndex()) {
    case 1:
        return {65, 18.0f};
    case 2:
    case 3:
        return {40, 34.0f};
    default:
        return {40, 30.0f};
    }
}

// The bytes of the UTF-8 sequence a lead byte starts; 1 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 1;
}

Xellib::Vector4 apply(const Xellib::Matrix44& m, float x, float y, float z, float w) {
    return Xellib::Vector4{m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z + m.m[0][3] * w,
                           m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z + m.m[1][3] * w,
                           m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z + m.m[2][3] * w,
                           m.m[3][0] * x + m.m[3][1] * y + m.m[3][2] * z + m.m[3][3] * w};
}

Xellib::Matrix44 jointWorld(CScriptUi* element, const char* joint) {
    return element->GetJointWorldMatrix(element->GetJointIndex(joint));
}

// The plate cuts the slot's text; its clip space stays the anchor box its layout gave it.
void clip(CScriptUi* element, std::int32_t slot, float left, float right) {
    float* rectangle = element->GetFontInfo().GetSlot(slot).param.clip;
    rectangle[0] = left;
    rectangle[1] = 0.0f;
    rectangle[2] = right;
    rectangle[3] = 1080.0f;
}

void advanceScroll(float& scroll, std::int32_t count, const PlateMetrics& metrics, float dt) {
    scroll += kScrollSpeed * dt;
    if (scroll >= static_cast<float>(std::max(count - metrics.characters, 0)) * metrics.unit) {
        scroll = kRestart;
    }
}

} // namespace

std::int32_t MeasureTextUnits(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    std::int32_t units = 0;
    const char* at = text;
    while (*at != '\0') {
        if (*at == '<') {
            const char* close = std::strchr(at, '>');
            at = close != nullptr ? close + 1 : at + std::strlen(at);
            units += 2;
            continue;
        }
        const std::size_t length = sequenceLength(static_cast<unsigned char>(*at));
        std::size_t step = 1;
        while (step < length && at[step] != '\0') {
            ++step;
        }
        at += step;
        ++units;
    }
    return units;
}

float CHicPanel::PlateWidth(std::int32_t count) {
    const PlateMetrics metrics = plateMetrics();
    const float width = static_cast<float>(std::min(count, metrics.characters)) * metrics.unit + metrics.unit;
    return std::clamp(width, 350.0f, 2000.0f);
}

void CHicPanel::Setup(CGameCom* game, CCommonUiCtrl* screen) {
    _game = game;
    _element = screen->GetElement("hic_panel", 0);
}

void CHicPanel::Open(const TEXT& text) {
    state = state == -1 || state == 0 ? 0 : 1;
    CopyText(_raw1, kTextSize, text.text1.c_str());
    CopyText(_raw0, kTextSize, text.text0.c_str());
    char expanded[kTextSize] = {};
    ExpandButtonTags(expanded, _raw1);
    CopyText(_text1, kTextSize, expanded);
    _text0[0] = '\0';
    ExpandKeyConfigTags(_text0, static_cast<int>(kTextSize), _raw0);
    AssignText(_element, _text0, 0);
    AssignText(_element, _text1, 1);
    const std::int32_t before0 = count0;
    const std::int32_t before1 = count1;
    count0 = MeasureTextUnits(_text0);
    count1 = MeasureTextUnits(_text1);
    if (count0 != before0) {
        scroll0 = kRestart;
    }
    if (count1 != before1) {
        scroll1 = kRestart;
    }
}

void CHicPanel::Close() {
    if (state == -1 || state == 4) {
        return;
    }
    state = 4;
    if (!IsCurrent(_element, "out")) {
        Play(_element, "out");
    }
}

void CHicPanel::bindAndMeasure() {
    AssignText(_element, _text0, 0);
    AssignText(_element, _text1, 1);
    count0 = MeasureTextUnits(_text0);
    count1 = MeasureTextUnits(_text1);
}

void CHicPanel::Update(float dt) {
    switch (state) {
    case -1:
        Hide(_element);
        break;
    case 0:
        state = 2;
        Play(_element, "in");
        Show(_element);
        bindAndMeasure();
        layout(dt);
        break;
    case 1:
        Show(_element);
        if (HasEnded(_element, "out")) {
            state = 2;
            Play(_element, "in");
            Hide(_element);
            bindAndMeasure();
        }
        layout(dt);
        break;
    case 2:
        Show(_element);
        if (IsCurrent(_element, "in")) {
            state = 3;
            layout(dt);
        }
        break;
    case 3:
        layout(dt);
        break;
    case 4:
        layout(dt);
        if (HasEnded(_element, "out")) {
            state = -1;
            Hide(_element);
        }
        break;
    default:
        break;
    }
}

void CHicPanel::layout(float dt) {
    const PlateMetrics metrics = plateMetrics();
    _text0[0] = '\0';
    ExpandKeyConfigTags(_text0, static_cast<int>(kTextSize), _raw0);
    count0 = MeasureTextUnits(_text0);
    AssignText(_element, _text0, 0);
    if (_element == nullptr) {
        advanceScroll(scroll0, count0, metrics, dt);
        advanceScroll(scroll1, count1, metrics, dt);
        return;
    }
    if (_text0[0] != '\0') {
        _element->SetJointVisible("panel_00", 1);
        const float w = PlateWidth(count0);
        const Xellib::Matrix44 top = jointWorld(_element, "j_hic_panel_00_top");
        const float d = jointWorld(_element, "j_hic_panel_00_end").m[0][3] -
                        jointWorld(_element, "j_hic_panel_00_tex").m[0][3];
        const Xellib::Vector4 end = apply(top, -w - 75.0f, 0.0f, 0.0f, 1.0f);
        _element->SetJointPosition("j_hic_panel_00_end", end.x, end.y, end.z, end.w);
        const Xellib::Vector4 tex = apply(top, -w - 75.0f - d - std::max(scroll0, 0.0f), -36.0f, 0.0f, 1.0f);
        _element->SetJointPosition("j_hic_panel_00_tex", tex.x, tex.y, tex.z, tex.w);
        const float tx = top.m[0][3];
        clip(_element, 0, tx - w - 75.0f - d + kLayoutHalfWidth, tx + kLayoutHalfWidth);
        advanceScroll(scroll0, count0, metrics, dt);
    } else {
        _element->SetJointVisible("panel_00", 0);
    }

    char expanded[kTextSize] = {};
    ExpandButtonTags(expanded, _raw1);
    CopyText(_text1, kTextSize, expanded);
    count1 = MeasureTextUnits(_text1);
    AssignText(_element, _text1, 1);
    if (_text1[0] == '\0') {
        _element->SetJointVisible("panel_01", 0);
        return;
    }
    _element->SetJointVisible("panel_01", 1);
    const float w = PlateWidth(count1);
    const float g = jointWorld(_element, "j_hic_panel_01_top").m[0][3];
    const Xellib::Matrix44 end = jointWorld(_element, "j_hic_panel_01_end");
    const Xellib::Matrix44 tex = jointWorld(_element, "j_hic_panel_01_tex");
    _element->SetJointPosition("j_hic_panel_01_end", g - w - 30.0f, end.m[1][3], 0.0f, 1.0f);
    const float h = g - w - 30.0f - (end.m[0][3] - tex.m[0][3]);
    const float s = std::max(scroll1, 0.0f);
    const float theta = _element->GetFontInfo().GetSlot(1).rotation[2];
    _element->SetJointPosition("j_hic_panel_01_tex", h - s, tex.m[1][3] - std::sin(-theta) * s, 0.0f, 1.0f);
    clip(_element, 1, h + kLayoutHalfWidth, g + kLayoutHalfWidth);
    advanceScroll(scroll1, count1, metrics, dt);
}

void CCommonNoticeWindow::Setup(CScriptUi* element, CScriptUi* button, CScriptUi* filter, CGameCom* game) {
    _element = element;
    _button = button;
    _filter = filter;
    _game = game;
    state = 0;
    _text[0] = '\0';
    AssignText(_button, GetSystemText("YES", 0), 0);
}

void CCommonNoticeWindow::Open(const char* text) {
    state = 1;
    CopyText(_text, kTextSize, text);
    Play(_element, "in");
    AssignText(_element, _text, 0);
    AssignText(_button, GetSystemText("YES", 0), 0);
    PlaySystemSound("sys_window_open_1");
}

void CCommonNoticeWindow::Close() {
    PlaySystemSound("sys_window_close_1");
    state = 3;
    _text[0] = '\0';
    Play(_element, "out");
}

void CCommonNoticeWindow::Update() {
    switch (state) {
    case 1:
        if (!IsCurrent(_filter, "in") && !IsCurrent(_filter, "loop")) {
            Play(_filter, "in");
        }
        Show(_filter);
        Show(_element, false);
        Hide(_button);
        if (HasEnded(_element, "in")) {
            Show(_button);
            state = 2;
        }
        break;
    case 2: {
        const Xellib::Pad pad(0);
        const bool rightClick = (Xellib::WmMouse::getInstance()->state().pressed & Xellib::kMouseRight) != 0;
        if ((pad.pressed & (kDecide | kCancel)) != 0 || CUiHitArea(235).IsClicked() || rightClick) {
            Close();
            Play(_button, "in");
        }
        break;
    }
    case 3:
        Hide(_button);
        if (!IsCurrent(_filter, "out")) {
            Play(_filter, "out");
        }
        if (HasEnded(_element, "out")) {
            Hide(_element);
            Hide(_filter);
            state = 0;
        }
        break;
    default:
        break;
    }
}
