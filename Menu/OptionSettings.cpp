// Where every option lives, how its screen value maps to the stored one, its default and the settings
// file.
#include "Menu/OptionUiCtrl.h"

#include "Game/Context/GameCom.h"
#include "Game/Main/WinMain.h"
#include "Menu/SoundVolumes.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/SwapChainVideo.h"

#include <algorithm>
#include <cmath>
#include <string>

// The position in this table is the item number that ReadItem, ApplyOne, ResetOne and the menu's
// page ranges test by value, so moving or inserting a row shifts them all. A row holds the page,
// the value type that sets the range and the way the row is drawn, and the game variable or flag.
// Rows with an empty name live elsewhere: items 12 to 20 in settings keys and language calls, 11
// on the key page, and 23 is not stored at all.
const std::array<OptionItem, kOptionItems> OptionItemTable = {{
    {0, 1, "SndVolMaster"},
    {0, 1, "SndVolBGM"},
    {0, 1, "SndVolSE"},
    {0, 1, "SndVolVoice"},
    {0, 1, "SndVolDemo"},
    {1, 0, "ReverseUpDownCamera"},
    {1, 0, "ReverseLRCamera"},
    {1, 3, "CameraRollSpeedLevel"},
    {1, 0, "VibrationController"},
    {1, 0, "SlowZoomCamera"},
    {1, 0, "LockonHold"},
    {1, 7, ""},
    {2, 5, ""},
    {2, 6, ""},
    {2, 10, ""},
    {2, 9, ""},
    {2, 0, ""},
    {2, 0, ""},
    {2, 0, ""},
    {2, 0, ""},
    {2, 0, ""},
    {2, 4, "BrightnesslLevel"},
    {2, 0, "BloodColor"},
    {2, 8, ""},
    {3, 0, "DispCoolTimingUi"},
    {3, 0, "DispWeaponUi"},
    {3, 0, "DispPlayerHpUi"},
    {3, 0, "DispComboUi"},
    {3, 0, "DispRenzetuUi"},
    {3, 0, "DispInfoUi"},
    {3, 0, "DispQuestClearUi"},
    {3, 0, "DispBossHpUi"},
    {3, 0, "DispDemoJimakuUi"},
    {3, 0, "DispKakeaiUi"},
    {3, 0, "DispLockonUi"},
    {3, 0, "DispDestinationUi"},
    {3, 0, "DispReloadFilterUi"},
    {3, 0, "DispPinchFilterUi"},
    {3, 0, "DispCoolFinishUi"},
    {3, 0, "DispActUiAll"},
}};

// Maps a list entry to the stored mode: entry 1 stores 2, and a stored 2 reads back as entry 1.
const std::array<std::int32_t, 3> WindowModeTable = {0, 2, 1};
const std::array<WindowSize, 10> WindowSizeTable = {{{640, 360},
                                                     {854, 480},
                                                     {960, 540},
                                                     {1024, 576},
                                                     {1280, 720},
                                                     {1440, 810},
                                                     {1600, 900},
                                                     {1920, 1080},
                                                     {2560, 1440},
                                                     {3840, 2160}}};
const std::array<std::int32_t, 2> FrameRateTable = {30, 60};
// One row per preset, holding the screen values of items 16 to 20 in that order. For the four
// switches 0 means on, and the fifth number picks from FrameRateTable: row 0 turns all four off at
// 30 frames, row 2 turns all four on at 60.
const std::array<std::array<std::int32_t, 5>, 3> GraphicsPresetTable = {{
    {1, 1, 1, 1, 0},
    {0, 0, 1, 0, 1},
    {0, 0, 0, 0, 1},
}};

