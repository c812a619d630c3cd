#include "Menu/KeyConfigMenu.h"

#include "Common/GameText.h"
#include "Common/PadGlyphNames.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Menu/MenuPieces.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/Input/DirectInput.h"
#include "Xellib/Source/Input/KeyboardPad.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/Input/XInputPad.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

const std::array<DefaultKeyConfig, 22> DefaultKeyConfigTable = {{
    {6, 0x21},  {5, 0x14},  {4, 0x23},  {7, 0x22},  {17, 0x11}, {19, 0x1F}, {20, 0x1E}, {18, 0x20},
    {21, 0x17}, {23, 0x25}, {24, 0x24}, {22, 0x26}, {9, 0x13},  {8, 0x15},  {11, 0x12}, {10, 0x16},
    {0, 0xC8},  {2, 0xD0},  {13, 0x2F}, {12, 0x31}, {14, 0x0F}, {15, 0x1C},
}};

const std::array<std::uint8_t, 93> CaptureKeyTable = {{
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20,
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,
    0x33, 0x34, 0x35, 0x36, 0x37, 0x39, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44,
    0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x57, 0x58, 0x9C,
    0x9D, 0xB3, 0xB5, 0xC7, 0xC8, 0xC9, 0xCB, 0xCD, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3,
}};

