#include "Menu/MenuCommon.h"

#include "Common/GameText.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Xellib/Source/Input/WmMouse.h"

namespace {

CCommonUiCtrl* common() {
    return CCommonUiCtrl::GetInstance();
}

constexpr std::uint32_t kRightClick = 1u << 1;
constexpr const char* kLitJoints[] = {"button_base", "button_mask", "button_gra", "button_inner",
                                      "button_pattern"};

} // namespace

const char* MenuText(const char* name, int subIndex, int category) {
    const char* text = GetGameText(category, name, subIndex);
    return text != nullptr ? text : "";
}

bool IsMenuRightClicked() {
    return (Xellib::WmMouse::getInstance()->state().pressed & kRightClick) != 0;
}

void PlayAnimUnlessCurrent(CScriptUi* element, const char* animation) {
    if (!element->IsCurrentAnim(animation)) {
        element->PlayAnim(animation);
    }
}

bool IsAnimDone(const CScriptUi* element) {
    return element->GetCurrentAnim() == 0 || element->IsEndAnim();
}

void ShowSelectedButton(const std::array<CScriptUi*, 2>& buttons, std::int32_t selected) {
    for (std::int32_t k = 0; k < 2; ++k) {
        CScriptUi* button = buttons[static_cast<std::size_t>(k)];
        const std::uint8_t lit = selected == k ? 1 : 0;
        for (const char* joint : kLitJoints) {
            button->SetJointVisible(joint, lit);
        }
        button->SetJointVisible("button_off", lit != 0 ? 0 : 1);
    }
}

void OpenMenuHelp(const char* description, const char* keyHelp) {
    if (CCommonUiCtrl* screen = common()) {
        CHicPanel::TEXT text;
        text.text0 = description != nullptr ? description : "";
        text.text1 = keyHelp != nullptr ? keyHelp : "";
        screen->hicPanel.Open(text);
    }
}

void CloseMenuHelp() {
    if (CCommonUiCtrl* screen = common()) {
        screen->CloseHicPanel();
    }
}

bool IsMenuHelpHidden() {
    const CCommonUiCtrl* screen = common();
    return screen == nullptr || screen->hicPanel.state == -1;
}

void SetMenuTitle(std::int32_t title, std::int32_t priority) {
    if (CCommonUiCtrl* screen = common()) {
        screen->SetMenuTitle(title, priority);
    }
}

void CloseMenuTitle() {
    if (CCommonUiCtrl* screen = common()) {
        screen->menuTitle.Close();
    }
}

bool IsMenuTitleHidden() {
    const CCommonUiCtrl* screen = common();
    return screen == nullptr || screen->menuTitle.state == -1 || screen->menuTitle.title == -1;
}

void OpenMenuFilters(std::int32_t priority) {
    if (CCommonUiCtrl* screen = common()) {
        OpenUiWindowPair(screen->filters, priority, false, 2);
    }
}

void CloseMenuFilters() {
    if (CCommonUiCtrl* screen = common()) {
        CloseUiWindowPair(screen->filters);
    }
}

void OpenMenuInfoWindow(std::int32_t variant) {
    if (CCommonUiCtrl* screen = common()) {
        screen->OpenInfoWindow(variant);
    }
}

void CloseMenuInfoWindow() {
    if (CCommonUiCtrl* screen = common()) {
        screen->CloseInfoWindow();
    }
}

bool IsMenuInfoWindowSettled() {
    const CCommonUiCtrl* screen = common();
    return screen == nullptr || screen->IsInfoWindowSettled();
}

bool IsMenuInfoWindowClosed() {
    const CCommonUiCtrl* screen = common();
    return screen == nullptr || !screen->IsInfoWindowShown();
}

CCommonWindow* GetMenuCommonWindow() {
    CCommonUiCtrl* screen = common();
    return screen != nullptr ? &screen->commonWindow : nullptr;
}

bool ShowButtonsOnceIn(CScriptUi* window, const std::array<CScriptUi*, 2>& buttons) {
    if (!window->IsCurrentAnim("in") || !window->IsEndAnim()) {
        return false;
    }
    for (CScriptUi* button : buttons) {
        button->setRender(true, true);
    }
    return true;
}

bool LeaveWindowAfterPush(CScriptUi* window, const std::array<CScriptUi*, 2>& buttons, std::int32_t pushed) {
    const CScriptUi* button = buttons[static_cast<std::size_t>(pushed)];
    if (button->IsCurrentAnim("push") && !button->IsEndAnim()) {
        return false;
    }
    window->PlayAnim("out");
    for (CScriptUi* each : buttons) {
        each->setRender(false, true);
    }
    return true;
}
