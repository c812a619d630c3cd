#pragma once
// The key configuration of the options screen: the 22 actions of play, each with one pad button, one
// key and at most one mouse button, edited on a working copy that the options screen commits to the
// stored configuration when the player saves. A control another action holds is exchanged after a
// question, so no control is assigned twice in a column. Update thread (the hooks run in the engine's
// update of the elements).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

class CFileCatalog;
class CGameCom;
class CMenuCtrlBase;
class CScriptUi;

// An action's logical button (also its default pad code) and default key (a DirectInput key code).
struct DefaultKeyConfig {
    std::int32_t button;
    std::uint8_t key;
};
extern const std::array<DefaultKeyConfig, 22> DefaultKeyConfigTable;
// The actions of mouse buttons 0-3 (left, right, wheel click, wheel turn) by default.
inline constexpr std::array<std::int32_t, 4> kDefaultMouseActions = {0, 1, 12, 3};
// The keys a capture accepts, in the order they are tested.
extern const std::array<std::uint8_t, 93> CaptureKeyTable;
// The key code whose glyph text is "KEY_DIK_" + name ("Q" for 0x10); nullopt for a name the keyboard
// name table lacks.
std::optional<std::uint8_t> KeyboardCodeNamed(std::string_view name);

// One action's controls; mouseButton -1 when it has none. Plain record.
struct KeyAssignment {
    std::uint32_t padCode = 0;
    std::uint8_t keyboardKey = 0;
    std::int32_t mouseButton = -1;

    bool operator==(const KeyAssignment&) const = default;
};

class CKeyConfigMenu;

// Waiting for the control the player presses for one cell, then assigning it (with the question and
// the exchange when another action holds it).
class CKeyCapture {
public:
    // -1 idle, 0-2 preparing, 3 waiting for a control, 4 question pending, 5 question open, 6 assigned,
    // 7 and 8 ending.
    enum State : std::int32_t { kIdle = -1, kWaiting = 3, kAsk = 4, kAsking = 5, kAssigned = 6, kEnding = 7 };

    void Start(std::int32_t action, std::int32_t column);
    void Update();
    void Poll();
    // The action holding the control in the working copy, -1 when none.
    std::int32_t FindPadAction(std::int32_t code) const;
    std::int32_t FindKeyAction(std::int32_t key) const;
    std::int32_t FindMouseAction(std::int32_t button) const;
    // The captured control to the current action; its holder takes the current action's old one.
    void AssignPad();
    void AssignKeyboard();
    void AssignMouse();

    CMenuCtrlBase* controller = nullptr;
    CGameCom* game = nullptr;
    CFileCatalog* catalog = nullptr;
    std::int32_t state = kIdle;
    std::int32_t action = 0;
    std::int32_t column = 0;
    CKeyConfigMenu* owner = nullptr;
    std::int32_t code = 0;
    char question[128] = {};

private:
    // Asks when another action holds the captured control, else assigns it.
    void found(std::int32_t holder);
    void assign();
};

class CKeyConfigMenu {
public:
    static constexpr std::int32_t kActions = 22;
    static constexpr std::int32_t kRows = 12;
    static constexpr std::int32_t kColumns = 3;
    static constexpr std::int32_t kPanels = kRows * kColumns;
    static constexpr std::size_t kTextSize = 64;
    enum Column : std::int32_t { kPad = 0, kKeyboard = 1, kMouse = 2 };

    // Looks up "keyconfig_base" (hidden at the end of its "out") and the 36 panels, reads the working
    // copy and fills the name tables; a missing element raises "invalid unordered_map<K, T> key".
    void Bind(CMenuCtrlBase* controller, CGameCom* game, CFileCatalog* catalog);
    void Open();
    // -1 once closed.
    void Update();
    void HandleInput();
    void RefreshTexts();
    void BuildRowTexts();
    void ShowHelp();
    void DrawFrame(CScriptUi& element);
    void DrawPanel(CScriptUi& element);

    // Whether the working copy differs from what Load would read now.
    bool IsChanged() const;
    // The working copy from the stored configuration: a stored pad code outside 0-24 reads as the
    // action's default, a mouse button stored for an action outside 0-21 is held by none.
    void Load();
    // The working copy into the stored configuration.
    void Commit();

    CMenuCtrlBase* controller = nullptr;
    CGameCom* game = nullptr;
    CFileCatalog* catalog = nullptr;
    // -1 closed, 0 opening, 1 playing "in", 2 taking input, 3 capturing, 4 and 5 closing, 6 playing "out".
    std::int32_t state = -1;
    std::int32_t firstAction = 0;
    std::int32_t cursorRow = 0;
    std::int32_t cursorColumn = 0;
    char actionNames[kRows][kTextSize] = {};
    char cellTexts[kPanels][kTextSize] = {};
    std::map<std::int32_t, const char*> padNames;
    std::map<std::int32_t, const char*> ps4Names;
    std::map<std::int32_t, const char*> keyboardNames;
    std::map<std::int32_t, const char*> mouseNames;
    std::array<KeyAssignment, kActions> assignments{};
    CKeyCapture capture;
    CScriptUi* base = nullptr;
    std::array<CScriptUi*, kPanels> panels{};

private:
    std::array<KeyAssignment, kActions> readStored() const;
    const std::map<std::int32_t, const char*>& padTable() const;
    void setCell(std::int32_t row, std::int32_t column, const std::map<std::int32_t, const char*>& table,
                 std::int32_t code);
};
