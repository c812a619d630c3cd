#pragma once

#include "Menu/Music/MusicTable.h"
#include "Ui/UiCtrlBase.h"

#include <cstdint>

class CGameCom;

// The music screen ("Music"): the player chooses the BGM of the field, enemy-battle and boss-battle
// situations. Owned by the pause task and by the character select; the global instance is the one
// initialised last. Its owner sets the screen state to 0 before Open, updates it until the table's
// state reads -1, then hides it. Update thread.
class CMusicUiCtrl : public CMenuCtrlBase {
public:
    static constexpr UI_LAYER kPriority = 799;

    explicit CMusicUiCtrl(CGameCom* owner = nullptr) : CMenuCtrlBase(owner) {}
    ~CMusicUiCtrl() override;

    // Null while no music screen is initialised.
    static CMusicUiCtrl* GetInstance() { return s_instance; }

    // Empties the screen and makes it the global instance; screen state -1, the table closed.
    void Init() override;
    // Removes the elements; no longer the global instance.
    void Release() override;
    // Builds at 799 and reads the BGM table; missing data (an element, the document) raises its error and
    // leaves the screen unbuilt.
    void Setup() override;
    // Runs the table one frame behind its own state: once the table has closed, one more update.
    void UpdateScreen(float dt) override;
    // Shows the situation select (nothing on an unbuilt screen).
    void Open();
    // Every element hidden (not their subtrees); screen state -1.
    void HideAll();

    CMusicTable table;
    // -1 idle, 0 running, 1 closing.
    std::int32_t screenState = -1;

    // The mode tasks' names.
    std::int32_t& subState = screenState;
    std::int32_t& state = table.state;

private:
    inline static CMusicUiCtrl* s_instance = nullptr;
};