namespace {

constexpr std::uint32_t kConfigUp = 1u << 0;
constexpr std::uint32_t kRight = 1u << 1;
constexpr std::uint32_t kConfigDown = 1u << 2;
constexpr std::uint32_t kLeft = 1u << 3;
constexpr std::uint32_t kConfigCancel = 1u << 4;
constexpr std::uint32_t kConfigDecide = 1u << 7;

constexpr std::int32_t kFirstPanelArea = 244;
constexpr std::int32_t kLastPanelArea = 279;
constexpr std::int32_t kScrollArea = 280;
constexpr std::int32_t kConfigWheelArea = 281;
constexpr std::int32_t kLastFirstAction = CKeyConfigMenu::kActions - CKeyConfigMenu::kRows;
constexpr float kTrack = 681.0f;
constexpr std::int32_t kPadCodes = kPadGlyphCodes;
constexpr std::int32_t kMouseButtons = 4;

struct CodeName {
    std::int32_t code;
    const char* name;
};

constexpr CodeName kKeyboardTable[] = {
    {0x01, "KEY_DIK_ESCAPE"},
    {0x02, "KEY_DIK_1"},
    {0x03, "KEY_DIK_2"},
    {0x04, "KEY_DIK_3"},
    {0x05, "KEY_DIK_4"},
    {0x06, "KEY_DIK_5"},
    {0x07, "KEY_DIK_6"},
    {0x08, "KEY_DIK_7"},
    {0x09, "KEY_DIK_8"},
    {0x0A, "KEY_DIK_9"},
    {0x0B, "KEY_DIK_0"},
    {0x0C, "KEY_DIK_MINUS"},
    {0x0D, "KEY_DIK_EQUALS"},
    {0x0E, "KEY_DIK_BACK"},
    {0x0F, "KEY_DIK_TAB"},
    {0x10, "KEY_DIK_Q"},
    {0x11, "KEY_DIK_W"},
    {0x12, "KEY_DIK_E"},
    {0x13, "KEY_DIK_R"},
    {0x14, "KEY_DIK_T"},
    {0x15, "KEY_DIK_Y"},
    {0x16, "KEY_DIK_U"},
    {0x17, "KEY_DIK_I"},
    {0x18, "KEY_DIK_O"},
    {0x19, "KEY_DIK_P"},
    {0x1A, "KEY_DIK_LBRACKET"},
    {0x1B, "KEY_DIK_RBRACKET"},
    {0x1C, "KEY_DIK_RETURN"},
    {0x1D, "KEY_DIK_LCONTROL"},
    {0x1E, "KEY_DIK_A"},
    {0x1F, "KEY_DIK_S"},
    {0x20, "KEY_DIK_D"},
    {0x21, "KEY_DIK_F"},
    {0x22, "KEY_DIK_G"},
    {0x23, "KEY_DIK_H"},
    {0x24, "KEY_DIK_J"},
    {0x25, "KEY_DIK_K"},
    {0x26, "KEY_DIK_L"},
    {0x27, "KEY_DIK_SEMICOLON"},
    {0x28, "KEY_DIK_APOSTROPHE"},
    {0x29, "KEY_DIK_GRAVE"},
    {0x2A, "KEY_DIK_LSHIFT"},
    {0x2B, "KEY_DIK_BACKSLASH"},
    {0x2C, "KEY_DIK_Z"},
    {0x2D, "KEY_DIK_X"},
    {0x2E, "KEY_DIK_C"},
    {0x2F, "KEY_DIK_V"},
    {0x30, "KEY_DIK_B"},
    {0x31, "KEY_DIK_N"},
    {0x32, "KEY_DIK_M"},
    {0x33, "KEY_DIK_COMMA"},
    {0x34, "KEY_DIK_PERIOD"},
    {0x35, "KEY_DIK_SLASH"},
    {0x36, "KEY_DIK_RSHIFT"},
    {0x37, "KEY_DIK_MULTIPLY"},
    {0x38, "KEY_DIK_LMENU"},
    {0x39, "KEY_DIK_SPACE"},
    {0x3A, "KEY_DIK_CAPITAL"},
    {0x3B, "KEY_DIK_F1"},
    {0x3C, "KEY_DIK_F2"},
    {0x3D, "KEY_DIK_F3"},
    {0x3E, "KEY_DIK_F4"},
    {0x3F, "KEY_DIK_F5"},
    {0x40, "KEY_DIK_F6"},
    {0x41, "KEY_DIK_F7"},
    {0x42, "KEY_DIK_F8"},
    {0x43, "KEY_DIK_F9"},
    {0x44, "KEY_DIK_F10"},
    {0x45, "KEY_DIK_NUMLOCK"},
    {0x46, "KEY_DIK_SCROLL"},
    {0x47, "KEY_DIK_NUMPAD7"},
    {0x48, "KEY_DIK_NUMPAD8"},
    {0x49, "KEY_DIK_NUMPAD9"},
    {0x4A, "KEY_DIK_SUBTRACT"},
    {0x4B, "KEY_DIK_NUMPAD4"},
    {0x4C, "KEY_DIK_NUMPAD5"},
    {0x4D, "KEY_DIK_NUMPAD6"},
    {0x4E, "KEY_DIK_ADD"},
    {0x4F, "KEY_DIK_NUMPAD1"},
    {0x50, "KEY_DIK_NUMPAD2"},
    {0x51, "KEY_DIK_NUMPAD3"},
    {0x52, "KEY_DIK_NUMPAD0"},
    {0x53, "KEY_DIK_DECIMAL"},
    {0x56, "KEY_DIK_OEM_102"},
    {0x57, "KEY_DIK_F11"},
    {0x58, "KEY_DIK_F12"},
    {0x64, "KEY_DIK_F13"},
    {0x65, "KEY_DIK_F14"},
    {0x66, "KEY_DIK_F15"},
    {0x70, "KEY_DIK_KANA"},
    {0x73, "KEY_DIK_ABNT_C1"},
    {0x79, "KEY_DIK_CONVERT"},
    {0x7B, "KEY_DIK_NOCONVERT"},
    {0x7D, "KEY_DIK_YEN"},
    {0x7E, "KEY_DIK_ABNT_C2"},
    {0x8D, "KEY_DIK_NUMPADEQUALS"},
    {0x90, "KEY_DIK_PREVTRACK"},
    {0x91, "KEY_DIK_AT"},
    {0x92, "KEY_DIK_COLON"},
    {0x93, "KEY_DIK_UNDERLINE"},
    {0x94, "KEY_DIK_KANJI"},
    {0x95, "KEY_DIK_STOP"},
    {0x96, "KEY_DIK_AX"},
    {0x97, "KEY_DIK_UNLABELED"},
    {0x99, "KEY_DIK_NEXTTRACK"},
    {0x9C, "KEY_DIK_NUMPADENTER"},
    {0x9D, "KEY_DIK_RCONTROL"},
    {0xA0, "KEY_DIK_MUTE"},
    {0xA1, "KEY_DIK_CALCULATOR"},
    {0xA2, "KEY_DIK_PLAYPAUSE"},
    {0xA4, "KEY_DIK_MEDIASTOP"},
    {0xAE, "KEY_DIK_VOLUMEDOWN"},
    {0xB0, "KEY_DIK_VOLUMEUP"},
    {0xB2, "KEY_DIK_WEBHOME"},
    {0xB3, "KEY_DIK_NUMPADCOMMA"},
    {0xB5, "KEY_DIK_DIVIDE"},
    {0xB7, "KEY_DIK_SYSRQ"},
    {0xB8, "KEY_DIK_RMENU"},
    {0xC5, "KEY_DIK_PAUSE"},
    {0xC7, "KEY_DIK_HOME"},
    {0xC8, "KEY_DIK_UP"},
    {0xC9, "KEY_DIK_PRIOR"},
    {0xCB, "KEY_DIK_LEFT"},
    {0xCD, "KEY_DIK_RIGHT"},
    {0xCF, "KEY_DIK_END"},
    {0xD0, "KEY_DIK_DOWN"},
    {0xD1, "KEY_DIK_NEXT"},
    {0xD2, "KEY_DIK_INSERT"},
    {0xD3, "KEY_DIK_DELETE"},
    {0xDB, "KEY_DIK_LWIN"},
    {0xDC, "KEY_DIK_RWIN"},
    {0xDD, "KEY_DIK_APPS"},
    {0xDE, "KEY_DIK_POWER"},
    {0xDF, "KEY_DIK_SLEEP"},
    {0xE3, "KEY_DIK_WAKE"},
    {0xE5, "KEY_DIK_WEBSEARCH"},
    {0xE6, "KEY_DIK_WEBFAVORITES"},
    {0xE7, "KEY_DIK_WEBREFRESH"},
    {0xE8, "KEY_DIK_WEBSTOP"},
    {0xE9, "KEY_DIK_WEBFORWARD"},
    {0xEA, "KEY_DIK_WEBBACK"},
    {0xEB, "KEY_DIK_MYCOMPUTER"},
    {0xEC, "KEY_DIK_MAIL"},
    {0xED, "KEY_DIK_MEDIASELECT"},
};

constexpr const char* kMouseTable[kMouseButtons] = {"KEY_MOUSE_LEFTCLICK", "KEY_MOUSE_RIGHTCLICK",
                                                    "KEY_MOUSE_WHEELCLICK", "KEY_MOUSE_WHEELSCROLL"};

const char* systemText(const char* name, std::int32_t subIndex) {
    return GetSystemText(name, subIndex);
}

void copyText(char* destination, std::size_t size, const char* source) {
    std::snprintf(destination, size, "%s", source != nullptr ? source : "");
}

bool mouseRefused(std::int32_t action) {
    return action >= 8 && action <= 11;
}

std::uint32_t mouseClicks() {
    return Xellib::WmMouse::getInstance()->state().pressed;
}

// The buttons of the first physical pad, from the device the input system reads.
std::uint32_t physicalPadButtons() {
    if (Xellib::UnifiedPad::padMode == Xellib::UnifiedPad::kModeDirectInput) {
        return Xellib::DirectInput::getInstance()->getSlot(0).held;
    }
    return Xellib::XInputPad::getInstance()->getSlot(0).held;
}

void renderOn(CScriptUi* element, bool on) {
    if (element != nullptr) {
        element->setRender(on, true);
    }
}

bool animEnded(const CScriptUi* element, const char* name) {
    return element->IsCurrentAnim(name) && element->IsEndAnim();
}

void loopAnim(CScriptUi& element, const char* name) {
    if (!element.IsCurrentAnim(name)) {
        element.PlayAnim(name);
    }
}

} // namespace

