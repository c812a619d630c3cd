#pragma once
// The glyph text names of the pad button codes 0..24 (the bit numbers of the pad masks) on the two
// button-glyph layouts: the button tags of game texts and the key configuration both name their pad
// glyphs from this one table. Immutable; any thread.

#include <array>

struct PadGlyphNames {
    const char* pad; // Xbox-style layout
    const char* ps4; // PlayStation layout
};

inline constexpr int kPadGlyphCodes = 25;

inline constexpr std::array<PadGlyphNames, kPadGlyphCodes> kPadGlyphNames = {{
    {"KEY_PAD_UP", "KEY_PAD_UP"},
    {"KEY_PAD_RIGHT", "KEY_PAD_RIGHT"},
    {"KEY_PAD_DOWN", "KEY_PAD_DOWN"},
    {"KEY_PAD_LEFT", "KEY_PAD_LEFT"},
    {"KEY_PAD_B", "KEY_PS4_CIRCLE"},
    {"KEY_PAD_Y", "KEY_PS4_TRIANGLE"},
    {"KEY_PAD_X", "KEY_PS4_SQUARE"},
    {"KEY_PAD_A", "KEY_PS4_CROSS"},
    {"KEY_PAD_R1", "KEY_PS4_R1"},
    {"KEY_PAD_L1", "KEY_PS4_L1"},
    {"KEY_PAD_R2", "KEY_PS4_R2"},
    {"KEY_PAD_L2", "KEY_PS4_L2"},
    {"KEY_PAD_R3", "KEY_PS4_R3"},
    {"KEY_PAD_L3", "KEY_PS4_L3"},
    {"KEY_PAD_START", "KEY_PS4_OPTION"},
    {"KEY_PAD_BACK", "KEY_PS4_TOUCH"},
    {"KEY_PAD_BACK", "KEY_PS4_SELECT"},
    {"KEY_PAD_LEFTSTICK_UP", "KEY_PAD_LEFTSTICK_UP"},
    {"KEY_PAD_LEFTSTICK_RIGHT", "KEY_PAD_LEFTSTICK_RIGHT"},
    {"KEY_PAD_LEFTSTICK_DOWN", "KEY_PAD_LEFTSTICK_DOWN"},
    {"KEY_PAD_LEFTSTICK_LEFT", "KEY_PAD_LEFTSTICK_LEFT"},
    {"KEY_PAD_RIGHTSTICK_UP", "KEY_PAD_RIGHTSTICK_UP"},
    {"KEY_PAD_RIGHTSTICK_RIGHT", "KEY_PAD_RIGHTSTICK_RIGHT"},
    {"KEY_PAD_RIGHTSTICK_DOWN", "KEY_PAD_RIGHTSTICK_DOWN"},
    {"KEY_PAD_RIGHTSTICK_LEFT", "KEY_PAD_RIGHTSTICK_LEFT"},
}};
