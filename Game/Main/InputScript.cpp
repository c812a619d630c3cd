#include "Game/Main/InputScript.h"

#include "Menu/KeyConfigMenu.h"
#include "Platform/Input/XInput.h"
#include "Platform/Windows/User.h"
#include "Runtime/Private/DataBase/ActionNames.h"
#include "Xellib/Source/Input/ScriptedInput.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/Dx11Window.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace {

// Physical pad bits as the XInput pad reports them, and the XInput button that makes each.
struct PhysicalButton {
    std::uint32_t bit;
    WORD button;
};
constexpr PhysicalButton kPhysicalButtons[] = {
    {0x1, XINPUT_GAMEPAD_DPAD_UP},
    {0x2, XINPUT_GAMEPAD_DPAD_RIGHT},
    {0x4, XINPUT_GAMEPAD_DPAD_DOWN},
    {0x8, XINPUT_GAMEPAD_DPAD_LEFT},
    {0x10, XINPUT_GAMEPAD_B},
    {0x20, XINPUT_GAMEPAD_Y},
    {0x40, XINPUT_GAMEPAD_X},
    {0x80, XINPUT_GAMEPAD_A},
    {0x100, XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {0x200, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {0x1000, XINPUT_GAMEPAD_RIGHT_THUMB},
    {0x2000, XINPUT_GAMEPAD_LEFT_THUMB},
    {0x4000, XINPUT_GAMEPAD_START},
    {0x8000, XINPUT_GAMEPAD_BACK},
};
// The XInput pad's own buttons by their script names.
struct NamedXInputButton {
    std::string_view name;
    WORD button;
};
constexpr NamedXInputButton kXInputNames[] = {
    {"XInput_Up", XINPUT_GAMEPAD_DPAD_UP},
    {"XInput_Down", XINPUT_GAMEPAD_DPAD_DOWN},
    {"XInput_Left", XINPUT_GAMEPAD_DPAD_LEFT},
    {"XInput_Right", XINPUT_GAMEPAD_DPAD_RIGHT},
    {"XInput_Start", XINPUT_GAMEPAD_START},
    {"XInput_Back", XINPUT_GAMEPAD_BACK},
    {"XInput_LS", XINPUT_GAMEPAD_LEFT_THUMB},
    {"XInput_RS", XINPUT_GAMEPAD_RIGHT_THUMB},
    {"XInput_LB", XINPUT_GAMEPAD_LEFT_SHOULDER},
    {"XInput_RB", XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {"XInput_A", XINPUT_GAMEPAD_A},
    {"XInput_B", XINPUT_GAMEPAD_B},
    {"XInput_X", XINPUT_GAMEPAD_X},
    {"XInput_Y", XINPUT_GAMEPAD_Y},
};
constexpr std::uint32_t kRightTriggerBit = 0x400;
constexpr std::uint32_t kLeftTriggerBit = 0x800;
constexpr std::string_view kKeyPrefix = "Key_";
// The mouse's buttons by their script names, with the window messages of their press and release.
struct NamedMouseButton {
    std::string_view name;
    std::uint32_t bit;
    UINT down;
    UINT up;
    WPARAM held;
};
constexpr NamedMouseButton kMouseNames[] = {
    {"Mouse_Left", Xellib::kMouseLeft, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
    {"Mouse_Right", Xellib::kMouseRight, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
    {"Mouse_Middle", Xellib::kMouseMiddle, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON},
};

// The message flags of the mouse buttons held.
std::uint32_t heldFlags(std::uint32_t mouse) {
    std::uint32_t flags = 0;
    for (const NamedMouseButton& button : kMouseNames) {
        if ((mouse & button.bit) != 0) {
            flags |= static_cast<std::uint32_t>(button.held);
        }
    }
    return flags;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        std::size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') {
            ++end;
        }
        if (end > i) {
            out.push_back(line.substr(i, end - i));
        }
        i = end;
    }
    return out;
}

// Fills the frame's logical and XInput buttons.
void buttonsOf(std::string_view text, int line, PadFrame& pad) {
    if (text == "-") {
        return;
    }
    std::uint32_t& bits = pad.buttons;
    for (std::string_view name : split(text, '+')) {
        const auto own = std::find_if(std::begin(kXInputNames), std::end(kXInputNames),
                                      [&](const NamedXInputButton& b) { return b.name == name; });
        if (own != std::end(kXInputNames)) {
            pad.physical = static_cast<std::uint16_t>(pad.physical | own->button);
            continue;
        }
        if (name.starts_with(kKeyPrefix)) {
            const std::optional<std::uint8_t> code = KeyboardCodeNamed(name.substr(kKeyPrefix.size()));
            if (!code) {
                throw InputScriptError(line, "unknown key \"" + std::string(name) + "\"");
            }
            pad.keys.set(*code);
            continue;
        }
        const auto mouse = std::find_if(std::begin(kMouseNames), std::end(kMouseNames),
                                        [&](const NamedMouseButton& b) { return b.name == name; });
        if (mouse != std::end(kMouseNames)) {
            pad.mouse |= mouse->bit;
            continue;
        }
        if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
            std::uint32_t mask = 0;
            const auto [end, error] = std::from_chars(name.data() + 2, name.data() + name.size(), mask, 16);
            if (error != std::errc() || end != name.data() + name.size() || mask == 0 || mask >= (1u << 25)) {
                throw InputScriptError(line, "bad button mask \"" + std::string(name) + "\"");
            }
            bits |= mask;
            continue;
        }
        const auto& names = XelEngine::Component::Action::PadButtonNames;
        const auto found = std::find_if(names.begin(), names.end(), [&](const char* n) { return name == n; });
        if (found == names.end()) {
            throw InputScriptError(line, "unknown button \"" + std::string(name) + "\"");
        }
        bits |= 1u << static_cast<unsigned>(found - names.begin());
    }
}

float stickOf(std::string_view text, int line) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < -1.0f ||
        value > 1.0f) {
        throw InputScriptError(line, "stick value \"" + std::string(text) + "\" is not in [-1, 1]");
    }
    return value;
}