std::optional<std::uint8_t> KeyboardCodeNamed(std::string_view name) {
    constexpr std::string_view kPrefix = "KEY_DIK_";
    for (const CodeName& row : kKeyboardTable) {
        const std::string_view text = row.name;
        if (text.substr(kPrefix.size()) == name) {
            return static_cast<std::uint8_t>(row.code);
        }
    }
    return std::nullopt;
}

void CKeyConfigMenu::Bind(CMenuCtrlBase* owner, CGameCom* context, CFileCatalog* resources) {
    controller = owner;
    game = context;
    catalog = resources;
    base = owner->GetElement("keyconfig_base", 0);
    base->PlayAnim("out");
    base->SkipAnimToEnd();
    for (std::int32_t k = 0; k < kPanels; ++k) {
        panels[static_cast<std::size_t>(k)] = owner->GetElement("keyconfig_panel", k);
    }
    base->SetHook(
        1,
        UiHook{[this](CUiBase& element, CUiBase*) { DrawFrame(static_cast<CScriptUi&>(element)); }, nullptr});
    for (CScriptUi* panel : panels) {
        panel->SetHook(
            1, UiHook{[this](CUiBase& element, CUiBase*) { DrawPanel(static_cast<CScriptUi&>(element)); },
                      nullptr});
    }
    Load();
    capture.controller = owner;
    capture.game = context;
    capture.catalog = resources;
    capture.owner = this;
    capture.code = 0;
    copyText(capture.question, sizeof capture.question, systemText("KEYCONFIG_CHECK", 0));
    padNames.clear();
    ps4Names.clear();
    for (std::int32_t code = 0; code < kPadCodes; ++code) {
        padNames[code] = kPadGlyphNames[static_cast<std::size_t>(code)].pad;
        ps4Names[code] = kPadGlyphNames[static_cast<std::size_t>(code)].ps4;
    }
    keyboardNames.clear();
    for (const CodeName& row : kKeyboardTable) {
        keyboardNames[row.code] = row.name;
    }
    mouseNames.clear();
    for (std::int32_t button = 0; button < kMouseButtons; ++button) {
        mouseNames[button] = kMouseTable[button];
    }
    for (std::int32_t column = 0; column < kColumns; ++column) {
        base->SetSlotString(systemText("CONFIG_PAD_TYPE", column), column);
    }
}

