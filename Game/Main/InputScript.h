#pragma once

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What pad 0 holds in one frame: logical buttons (the bits the game's pad rows carry) and the sticks,
// x to the right and y downwards as the pad rows report them, each in [-1, 1].
struct PadFrame {
    std::uint32_t buttons = 0;
    float leftX = 0.0f;
    float leftY = 0.0f;
    float rightX = 0.0f;
    float rightY = 0.0f;
    // XInput buttons pressed as they are, past the key config (what a player's thumb does on the pad);
    // only the XInput pad gets them.
    std::uint16_t physical = 0;
    // Keyboard keys held, by DirectInput key code, and mouse buttons held (the mouse's bits: left,
    // right, middle), likewise past the key config: the keyboard and the game's window get them.
    std::bitset<256> keys;
    std::uint32_t mouse = 0;
    // Where the row puts the pointer, in client-area pixels; -1 when the row does not move it (it stays
    // where the last row that placed it left it).
    std::int32_t pointerX = -1;
    std::int32_t pointerY = -1;

    bool operator==(const PadFrame&) const = default;
};

// A row the reader refuses; what() reads "line N: why", or only why for a file that cannot be read (line 0).
class InputScriptError : public std::runtime_error {
public:
    InputScriptError(int line, const std::string& why);
    int line() const { return _line; }

private:
    int _line;
};

// A scripted pad: a small text of rows "frame buttons [left-x left-y [right-x right-y]] [@x,y]", one a
// line, '#' starting a comment. "@x,y" puts the pointer at that client-area pixel from the row on. A row's
// state holds from its frame until the next row's; frames rise strictly. Buttons are "-" (none) or the game's
// pad button names ("Pad_R_Left") and hex masks ("0x40") of its logical buttons, the XInput pad's own buttons
// ("XInput_Y"), the keyboard's keys by their DirectInput names ("Key_Q", "Key_RETURN") and the mouse's
// buttons ("Mouse_Left", "Mouse_Right", "Mouse_Middle"), joined by '+'; the sticks default to rest.
//
//     # walk forwards, then swing twice
//     0    -                 0  -1
//     40   Pad_R_Left        0   0
//     44   -
//     52   Pad_R_Left
//     56   -
class InputScript {
public:
    struct Row {
        int frame = 0;
        PadFrame pad;
        int line = 0;
    };

    // Throws InputScriptError with the line number of the first malformed row.
    static InputScript parse(std::string_view text);
    // A plain file read (the path is the caller's, not the game's); throws InputScriptError (line 0) when
    // the file cannot be read.
    static InputScript load(const std::filesystem::path& path);

    // The state in effect at the frame; nothing held before the first row.
    PadFrame at(int frame) const;
    // The frame of the last row (-1 for an empty script).
    int lastFrame() const { return _rows.empty() ? -1 : _rows.back().frame; }
    const std::vector<Row>& rows() const { return _rows; }

private:
    std::vector<Row> _rows;
};

// Plays a script frame by frame into the input the game reads. Call one apply before each game frame.
class ScriptedPad {
public:
    explicit ScriptedPad(InputScript script) : _script(std::move(script)) {}

    // Straight onto row 0 of the unified pad, through its own edge and repeat logic: for a game whose
    // frames do not refresh the pad from the devices.
    void applyToUnifiedPad();
    // Onto XInput user 0 as scripted input (Xellib::ScriptedInput), each logical button through the
    // first physical button the pad binds to it (the key config's bindings): for the frame driver, which
    // refreshes the pad from the devices. The keys go to the scripted keyboard, and each mouse button that
    // goes down or up to the game's window as the system's messages (the pointer moved there first), where
    // the script last put the pointer (at first the client area's top-left corner, where no control of a
    // screen lies); a row that moves the pointer sends the move. Both before the pad, so a refused button
    // leaves them played. Throws std::logic_error for a button no XInput button is bound to.
    void applyToXInput();

    // The frame the next apply plays.
    int frame() const { return _frame; }
    // Every row has been played.
    bool finished() const { return _frame > _script.lastFrame(); }
    const InputScript& script() const { return _script; }

private:
    void applyKeysAndMouse(const PadFrame& pad);

    InputScript _script;
    int _frame = 0;
    // What the last apply held of the keyboard and the mouse: only changes are sent.
    std::bitset<256> _keys;
    std::uint32_t _mouse = 0;
    std::int32_t _pointerX = 0;
    std::int32_t _pointerY = 0;
};
