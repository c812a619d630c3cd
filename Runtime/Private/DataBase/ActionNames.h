#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace XelEngine::Component::Action {

// Index = bit number in the virtual pad's button words.
inline constexpr std::array<const char*, 19> PadButtonNames = {
    "Pad_L_Up",   "Pad_L_Right", "Pad_L_Down", "Pad_L_Left", "Pad_R_Right", "Pad_R_Up", "Pad_R_Left",
    "Pad_R_Down", "Pad_R1",      "Pad_L1",     "Pad_R2",     "Pad_L2",      "Pad_R3",   "Pad_L3",
    "Pad_Start",  "Pad_Touch",   "Pad_Select", "AutoCombo",  "GroundTouch"};

// Type texts of variable codes 0 to 14; 5 to 14 are Shift-JIS bytes, compared byte for byte.
extern const std::array<const char*, 15> kVariableTypeTexts;

// The name hashes of PadButtonNames in order.
std::vector<std::uint32_t> buildPadButtonHashes();
// Index of the first button whose name hash equals the text's, -1 when none. Threads: any.
std::int32_t findPadButtonIndex(std::string text);
// Name of a variable type code (0 or more); codes of 15 and up name lists of ActAdjustListDataBase,
// empty when there is no such list. Threads: any; a list load must not run at the same time.
std::string getVariableTypeName(std::int32_t code);

// Another name of findPadButtonIndex.
inline std::int32_t InputIndexOfName(std::string text) {
    return findPadButtonIndex(std::move(text));
}

} // namespace XelEngine::Component::Action
