#include "Game/Context/GameCom.h"

#include "Game/Camera/CameraOptions.h"
#include "Game/Context/VariableName.h"
#include "Game/Main/WinMain.h"
#include "Game/Presentation/EffectNameVariants.h"
#include "Menu/KeyConfigMenu.h"
#include "Menu/SoundVolumes.h"
#include "Runtime/Private/BrightnessTint.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/IEvent.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace {

struct KeyConfigEntry {
    std::int32_t button;
    std::uint8_t key;
};

// Entry NN of the key variables: the logical button it drives and its default key.
const auto& kKeyConfig = DefaultKeyConfigTable;

constexpr std::array<KeyConfigEntry, 26> kMenuBindings = {
    {{7, 0x22},  {7, 0x1C},  {4, 0x23},  {4, 0x0E},  {6, 0x21},  {5, 0x14},  {17, 0x11},
     {19, 0x1F}, {18, 0x20}, {20, 0x1E}, {21, 0x17}, {23, 0x24}, {22, 0x26}, {24, 0x25},
     {0, 0xC8},  {2, 0xD0},  {1, 0xCD},  {3, 0xCB},  {9, 0x13},  {8, 0x15},  {11, 0x12},
     {10, 0x16}, {13, 0x2F}, {12, 0x31}, {14, 0x0F}, {15, 0x39}}};

// The unified pad's mask slot of mouse input 0..3 (left, right, middle, wheel).
constexpr std::array<int, 4> kMouseSlots = {Xellib::kMouseMaskLeft, Xellib::kMouseMaskRight,
                                            Xellib::kMouseMaskMiddle, Xellib::kMouseMaskWheel};

constexpr std::array<int, 5> kTextCodes = {0, 1, 10, 11, 9};
constexpr std::array<int, 4> kVoiceCodes = {0, 1, 11, 9};

std::u16string closeMessage(int code) {
    switch (code) {
    case 0:
        return u"ゲームを終了します。よろしいですか？\nセーブをしていないデータは保存されません。";
    case 9:
        return u"게임을 종료하겠습니까?\n저장하지 않은 데이터는 사라집니다.";
    case 10:
        return u"即將結束遊戲。確定要繼續嗎？\n將會遺失尚未保存的資料。";
    case 11:
        return u"即将结束游戏。确定要继续吗？\r\n将会遗失尚未保存的资料。";
    default:
        return u"This will exit the game. Are you sure?\nAny unsaved data will not be saved.";
    }
}

Xellib::UnifiedPad& pad() {
    return *Xellib::UnifiedPad::getInstance();
}

void clearMapping() {
    pad().clearBindings();
    for (int slot : kMouseSlots) {
        pad().state().mouseMasks[static_cast<std::size_t>(slot)] = 0;
    }
}

void setMouseMask(std::int32_t input, std::uint32_t mask) {
    pad().state().mouseMasks[static_cast<std::size_t>(kMouseSlots[static_cast<std::size_t>(input)])] = mask;
}

} // namespace

void ApplyFixedKeyBindings() {
    clearMapping();
    for (const KeyConfigEntry& pair : kMenuBindings) {
        pad().addKeyBinding(pair.button, pair.key);
        pad().addButtonBinding(pair.button, 1u << pair.button);
    }
}

std::int32_t CGameCom::GetKeyBtnConfig(std::int32_t action) const {
    return GetVar(FormatVariableName("KeyBtnConfig%02d", action).text);
}

std::int32_t CGameCom::GetKeyBoardConfig(std::int32_t action) const {
    return GetVar(FormatVariableName("KeyBoardConfig%02d", action).text) & 0xFF;
}

void CGameCom::SetKeyBtnConfig(std::int32_t action, std::int32_t button) {
    SetVar(FormatVariableName("KeyBtnConfig%02d", action).text, button);
}

void CGameCom::SetKeyBoardConfig(std::int32_t action, std::int32_t key) {
    SetVar(FormatVariableName("KeyBoardConfig%02d", action).text, key & 0xFF);
}