void CKeyConfigMenu::Open() {
    state = 0;
    firstAction = 0;
    cursorRow = 0;
    cursorColumn = 0;
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        OpenUiWindowPair(common->filters, base->GetPriority() + 1, false, 2);
    }
    RefreshTexts();
    ShowHelp();
}

void CKeyConfigMenu::Update() {
    switch (state) {
    case 0:
        renderOn(base, true);
        base->PlayAnim("in");
        for (CScriptUi* panel : panels) {
            renderOn(panel, true);
        }
        state = 1;
        break;
    case 1:
        if (animEnded(base, "in")) {
            base->PlayAnim("loop");
            state = 2;
        }
        break;
    case 2:
        HandleInput();
        RefreshTexts();
        break;
    case 3:
        capture.Update();
        if (capture.state == CKeyCapture::kIdle) {
            state = 2;
            ShowHelp();
        }
        break;
    case 4:
        state = 5;
        break;
    case 5:
        if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
            CloseUiWindowPair(common->filters);
        }
        base->PlayAnim("out");
        state = 6;
        break;
    case 6:
        if (animEnded(base, "out")) {
            renderOn(base, false);
            for (CScriptUi* panel : panels) {
                renderOn(panel, false);
            }
            state = -1;
        }
        break;
    default:
        break;
    }
}