// "@x,y": a client-area pixel, each coordinate 0 to 32767.
void pointerOf(std::string_view text, int line, PadFrame& pad) {
    const auto bad = [&] {
        return InputScriptError(line, "pointer \"" + std::string(text) + "\" is not @x,y in client pixels");
    };
    const std::size_t comma = text.find(',');
    if (text.size() < 4 || text[0] != '@' || comma == std::string_view::npos) {
        throw bad();
    }
    const auto number = [&](std::string_view digits, std::int32_t& out) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || out < 0 ||
            out > 32767) {
            throw bad();
        }
    };
    number(text.substr(1, comma - 1), pad.pointerX);
    number(text.substr(comma + 1), pad.pointerY);
}

std::int16_t thumb(float value) {
    return static_cast<std::int16_t>(std::lround(value * 32767.0f));
}

} // namespace

InputScriptError::InputScriptError(int line, const std::string& why)
    : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + why : why), _line(line) {}

InputScript InputScript::parse(std::string_view text) {
    InputScript script;
    int number = 0;
    for (std::string_view line : split(text, '\n')) {
        ++number;
        if (const std::size_t comment = line.find('#'); comment != std::string_view::npos) {
            line = line.substr(0, comment);
        }
        std::vector<std::string_view> parts = fields(line);
        if (parts.empty()) {
            continue;
        }
        Row row;
        if (parts.size() > 1 && parts.back().front() == '@') {
            pointerOf(parts.back(), number, row.pad);
            parts.pop_back();
        }
        if (parts.size() != 2 && parts.size() != 4 && parts.size() != 6) {
            throw InputScriptError(number,
                                   "a row is: frame buttons [left-x left-y [right-x right-y]] [@x,y]");
        }
        row.line = number;
        const auto [end, error] =
            std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), row.frame);
        if (error != std::errc() || end != parts[0].data() + parts[0].size() || row.frame < 0) {
            throw InputScriptError(number, "bad frame \"" + std::string(parts[0]) + "\"");
        }
        if (!script._rows.empty() && row.frame <= script._rows.back().frame) {
            throw InputScriptError(number, "frame " + std::to_string(row.frame) + " does not follow frame " +
                                               std::to_string(script._rows.back().frame));
        }
        buttonsOf(parts[1], number, row.pad);
        if (parts.size() >= 4) {
            row.pad.leftX = stickOf(parts[2], number);
            row.pad.leftY = stickOf(parts[3], number);
        }
        if (parts.size() == 6) {
            row.pad.rightX = stickOf(parts[4], number);
            row.pad.rightY = stickOf(parts[5], number);
        }
        script._rows.push_back(row);
    }
    return script;
}

