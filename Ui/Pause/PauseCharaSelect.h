#pragma once

#include <array>
#include <cstdint>

class CFileCatalog;
class CGameCom;
class CMenuCtrlBase;
class CScriptUi;

// The heroine carousel beside the player status of the pause and equipment pages: the unlocked
// heroines stand on slots turning on a circle, the selected one in front (angle 0). The selection is
// kept as a character number in "CharacterCursor". Update thread.
class CPauseCharaSelect {
public:
    static constexpr std::int32_t kSlots = 3;
    static constexpr float kFullTurn = 6.2831855f;
    // The touch areas of the previous and next arrows.
    static constexpr std::int32_t kPreviousArea = 83;
    static constexpr std::int32_t kNextArea = 84;

    struct Slot {
        std::int32_t character = -1;
        bool present = false;
        std::array<char, 64> picture{};
        float angle = 0.0f;
        float targetAngle = 0.0f;
        bool selected = false;
    };

    // Looks the elements up in the owner's map (a missing one raises "invalid unordered_map<K, T> key").
    void Setup(CGameCom* game, CMenuCtrlBase* owner, CFileCatalog* catalog);
    // The unlocked heroines, the one of "CharacterCursor" in front (the first when it is not present).
    void Open();
    void Hide();
    // Next or previous: turns every slot one place; nothing without two heroines.
    void HandleInput();
    // Eases the angles towards their targets and places the slots and the arrow.
    void UpdateLayout(float dt);

    std::int32_t cursor = 0;
    std::array<Slot, kSlots> slots{};
    std::int32_t count = 0;

private:
    void emptySlots();
    void showPicture(std::int32_t slot);

    CScriptUi* _status = nullptr;
    std::array<CScriptUi*, kSlots> _elements{};
    CScriptUi* _arrow = nullptr;
    CGameCom* _game = nullptr;
    CFileCatalog* _catalog = nullptr;
    CMenuCtrlBase* _owner = nullptr;
};
