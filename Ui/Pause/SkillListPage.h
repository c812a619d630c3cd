#pragma once

#include "Ui/Pause/PauseCharaSelect.h"
#include "Ui/Pause/SkillCommand.h"

#include <array>
#include <cstdint>

class CFileCatalog;
class CGameCom;
class CMenuCtrlBase;
class CScriptUi;

// The skill list page of the pause and equipment screens: the commands of one heroine's weapon mode,
// six rows over a scrolled list of at most 16, with their input texts and opening levels, new marks, the
// weapon-mode panel switched with L1 and R1, and the heroine carousel. The owner opens it and updates it
// every frame; state -1 is closed. Update thread (the frame hook runs in the element's update).
class CSkillListPage {
public:
    static constexpr std::int32_t kRows = 6;
    static constexpr std::int32_t kCommands = 16;
    // Touch areas: L1 and R1, the rows, the scroll bar, the wheel.
    static constexpr std::int32_t kL1Area = 85;
    static constexpr std::int32_t kR1Area = 86;
    static constexpr std::int32_t kFirstRowArea = 87;
    static constexpr std::int32_t kScrollArea = 93;
    static constexpr std::int32_t kWheelArea = 94;

    enum State : std::int32_t { kClosed = -1, kOpening = 0, kOpen = 1, kClosing = 2 };

    struct Command {
        bool known = false;
        std::array<char, 64> name{};
        std::array<char, 64> openLevelText{};
        std::array<char, 256> inputText{};
        SkillCommandRecord record;
        std::int32_t openLevel = -1;
        std::array<char, 256> inputTextShown{};
    };

    // Finds the page's elements in the owner's map (a missing one raises
    // "invalid unordered_map<K, T> key") and sets up the carousel.
    void Setup(CGameCom* game, CFileCatalog* catalog, CMenuCtrlBase* owner);
    // Opens on heroine 0's (or the first present heroine's) main weapon mode, zooming the phone in unless
    // the equipment mode opens it.
    void Open(bool fromEquip);
    void Update(float dt);
    void Close();
    // Heroine 0 switches with "OpenAction03", heroine 1 with "OpenAction04", heroine 2 always.
    bool IsModeSwitchAllowed() const;
    // "CharacterCursor"; -1 without a game context.
    std::int32_t GetHeroine() const;

    std::int32_t state = kClosed;
    std::int32_t count = kCommands;
    CPauseCharaSelect charaSelect;
    std::int32_t row = 0;
    std::int32_t top = 0;
    bool weaponMode = true;
    std::int32_t heroine = 0;
    bool refresh = false;
    std::array<Command, kCommands> commands{};
    bool fromEquip = false;
    std::array<char, 32> l1Glyph{};
    std::array<char, 32> r1Glyph{};

private:
    void setInput(bool on);
    void handleInput();
    void rebuild();
    void draw();
    void statusHook(CScriptUi& status);
    CScriptUi* element(const char* name) const;

    CScriptUi* _window = nullptr;
    CScriptUi* _weapon = nullptr;
    std::array<CScriptUi*, kRows> _rows{};
    std::array<CScriptUi*, kRows> _newMarks{};
    CGameCom* _game = nullptr;
    CFileCatalog* _catalog = nullptr;
    CMenuCtrlBase* _owner = nullptr;
    // The weapon panel keeps the mode name's address.
    std::array<char, 64> _modeName{};
};
