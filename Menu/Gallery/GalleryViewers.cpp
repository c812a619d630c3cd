#include "Menu/Gallery/GalleryViewers.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Menu/MenuCommon.h"
#include "Menu/MenuPieces.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiCtrlBase.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Input/Pad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr std::int32_t kLastProfile = 20;
constexpr std::int32_t kLastTip = 60;
constexpr float kBodyTop = 225.0f;
constexpr float kBodyBottom = 940.0f;
constexpr float kLineHeight = 22.375f;
constexpr float kBaseOffset = 357.5f;
constexpr float kLineStep = 44.75f;
constexpr const char* kPictureJoint = "profile_illust_charactor";
constexpr const char* kScrollBarJoints[] = {"tutorial_scrollBar_base", "tutorial_scrollBar_gray",
                                            "tutorial_scrollBar_frame_top", "tutorial_scrollBar_frame_under"};
// Pad buttons 0-24 wake the key guide.
constexpr std::uint32_t kAnyButton = (1u << 25) - 1;

void copyText(std::array<char, CGalleryTextViewer::kBodySize>& out, const char* text) {
    std::snprintf(out.data(), out.size(), "%s", text != nullptr ? text : "");
}

UiWindowPair* commonFilters() {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    return common != nullptr ? &common->filters : nullptr;
}

} // namespace

// ---- text viewer ----

void CGalleryTextViewer::Setup(CGameCom* game, CUiCtrlBase& screen, CFileCatalog* catalog) {
    _game = game;
    _catalog = catalog;
    _element = screen.GetElement("profile", 0);
    _element->SetHook(1, ElementHook([this](CScriptUi& element) { OnElementUpdate(element); }));
}

void CGalleryTextViewer::OpenProfile(std::int32_t number) {
    open(0, number, kLastProfile);
}

void CGalleryTextViewer::OpenTips(std::int32_t number) {
    open(1, number, kLastTip);
}

void CGalleryTextViewer::open(std::int32_t kind, std::int32_t number, std::int32_t last) {
    mode = kind;
    index = std::clamp(number, 0, last);
    state = 0;
    scrollLine = 0;
    scrollTarget = 0.0f;
    scrollPos = 0.0f;
    SetTexts(index);
    showPicture();
    Scroll();
    _element->setRender(true, true);
    _element->PlayAnim("in");
    if (UiWindowPair* filters = commonFilters()) {
        OpenUiWindowPair(*filters, _element->GetPriority() + 1, true, 0);
    }
}

void CGalleryTextViewer::SetTexts(std::int32_t number) {
    if (mode == 0) {
        std::snprintf(title.data(), title.size(), "%s", MenuText(3, "PROFILE_CHARANAME", number));
        copyText(body, GetGameText(3, "PROFILE_TEXT", number));
    } else {
        std::snprintf(title.data(), title.size(), "%s", MenuText(3, "TIPS_TITLE", number));
        body[0] = '\0';
        ExpandKeyConfigTags(body.data(), static_cast<int>(body.size()), MenuText(3, "TIPS_DISC", number));
    }
    _element->SetSlotString(title.data(), 0);
    _element->SetSlotString(body.data(), 1);
    scrollLine = 0;
    scrollTarget = 0.0f;
    scrollPos = 0.0f;
    lineCount =
        body[0] == '\0' ? 0 : 1 + static_cast<std::int32_t>(std::count(body.begin(), body.end(), '\n'));
    if (lineCount > kVisibleLines) {
        scrollBase = kBaseOffset - static_cast<float>(lineCount) * kLineHeight;
    }
    const std::int32_t language = CGameCom::GetTextLanguageIndex();
    SetSlotScale(*_element, 1, language == 1 ? 0.7f : language == 4 ? 0.85f : 1.0f);
}

void CGalleryTextViewer::showPicture() {
    // A profile shows its heroine's picture when the pack holds it; a tip never does.
    bool shown = false;
    if (mode == 0) {
        try {
            _element->SetJointImage(
                kPictureJoint, FindPackImage(_catalog, "plofile_chara_icon",
                                             FormatVariableName("gallery_charaIllust_%02d", index).text));
            shown = true;
        } catch (const std::out_of_range&) {
        }
    }
    _element->SetJointVisible(kPictureJoint, shown ? 1 : 0);
}

void CGalleryTextViewer::OnElementUpdate(CScriptUi& element) {
    if (state == -1) {
        return;
    }
    float* clip = element.GetFontInfo().GetSlot(1).param.clip;
    clip[1] = kBodyTop;
    clip[3] = kBodyBottom;
    element.OffsetJoint("j_tutorial_textContent", 0.0f, scrollPos, 0.0f);
    for (const char* joint : kScrollBarJoints) {
        element.SetJointVisible(joint, lineCount > kVisibleLines ? 1 : 0);
    }
}