std::int32_t CGameCom::GetKeyMouseConfig(std::int32_t input) const {
    return GetVar(FormatVariableName("KeyMouseConfig%02d", input).text);
}

void CGameCom::SetKeyMouseConfig(std::int32_t entry, std::int32_t input) {
    SetVar(FormatVariableName("KeyMouseConfig%02d", input).text, entry);
}

void CGameCom::ApplyKeyConfig() {
    clearMapping();
    for (std::size_t entry = 0; entry < kKeyConfig.size(); ++entry) {
        const std::int32_t row = kKeyConfig[entry].button;
        // The masks are 32 bits wide: a stored number past them wraps.
        const std::uint32_t bit =
            static_cast<std::uint32_t>(GetKeyBtnConfig(static_cast<std::int32_t>(entry))) & 31u;
        pad().addButtonBinding(row, 1u << bit);
        pad().addKeyBinding(row,
                            static_cast<std::uint8_t>(GetKeyBoardConfig(static_cast<std::int32_t>(entry))));
    }
    for (std::int32_t input = 0; input < 4; ++input) {
        const std::int32_t entry = GetKeyMouseConfig(input);
        if (entry < 0 || entry >= static_cast<std::int32_t>(kKeyConfig.size())) {
            // A damaged save must not index past the table: that input drives nothing.
            char line[96];
            std::snprintf(line, sizeof line, "KeyMouseConfig%02d holds %d, outside the key table", input,
                          entry);
            Xellib::DebugLog::getInstance().printError(tsd::string(line));
            setMouseMask(input, 0);
            continue;
        }
        setMouseMask(input, 1u << kKeyConfig[static_cast<std::size_t>(entry)].button);
    }
}

void CGameCom::SetDefaultKeyConfig(CGameCom* game) {
    clearMapping();
    for (std::size_t entry = 0; entry < kKeyConfig.size(); ++entry) {
        const DefaultKeyConfig& e = kKeyConfig[entry];
        pad().addKeyBinding(e.button, e.key);
        pad().addButtonBinding(e.button, 1u << e.button);
        if (game != nullptr) {
            game->SetKeyBtnConfig(static_cast<std::int32_t>(entry), e.button);
            game->SetKeyBoardConfig(static_cast<std::int32_t>(entry), e.key);
        }
    }
    setMouseMask(0, 0x40);
    setMouseMask(1, 0x20);
    setMouseMask(2, 0x200);
    setMouseMask(3, 0x80);
    if (game != nullptr) {
        // Every mouse input goes back to its default action, the wheel included.
        game->SetKeyMouseConfig(0, 0);
        game->SetKeyMouseConfig(1, 1);
        game->SetKeyMouseConfig(12, 2);
        game->SetKeyMouseConfig(3, 3);
    }
}

std::int32_t CGameCom::GetCameraRollSpeedLevel() const {
    return std::clamp(GetVar("CameraRollSpeedLevel"), 1, 5);
}

std::int32_t CGameCom::GetBrightnessLevel() const {
    return std::clamp(GetVar("BrightnesslLevel"), 1, 10);
}

void CGameCom::ApplyOptionSettings() {
    ApplySoundVolumes(*this);
    try {
        SetBloodColor(GetVar("BloodColor"));
    } catch (const std::out_of_range&) {
        // Start settings without the blood colours keep the last ones; the other options still apply.
        Xellib::DebugLog::getInstance().printError(
            tsd::string("blood colours missing from the start settings"));
    }
    // Kept here as well; the game camera reads its own record.
    cameraReverseLR = GetFlag("ReverseLRCamera");
    cameraReverseUpDown = GetFlag("ReverseUpDownCamera");
    cameraSpeedIndex = std::clamp(GetCameraRollSpeedLevel() - 1, 0, 4);
    cameraSlowZoom = GetFlag("SlowZoomCamera");
    ApplyCameraOptionSettings(cameraReverseLR, cameraReverseUpDown, cameraSpeedIndex, cameraSlowZoom);
    vibration = GetFlag("VibrationController");
    XelEngine::Component::InputPadBase::setVibrationAll(vibration != 0);
    XelEngine::setBrightnessLevel(GetBrightnessLevel() - 1);
    if (eventObject != nullptr) {
        eventObject->GetParent()->Send(CHashWrap("FixOptionSetting"), nullptr);
    }
}