namespace {

constexpr const char* kSection = "System";
// Items 16-19: keys that are 1 when the screen shows "on" (0).
constexpr const char* kSwitchKeys[] = {"Shadow", "Outline", "AnisotropicFiltering", "AntiAliasing"};
// The position is the language index written to the settings, the number is the system language
// code. Code 10 is text index 2 but is no voice code, so the voice then falls back to index 0.
constexpr std::int32_t kTextCodes[] = {0, 1, 10, 11, 9};
constexpr std::int32_t kVoiceCodes[] = {0, 1, 11, 9};
constexpr float kDefaultVolume = 1.0f;

std::int32_t key(const char* name) {
    // Starting from 0 makes a lookup that writes nothing read as 0.
    std::int32_t value = 0;
    Xellib::Config::get(kSection, name, value);
    return value;
}

// The list entry whose stored value is the given one, else entry 0.
template <typename Table> std::int32_t entryOf(const Table& table, std::int32_t value) {
    const auto found = std::find(table.begin(), table.end(), value);
    return found != table.end() ? static_cast<std::int32_t>(found - table.begin()) : 0;
}

// An entry of a list, entry 0 for one outside it.
template <typename Table> const auto& entryAt(const Table& table, std::int32_t index) {
    // The sign is tested before the cast, since -1 as a size would become a huge index. Index 3 in
    // the three window modes gives entry 0.
    return table[index >= 0 && static_cast<std::size_t>(index) < table.size()
                     ? static_cast<std::size_t>(index)
                     : 0];
}

void confineCursor(std::int32_t mode) {
    Xellib::WmMouse::getInstance()->clipCursor(mode != 2);
}

// The keys and the swap chain's next size.
void resizeWindow(const WindowSize& size) {
    Xellib::Config::set(kSection, "WindowWidth", size.width);
    Xellib::Config::set(kSection, "WindowHeight", size.height);
    Xellib::SwapChainVideo* swapChain = Xellib::Hardware::getInstance()->getSwapChain();
    // The new size has to be in place before the resize is requested.
    swapChain->setWindowSize(size.width, size.height);
    swapChain->requestResize();
}

// Does not check the range: callers must pass an item inside the table.
const char* variableOf(std::int32_t item) {
    return OptionItemTable[static_cast<std::size_t>(item)].variable;
}

// The index of a language code in a list of codes, else 0.
template <std::size_t N> std::int32_t indexOfCode(const std::int32_t (&codes)[N], std::int32_t code) {
    for (std::size_t i = 0; i < N; ++i) {
        if (codes[i] == code) {
            return static_cast<std::int32_t>(i);
        }
    }
    return 0;
}

} // namespace

// Turns an item into its number in the OPTION_ITEM and OPTION_HELP texts, whose order differs from
// the table's. Items 15 and 23 are placed by hand; for the others each line below shifts the
// number from one item onwards. Item 10 gives 11, item 16 gives 16 + 1 + 1 - 1 = 17, and item 24
// gives 25. No two items share a number, and 12 is not used.
std::int32_t OptionTextNumber(std::int32_t item) {
    if (item == 15) {
        return 22;
    }
    if (item == 23) {
        return 5;
    }
    std::int32_t number = item;
    number += item >= 5 ? 1 : 0;
    number += item >= 11 ? 1 : 0;
    number -= item >= 16 ? 1 : 0;
    number += item >= 21 ? 1 : 0;
    number -= item >= 24 ? 1 : 0;
    return number;
}

// Holds a screen value to the range of its type. List types and items outside the table pass
// through unchanged, so whoever indexes with such a value has to bound it, as entryAt does.
std::int32_t ClampOptionValue(std::int32_t item, std::int32_t value) {
    if (item < 0 || item >= kOptionItems) {
        return value;
    }
    switch (OptionItemTable[static_cast<std::size_t>(item)].type) {
    case 0:
        return std::clamp(value, 0, 1);
    case 1:
        return std::clamp(value, 0, 10);
    case 2:
        return std::clamp(value, 0, 2);
    case 3:
        return std::clamp(value, 1, 5);
    case 4:
        return std::clamp(value, 1, 10);
    default:
        return value;
    }
}