void CKeyConfigMenu::HandleInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea cells(kFirstPanelArea, kLastPanelArea, kConfigWheelArea);
    const std::int32_t actionBefore = firstAction + cursorRow;
    const std::int32_t columnBefore = cursorColumn;
    const std::int32_t clicked = cells.GetClickedArea();
    if ((pad.pressed & kConfigDecide) != 0 || clicked != 0) {
        if (clicked != 0) {
            cursorColumn = (clicked - kFirstPanelArea) / kRows;
            cursorRow = (clicked - kFirstPanelArea) % kRows;
        }
        const std::int32_t action = firstAction + cursorRow;
        if (cursorColumn == kMouse && mouseRefused(action)) {
            PlayMenuSe("sys_ng_1");
        } else {
            capture.Start(action, cursorColumn);
            state = 3;
        }
    } else if ((pad.pressed & kConfigCancel) != 0 || (mouseClicks() & Xellib::kMouseRight) != 0) {
        PlayMenuSe("sys_cancel_1");
        state = 4;
    } else if ((pad.repeated & kConfigUp) != 0 || cells.IsWheelUp()) {
        if (cursorRow > 0) {
            --cursorRow;
        } else {
            --firstAction;
        }
    } else if ((pad.repeated & kConfigDown) != 0 || cells.IsWheelDown()) {
        if (cursorRow < kRows - 1) {
            ++cursorRow;
        } else {
            ++firstAction;
        }
    } else if ((pad.repeated & kRight) != 0) {
        ++cursorColumn;
    } else if ((pad.repeated & kLeft) != 0) {
        --cursorColumn;
    } else if (const CUiScrollArea bar(kScrollArea, static_cast<float>(kRows) / kActions); bar.IsHeld()) {
        firstAction = static_cast<std::int32_t>(std::lround(bar.GetScrollRate() * kLastFirstAction));
    } else if (const std::int32_t moved = cells.GetMovedArea(); moved != 0) {
        cursorColumn = (moved - kFirstPanelArea) / kRows;
        cursorRow = (moved - kFirstPanelArea) % kRows;
    }
    firstAction = std::clamp(firstAction, 0, kLastFirstAction);
    cursorRow = std::clamp(cursorRow, 0, kRows - 1);
    cursorColumn = std::clamp(cursorColumn, 0, kColumns - 1);
    if (firstAction + cursorRow != actionBefore) {
        PlayMenuSe("sys_cursor_1");
    }
    if (cursorColumn != columnBefore) {
        PlayMenuSe("sys_cursor_1");
    }
    ShowHelp();
}

void CKeyConfigMenu::RefreshTexts() {
    BuildRowTexts();
    for (std::int32_t row = 0; row < kRows; ++row) {
        base->SetSlotString(actionNames[row], 3 + row);
    }
}

const std::map<std::int32_t, const char*>& CKeyConfigMenu::padTable() const {
    return Xellib::UnifiedPad::getLastDeviceKind() == Xellib::UnifiedPad::kDevicePlayStation ? ps4Names
                                                                                             : padNames;
}

void CKeyConfigMenu::setCell(std::int32_t row, std::int32_t column,
                             const std::map<std::int32_t, const char*>& table, std::int32_t code) {
    const auto found = table.find(code);
    if (found == table.end()) {
        return;
    }
    char expanded[kButtonTagBufferSize] = {};
    ExpandButtonTags(expanded, systemText(found->second, 0));
    copyText(cellTexts[row * kColumns + column], kTextSize, expanded);
}

void CKeyConfigMenu::BuildRowTexts() {
    for (std::int32_t row = 0; row < kRows; ++row) {
        const std::int32_t action = firstAction + row;
        const KeyAssignment& assignment = assignments[static_cast<std::size_t>(action)];
        copyText(actionNames[row], kTextSize, systemText("ACTION_CONFIG", action));
        setCell(row, kPad, padTable(), static_cast<std::int32_t>(assignment.padCode));
        setCell(row, kKeyboard, keyboardNames, assignment.keyboardKey);
        if (assignment.mouseButton < 0) {
            copyText(cellTexts[row * kColumns + kMouse], kTextSize, "-");
        } else {
            setCell(row, kMouse, mouseNames, assignment.mouseButton);
        }
    }
    for (std::int32_t column = 0; column < kColumns; ++column) {
        base->SetSlotString(systemText("CONFIG_PAD_TYPE", column), column);
    }
}

void CKeyConfigMenu::ShowHelp() {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    if (common == nullptr) {
        return;
    }
    static constexpr std::int32_t kHelpOfColumn[kColumns] = {1, 0, 2};
    CHicPanel::TEXT text;
    text.text0 = systemText("KEYCONFIG_HELP", kHelpOfColumn[cursorColumn]);
    text.text1 = capture.state != CKeyCapture::kIdle ? "" : systemText("SHOP_KEYHELP", 0);
    common->hicPanel.Open(text);
}