void CGalleryTextViewer::Update() {
    switch (state) {
    case 0:
        if (AnimEnded(*_element, "in")) {
            _element->PlayAnim("loop");
            state = 1;
        }
        break;
    case 1:
        HandleInput();
        Scroll();
        break;
    case 3:
        if (UiWindowPair* filters = commonFilters()) {
            CloseUiWindowPair(*filters);
        }
        if (AnimEnded(*_element, "out")) {
            _element->setRender(false, true);
            state = -1;
        }
        break;
    default:
        break;
    }
}

void CGalleryTextViewer::HandleInput() {
    const Xellib::Pad pad(0);
    if ((pad.repeated & MenuPad::kUp) != 0) {
        --scrollLine;
    }
    if ((pad.repeated & MenuPad::kDown) != 0) {
        ++scrollLine;
    }
    if ((pad.pressed & MenuPad::kDecide) == 0 &&
        ((pad.pressed & MenuPad::kCancel) != 0 || IsMenuRightClicked())) {
        Close();
    }
    scrollLine = std::clamp(scrollLine, 0, std::max(lineCount - kVisibleLines, 0));
}

void CGalleryTextViewer::Scroll() {
    if (lineCount > kVisibleLines) {
        scrollTarget = static_cast<float>(scrollLine) * kLineStep + scrollBase;
    }
    scrollPos += (scrollTarget - scrollPos) * 0.9f;
    if (std::fabs(scrollTarget - scrollPos) < 1.0f) {
        scrollPos = scrollTarget;
    }
}

void CGalleryTextViewer::Close() {
    state = 3;
    _element->PlayAnim("out");
    if (UiWindowPair* filters = commonFilters()) {
        CloseUiWindowPair(*filters);
    }
}

// ---- illustration viewer ----

void CIllustViewer::Setup(CGameCom*, CUiCtrlBase& screen, CFileCatalog* catalog) {
    _catalog = catalog;
    _viewer = screen.GetElement("illustViewer", 0);
    _keyGuide = screen.GetElement("illust_viewer_keyGuide", 0);
    refreshKeyGuideText();
}

void CIllustViewer::refreshKeyGuideText() {
    char expanded[kButtonTagBufferSize] = {};
    ExpandButtonTags(expanded, MenuText(0, "GALLARY_DESIGN_ILLUST_KEYHELP", 0));
    std::snprintf(keyGuideText.data(), keyGuideText.size(), "%.*s", static_cast<int>(keyGuideText.size() - 1),
                  expanded);
    _keyGuide->SetSlotString(keyGuideText.data(), 0);
}

Xellib::DataTexture* CIllustViewer::findPicture(const char* picture) const {
    return FindPackImage(_catalog, "gallery_illust", picture);
}

void CIllustViewer::Open(const char* picture) {
    Xellib::DataTexture* image = findPicture(picture);
    state = 0;
    _viewer->setRender(true, true);
    _keyGuide->setRender(true, true);
    _viewer->PlayAnim("loop");
    nextName[0] = '\0';
    std::snprintf(currentName.data(), currentName.size(), "%s", picture);
    _viewer->SetJointImage("illust_00", image);
}

void CIllustViewer::Change(const char* picture) {
    state = 2;
    _viewer->PlayAnim("change");
    std::snprintf(nextName.data(), nextName.size(), "%s", picture);
}

void CIllustViewer::Close() {
    _keyGuide->PlayAnim("out");
    state = 3;
}

void CIllustViewer::Update(float step) {
    switch (state) {
    case 0:
        state = 1;
        break;
    case 1:
        WakeKeyGuide();
        UpdateKeyGuide(step);
        break;
    case 2:
        if (AnimEnded(*_viewer, "change")) {
            try {
                _viewer->SetJointImage("illust_00", findPicture(nextName.data()));
                currentName = nextName;
            } catch (const std::out_of_range&) {
                // A picture the pack lacks is refused; the one shown stays.
                Xellib::DebugLog::getInstance().printError(
                    tsd::string((std::string("gallery_illust refused: ") + nextName.data()).c_str()));
            }
            nextName[0] = '\0';
            _viewer->PlayAnim("loop");
            state = 1;
        }
        break;
    case 3:
        _viewer->setRender(false, true);
        _keyGuide->setRender(false, true);
        state = -1;
        break;
    default:
        break;
    }
}

void CIllustViewer::WakeKeyGuide() {
    if ((Xellib::Pad(0).held & kAnyButton) == 0) {
        return;
    }
    if (!_keyGuide->IsCurrentAnim("in") && !_keyGuide->IsCurrentAnim("loop")) {
        _keyGuide->PlayAnim("in");
    }
    keyGuideTimer = kKeyGuideTime;
}

void CIllustViewer::UpdateKeyGuide(float step) {
    keyGuideTimer = std::max(keyGuideTimer - step, 0.0f);
    if (keyGuideTimer == 0.0f && (_keyGuide->IsCurrentAnim("in") || _keyGuide->IsCurrentAnim("loop"))) {
        _keyGuide->PlayAnim("out");
    }
    // Rebuilt every frame, so a change of input device shows its own glyphs.
    refreshKeyGuideText();
}