// Reads the stored setting, not the menu's values, and turns it into a screen value. It is the
// inverse of ApplyOne, so a change to one mapping needs the same change in the other.
std::int32_t COptionMenu::ReadItem(std::int32_t item) {
    if (item < 0 || item >= kOptionItems) {
        return 0;
    }
    std::int32_t value = 0;
    if (item <= 4) {
        // A damaged saved volume reads as its default.
        const float volume = game->GetVarFloat(variableOf(item));
        const float stored = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : kDefaultVolume;
        // The cast truncates, so the small addition keeps a product a hair below a step from
        // losing it: 6.99999 becomes 7, not 6. A stored 0.75 still reads 7.
        value = static_cast<std::int32_t>(stored * 10.0f + 1e-4f);
    } else if (item == 5 || item == 6) {
        value = game->GetFlag(variableOf(item));
    } else if (item == 7 || item == 21 || item == 22) {
        value = game->GetVar(variableOf(item));
    } else if (item >= 8 && item <= 10) {
        // These flags are stored the other way round: a set flag is screen value 0, the first
        // choice.
        value = game->GetFlag(variableOf(item)) == 0 ? 1 : 0;
    } else if (item == 12) {
        value = entryOf(WindowModeTable, key("WindowMode"));
    } else if (item == 13) {
        const std::int32_t width = key("WindowWidth");
        const std::int32_t height = key("WindowHeight");
        // One matching side is enough, and the first such row wins: 1920 by 1200 reads as entry 7
        // through its width. With neither side listed the result is entry 0.
        const auto found =
            std::find_if(WindowSizeTable.begin(), WindowSizeTable.end(),
                         [&](const WindowSize& row) { return row.width == width || row.height == height; });
        value =
            found != WindowSizeTable.end() ? static_cast<std::int32_t>(found - WindowSizeTable.begin()) : 0;
    } else if (item == 14) {
        value = CGameCom::GetTextLanguageIndex();
    } else if (item == 15) {
        value = game->GetVoiceLanguageIndex();
    } else if (item >= 16 && item <= 19) {
        value = key(kSwitchKeys[item - 16]) == 0 ? 1 : 0;
    } else if (item == 20) {
        value = entryOf(FrameRateTable, key("FPS"));
    } else if (item == 23) {
        // A preset is only a way to fill items 16 to 20 and is not stored. The constant also means
        // that this item can't count as a change when the screen closes.
        value = 2;
    } else if (item >= 24) {
        value = game->GetFlag(variableOf(item)) == 0 ? 1 : 0;
    }
    // A damaged save shows within the item's range.
    return ClampOptionValue(item, value);
}

// Writes one screen value to where it is stored. The menu runs this for the whole table on each
// update of a page, so it has to be cheap when nothing changed. Items 11 and 23 match no branch
// and write nothing.
void COptionMenu::ApplyOne(std::int32_t item) {
    const std::int32_t value = values[static_cast<std::size_t>(item)];
    if (item <= 4) {
        game->SetVarFloat(variableOf(item), static_cast<float>(value) / 10.0f);
    } else if (item == 5 || item == 6) {
        game->SetFlag(variableOf(item), value != 0 ? 1 : 0);
    } else if (item == 7 || item == 21 || item == 22) {
        game->SetVar(variableOf(item), value);
    } else if ((item >= 8 && item <= 10) || item >= 24) {
        game->SetFlag(variableOf(item), value == 0 ? 1 : 0);
    } else if (item == 12) {
        const std::int32_t mode = entryAt(WindowModeTable, value);
        // Only a real change reaches the window; without this test the mode would be set again on
        // every update of a page.
        if (mode != key("WindowMode")) {
            Xellib::Config::set(kSection, "WindowMode", mode);
            const std::int32_t stored = key("WindowMode");
            Xellib::Hardware::getInstance()->setWindowMode(stored);
            confineCursor(stored);
        }
    } else if (item == 13) {
        const WindowSize& size = entryAt(WindowSizeTable, value);
        // As with the mode, an unchanged size must not request a resize on every update.
        if (size.width != key("WindowWidth") || size.height != key("WindowHeight")) {
            resizeWindow(size);
        }
    } else if (item == 14) {
        game->SetTextLanguage(std::clamp(value, 0, 4));
    } else if (item == 15) {
        game->SetVoiceLanguage(std::clamp(value, 0, 3));
    } else if (item >= 16 && item <= 19) {
        Xellib::Config::set(kSection, kSwitchKeys[item - 16], value == 0 ? 1 : 0);
    } else if (item == 20) {
        Xellib::Config::set(kSection, "FPS", entryAt(FrameRateTable, value));
    }
}

// -1 means the whole table; other numbers outside it write nothing. The volumes are passed on in
// every case, which makes a moved volume gauge heard at once.
void COptionMenu::ApplyItem(std::int32_t item) {
    if (item == -1) {
        for (std::int32_t i = 0; i < kOptionItems; ++i) {
            ApplyOne(i);
        }
    } else if (item >= 0 && item < kOptionItems) {
        ApplyOne(item);
    }
    ApplySoundVolumes(*game);
}