void CKeyConfigMenu::DrawFrame(CScriptUi& element) {
    if (state == -1) {
        return;
    }
    const float top = static_cast<float>(firstAction) / kActions;
    const float bottom = 1.0f - static_cast<float>(firstAction + kRows) / kActions;
    element.OffsetJoint("j_scbar_top", 0.0f, -kTrack * top, 0.0f);
    element.OffsetJoint("j_scbar_bottom", 0.0f, kTrack * bottom, 0.0f);
}

void CKeyConfigMenu::DrawPanel(CScriptUi& element) {
    if (state == -1) {
        return;
    }
    const std::int32_t k = element.GetIndex();
    const std::int32_t row = k % kRows;
    const std::int32_t column = k / kRows;
    element.setLocalPosition(
        Xellib::Vector4{355.0f * static_cast<float>(column), -59.0f * static_cast<float>(row), 0.0f, 1.0f});
    loopAnim(element, row == cursorRow && column == cursorColumn ? "onLoop" : "offLoop");
    if (k >= 0 && k < kPanels) {
        element.SetSlotString(cellTexts[row * kColumns + column], 0);
    }
}

std::array<KeyAssignment, CKeyConfigMenu::kActions> CKeyConfigMenu::readStored() const {
    std::array<KeyAssignment, kActions> rows{};
    for (std::int32_t action = 0; action < kActions; ++action) {
        KeyAssignment& row = rows[static_cast<std::size_t>(action)];
        const std::int32_t pad = game->GetKeyBtnConfig(action);
        row.padCode = static_cast<std::uint32_t>(
            pad >= 0 && pad < kPadCodes ? pad
                                        : DefaultKeyConfigTable[static_cast<std::size_t>(action)].button);
        row.keyboardKey = static_cast<std::uint8_t>(game->GetKeyBoardConfig(action));
        row.mouseButton = -1;
    }
    for (std::int32_t button = 0; button < kMouseButtons; ++button) {
        // A damaged save may name an action that has no row: that button is held by none.
        const std::int32_t action = game->GetKeyMouseConfig(button);
        if (action >= 0 && action < kActions) {
            rows[static_cast<std::size_t>(action)].mouseButton = button;
        }
    }
    return rows;
}

bool CKeyConfigMenu::IsChanged() const {
    return readStored() != assignments;
}

void CKeyConfigMenu::Load() {
    assignments = readStored();
}

void CKeyConfigMenu::Commit() {
    for (std::int32_t action = 0; action < kActions; ++action) {
        const KeyAssignment& row = assignments[static_cast<std::size_t>(action)];
        game->SetKeyBtnConfig(action, static_cast<std::int32_t>(row.padCode));
        game->SetKeyBoardConfig(action, row.keyboardKey);
        if (row.mouseButton >= 0) {
            game->SetKeyMouseConfig(action, row.mouseButton);
        }
    }
}

void CKeyCapture::Start(std::int32_t forAction, std::int32_t forColumn) {
    action = forAction;
    column = forColumn;
    state = 0;
    copyText(question, sizeof question, systemText("KEYCONFIG_CHECK", 0));
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->commonWindow.OpenOk(systemText("KEYCONFIG_WIN", 0));
    }
}

void CKeyCapture::Update() {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    switch (state) {
    case 0:
        state = 1;
        break;
    case 1: {
        // The key that opened the capture must be let go before any key counts.
        const auto& keys = Xellib::KeyboardPad::getInstance()->getKeyState();
        if (std::none_of(CaptureKeyTable.begin(), CaptureKeyTable.end(),
                         [&keys](std::uint8_t key) { return (keys[key] & 0x80) != 0; })) {
            state = 2;
        }
        break;
    }
    case 2:
        state = kWaiting;
        break;
    case kWaiting:
        Poll();
        if (state == kWaiting && (common == nullptr || common->commonWindow.result != 0)) {
            state = kEnding;
        } else if (state != kWaiting && state != kEnding && common != nullptr) {
            common->commonWindow.Close();
        }
        break;
    case kAsk:
        if (common == nullptr) {
            state = kEnding;
        } else if (common->commonWindow.mode == -1) {
            common->commonWindow.OpenYesNo(question, true);
            state = kAsking;
        }
        break;
    case kAsking: {
        const std::int32_t answer = common != nullptr ? common->commonWindow.result : 2;
        if (answer == 1) {
            assign();
        } else if (answer != 0) {
            state = kEnding;
        }
        break;
    }
    case kAssigned:
        state = kEnding;
        break;
    case kEnding:
        state = 8;
        break;
    case 8:
        state = kIdle;
        break;
    default:
        break;
    }
}