InputScript InputScript::load(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw InputScriptError(0, "cannot be read");
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parse(text.str());
}

PadFrame InputScript::at(int frame) const {
    const auto after = std::upper_bound(_rows.begin(), _rows.end(), frame,
                                        [](int f, const Row& row) { return f < row.frame; });
    return after == _rows.begin() ? PadFrame{} : std::prev(after)->pad;
}

void ScriptedPad::applyToUnifiedPad() {
    const PadFrame pad = _script.at(_frame++);
    Xellib::UnifiedPad* unified = Xellib::UnifiedPad::getInstance();
    unified->advanceRow(0, pad.buttons);
    Xellib::UnifiedPadRow& row = unified->state().rows[0];
    row.leftX = pad.leftX;
    row.leftY = pad.leftY;
    row.rightX = pad.rightX;
    row.rightY = pad.rightY;
}

void ScriptedPad::applyKeysAndMouse(const PadFrame& pad) {
    for (std::size_t code = 0; code < pad.keys.size(); ++code) {
        if (pad.keys[code] != _keys[code]) {
            Xellib::ScriptedInput::setKey(static_cast<std::uint8_t>(code), pad.keys[code]);
        }
    }
    _keys = pad.keys;
    HWND window = Xellib::Dx11Window::getInstance()->getWindowHandle();
    if (window != nullptr) {
        const bool moved = pad.pointerX >= 0 && (pad.pointerX != _pointerX || pad.pointerY != _pointerY);
        if (pad.pointerX >= 0) {
            _pointerX = pad.pointerX;
            _pointerY = pad.pointerY;
        }
        const LPARAM at = MAKELPARAM(static_cast<WORD>(_pointerX), static_cast<WORD>(_pointerY));
        // The mouse's buttons count while it was last seen over the client area.
        if (moved || (pad.mouse & ~_mouse) != 0) {
            PostMessageA(window, WM_MOUSEMOVE, static_cast<WPARAM>(heldFlags(_mouse)), at);
        }
        for (const NamedMouseButton& button : kMouseNames) {
            const bool down = (pad.mouse & button.bit) != 0;
            if (down != ((_mouse & button.bit) != 0)) {
                PostMessageA(window, down ? button.down : button.up, down ? button.held : 0, at);
            }
        }
    }
    _mouse = pad.mouse;
}

void ScriptedPad::applyToXInput() {
    const PadFrame pad = _script.at(_frame++);
    applyKeysAndMouse(pad);
    const Xellib::UnifiedPadState& state = Xellib::UnifiedPad::getInstance()->state();
    XINPUT_GAMEPAD gamepad{};
    gamepad.wButtons = pad.physical;
    for (int k = 0; k < Xellib::kPadButtonCount; ++k) {
        if ((pad.buttons & (1u << k)) == 0) {
            continue;
        }
        const auto& masks = state.buttonLists[static_cast<std::size_t>(k)];
        if (masks.empty()) {
            throw std::logic_error("no pad button is bound to logical button " + std::to_string(k));
        }
        const std::uint32_t physical = masks.front();
        bool made = false;
        for (const PhysicalButton& b : kPhysicalButtons) {
            if ((physical & b.bit) != 0) {
                gamepad.wButtons |= b.button;
                made = true;
            }
        }
        if ((physical & kRightTriggerBit) != 0) {
            gamepad.bRightTrigger = 255;
            made = true;
        }
        if ((physical & kLeftTriggerBit) != 0) {
            gamepad.bLeftTrigger = 255;
            made = true;
        }
        if (!made) {
            throw std::logic_error("logical button " + std::to_string(k) + " is bound to no XInput button");
        }
    }
    // The pad rows report y downwards; XInput's y points up.
    gamepad.sThumbLX = thumb(pad.leftX);
    gamepad.sThumbLY = thumb(-pad.leftY);
    gamepad.sThumbRX = thumb(pad.rightX);
    gamepad.sThumbRY = thumb(-pad.rightY);
    Xellib::ScriptedInput::setGamepad(gamepad);
}