// Writes the default to the store and leaves the menu's values alone; the caller must read them
// again, or the next write-through puts the old values back.
void COptionMenu::ResetOne(std::int32_t item) {
    if (item <= 4) {
        game->SetVarFloat(variableOf(item), kDefaultVolume);
    } else if (item == 5 || item == 6) {
        game->SetFlag(variableOf(item), 0);
    } else if (item == 7) {
        game->SetVar(variableOf(item), 3);
    } else if ((item >= 8 && item <= 10) || item >= 25) {
        // A set flag shows as the first choice, so items 25 and up start on. Item 24 alone on its
        // page starts off.
        game->SetFlag(variableOf(item), 1);
    } else if (item == 24) {
        game->SetFlag(variableOf(item), 0);
    } else if (item == 12) {
        // Unlike ApplyOne, the mode is set without comparing it to the stored one.
        Xellib::Config::set(kSection, "WindowMode", 0);
        Xellib::Hardware::getInstance()->setWindowMode(0);
        confineCursor(0);
    } else if (item == 13) {
        resizeWindow({1920, 1080});
    } else if (item == 14) {
        // The languages come into force through the next write-through of the page.
        const std::int32_t index = indexOfCode(kTextCodes, GetSystemLanguage());
        Xellib::Config::set(kSection, "TextLanguage", index);
        // The code comes from the list, not from the system, so code and stored index agree even
        // when the system language is not listed and index 0 is taken.
        SetTextLanguageCode(kTextCodes[index]);
    } else if (item == 15) {
        const std::int32_t index = indexOfCode(kVoiceCodes, GetSystemLanguage());
        Xellib::Config::set(kSection, "VoiceLanguage", index);
        SetVoiceLanguageCode(kVoiceCodes[index]);
    } else if (item >= 16 && item <= 19) {
        Xellib::Config::set(kSection, kSwitchKeys[item - 16], 1);
    } else if (item == 20) {
        Xellib::Config::set(kSection, "FPS", 60);
    } else if (item == 21) {
        game->SetVar(variableOf(item), 5);
    } else if (item == 22) {
        game->SetVar(variableOf(item), 0);
    }
}

void COptionMenu::ResetItem(std::int32_t item) {
    if (item == -1) {
        for (std::int32_t i = 0; i < kOptionItems; ++i) {
            ResetOne(i);
        }
    } else if (item >= 0 && item < kOptionItems) {
        ResetOne(item);
    }
}

// Copies items 12 to 20 from the screen values into the settings and writes the file. The other
// items are game variables and flags and are not set here. A failed write is logged and returned
// as false, while the settings in memory keep the new values.
bool COptionMenu::SaveSettingsFile() {
    auto at = [this](std::int32_t item) { return values[static_cast<std::size_t>(item)]; };
    Xellib::Config::set(kSection, "WindowMode", entryAt(WindowModeTable, at(12)));
    const WindowSize& size = entryAt(WindowSizeTable, at(13));
    Xellib::Config::set(kSection, "WindowWidth", size.width);
    Xellib::Config::set(kSection, "WindowHeight", size.height);
    for (std::int32_t item = 16; item <= 19; ++item) {
        // Screen value 0 is on and is stored as 1.
        Xellib::Config::set(kSection, kSwitchKeys[item - 16], at(item) == 0 ? 1 : 0);
    }
    Xellib::Config::set(kSection, "FPS", entryAt(FrameRateTable, at(20)));
    const std::int32_t text = std::clamp(at(14), 0, 4);
    const std::int32_t voice = std::clamp(at(15), 0, 3);
    game->SetTextLanguage(text);
    game->SetVoiceLanguage(voice);
    Xellib::Config::set(kSection, "TextLanguage", text);
    Xellib::Config::set(kSection, "VoiceLanguage", voice);
    // The file the start-up read, or the current folder's before any start-up recorded one.
    std::string path = GetSettingsPath();
    if (path.empty()) {
        path = CurrentSettingsPath();
    }
    const bool written = Xellib::Config::save(path);
    if (!written) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string(("settings file not written, the old one kept: " + path).c_str()));
    }
    confineCursor(key("WindowMode"));
    return written;
}