std::int32_t CGameCom::GetTextLanguageIndex() {
    CGameCom* game = GetGlobal();
    const int code = GetTextLanguage();
    for (std::size_t index = 0; index < kTextCodes.size(); ++index) {
        if (kTextCodes[index] == code) {
            if (game != nullptr) {
                game->textLanguageIndex = static_cast<std::int32_t>(index);
            }
            return static_cast<std::int32_t>(index);
        }
    }
    return game != nullptr ? game->textLanguageIndex : 1;
}

std::int32_t CGameCom::GetVoiceLanguageIndex() {
    const int code = GetVoiceLanguage();
    for (std::size_t index = 0; index < kVoiceCodes.size(); ++index) {
        if (kVoiceCodes[index] == code) {
            voiceLanguageIndex = static_cast<std::int32_t>(index);
            break;
        }
    }
    return voiceLanguageIndex;
}

void CGameCom::SetTextLanguage(std::int32_t index) {
    textLanguageIndex = index;
    const int code = index >= 0 && index < static_cast<std::int32_t>(kTextCodes.size())
                         ? kTextCodes[static_cast<std::size_t>(index)]
                         : 1;
    SetTextLanguageCode(code);
    SetVar("TextLanguage", index);
    Xellib::Config::set("System", "TextLanguage", index);
    if (Xellib::Hardware* hardware = Xellib::Hardware::getInstance()) {
        hardware->setCloseConfirmation(closeMessage(code), u"Sabrelune");
    }
}

void CGameCom::SetVoiceLanguage(std::int32_t index) {
    voiceLanguageIndex = index;
    const int code = index >= 0 && index < static_cast<std::int32_t>(kVoiceCodes.size())
                         ? kVoiceCodes[static_cast<std::size_t>(index)]
                         : 1;
    SetVoiceLanguageCode(code);
    SetVar("VoiceLanguage", index);
    Xellib::Config::set("System", "VoiceLanguage", index);
}

void CGameCom::ApplyLanguageSettings() {
    const int textCode = GetTextLanguage();
    const int voiceCode = GetVoiceLanguage() == 10 ? 11 : GetVoiceLanguage();

    const std::int32_t savedText = GetVar("TextLanguage");
    std::int32_t fileText = 0;
    if (savedText >= 0 && savedText <= 4) {
        SetTextLanguage(savedText);
    } else if (Xellib::Config::get("System", "TextLanguage", fileText), fileText >= 0 && fileText <= 4) {
        SetTextLanguage(fileText);
    } else {
        SetTextLanguage(1);
        for (std::size_t index = 0; index < kTextCodes.size(); ++index) {
            if (kTextCodes[index] == textCode) {
                SetTextLanguage(static_cast<std::int32_t>(index));
            }
        }
    }

    const std::int32_t savedVoice = GetVar("VoiceLanguage");
    std::int32_t fileVoice = 0;
    if (savedVoice >= 0 && savedVoice <= 3) {
        SetVoiceLanguage(savedVoice);
    } else if (Xellib::Config::get("System", "VoiceLanguage", fileVoice), fileVoice >= 0 && fileVoice <= 3) {
        SetVoiceLanguage(fileVoice);
    } else {
        SetVoiceLanguage(1);
        for (std::size_t index = 0; index < kVoiceCodes.size(); ++index) {
            if (kVoiceCodes[index] == voiceCode) {
                SetVoiceLanguage(static_cast<std::int32_t>(index));
            }
        }
    }
    Xellib::Config::save(CurrentSettingsPath());
}