void CKeyCapture::found(std::int32_t holder) {
    if (holder != -1) {
        state = kAsk;
    } else {
        assign();
    }
}

void CKeyCapture::assign() {
    if (column == CKeyConfigMenu::kPad) {
        AssignPad();
    } else if (column == CKeyConfigMenu::kKeyboard) {
        AssignKeyboard();
    } else {
        AssignMouse();
    }
    state = kAssigned;
}

void CKeyCapture::Poll() {
    if (column == CKeyConfigMenu::kPad) {
        if (Xellib::Pad(0).pressed == 0) {
            return;
        }
        const std::uint32_t buttons = physicalPadButtons();
        if (buttons == 0) {
            // A key or mouse button bound to a logical button is no pad button.
            if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
                common->commonWindow.Close();
            }
            state = kEnding;
            return;
        }
        code = std::countr_zero(buttons);
        found(FindPadAction(code));
    } else if (column == CKeyConfigMenu::kKeyboard) {
        const auto& keys = Xellib::KeyboardPad::getInstance()->getKeyState();
        const auto key = std::find_if(CaptureKeyTable.begin(), CaptureKeyTable.end(),
                                      [&keys](std::uint8_t k) { return (keys[k] & 0x80) != 0; });
        if (key == CaptureKeyTable.end()) {
            return;
        }
        code = *key;
        found(FindKeyAction(code));
    } else {
        const Xellib::WmMouseState& mouse = Xellib::WmMouse::getInstance()->state();
        if (mouse.frameWheel != 0) {
            code = 3;
        } else if ((mouse.pressed & Xellib::kMouseMiddle) != 0) {
            code = 2;
        } else if ((mouse.pressed & Xellib::kMouseRight) != 0) {
            code = 1;
        } else if ((mouse.pressed & Xellib::kMouseLeft) != 0) {
            code = 0;
        } else {
            return;
        }
        found(FindMouseAction(code));
    }
}

namespace {

// The action whose control of one column is the value, -1 when none.
template <typename Field, typename Value>
std::int32_t holderOf(const std::array<KeyAssignment, CKeyConfigMenu::kActions>& rows, Field field,
                      Value value) {
    for (std::int32_t a = 0; a < CKeyConfigMenu::kActions; ++a) {
        if (rows[static_cast<std::size_t>(a)].*field == value) {
            return a;
        }
    }
    return -1;
}

// The captured control to the action; its holder takes the action's old control of that column.
template <typename Field, typename Value>
void exchange(std::array<KeyAssignment, CKeyConfigMenu::kActions>& rows, std::int32_t action, Field field,
              Value value) {
    const std::int32_t holder = holderOf(rows, field, value);
    KeyAssignment& mine = rows[static_cast<std::size_t>(action)];
    if (holder != -1) {
        rows[static_cast<std::size_t>(holder)].*field = mine.*field;
    }
    mine.*field = value;
}

} // namespace

std::int32_t CKeyCapture::FindPadAction(std::int32_t padCode) const {
    return holderOf(owner->assignments, &KeyAssignment::padCode, static_cast<std::uint32_t>(padCode));
}

std::int32_t CKeyCapture::FindKeyAction(std::int32_t key) const {
    return holderOf(owner->assignments, &KeyAssignment::keyboardKey, static_cast<std::uint8_t>(key));
}

std::int32_t CKeyCapture::FindMouseAction(std::int32_t button) const {
    return holderOf(owner->assignments, &KeyAssignment::mouseButton, button);
}

void CKeyCapture::AssignPad() {
    exchange(owner->assignments, action, &KeyAssignment::padCode, static_cast<std::uint32_t>(code));
}

void CKeyCapture::AssignKeyboard() {
    exchange(owner->assignments, action, &KeyAssignment::keyboardKey, static_cast<std::uint8_t>(code));
}

void CKeyCapture::AssignMouse() {
    exchange(owner->assignments, action, &KeyAssignment::mouseButton, code);
}
