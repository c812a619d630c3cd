#pragma once

#include "Menu/MenuPieces.h"
#include "Menu/Status/StatusScreen.h"
#include "Ui/Pause/SkillListPage.h"
#include "Ui/UiCtrlBase.h"

#include <cstdint>

class CGameCom;

// The equipment screen controller the equipment task holds (constructed and destroyed with it): a status
// screen, a menu background and a skill list page over the pause screen's elements, built at 600 when it
// has been loaded. It registers no global instance. Update thread.
class CEquipUiCtrl : public CMenuCtrlBase {
public:
    static constexpr UI_LAYER kPriority = 600;

    explicit CEquipUiCtrl(CGameCom* owner = nullptr) : CMenuCtrlBase(owner) {}
    ~CEquipUiCtrl() override;
    CEquipUiCtrl(const CEquipUiCtrl&) = delete;
    CEquipUiCtrl& operator=(const CEquipUiCtrl&) = delete;

    // Empties the screen; no page open, state -1.
    void Init() override;
    // The menu script, the elements and the catalogue go.
    void Release() override;
    // Builds at 600, reads the menu script and sets the status screen up; with the background element also
    // the background and the skill list page. A missing element raises "invalid unordered_map<K, T> key"
    // and leaves the screen unbuilt.
    void Setup() override;
    // Steps the state and runs the pages while it runs (0 to 4); the phone frame stays hidden always.
    void UpdateScreen(float dt) override;

    CStatusScreen status;
    CMenuBackground background;
    CSkillListPage skillListPage;
    bool pageOpen = false;
    // -1 idle, 0 to 4 running.
    std::int32_t state = -1;

private:
    bool _hasSkillList = false;
};
