#include "Menu/EquipUiCtrl.h"

#include "Ui/UiRoot.h"

#include <exception>

namespace {

struct Priority {
    const char* name;
    std::int32_t priority;
};
constexpr Priority kPriorities[] = {{"ui_pause_smaph", 301},     {"freeCamera_logo", 203},
                                    {"ui_mainmenu_bg", 1094},    {"ui_pause_pause", 1095},
                                    {"ui_pause_comboList", 600}, {"ui_smaphZoom_layout", 1094}};
constexpr std::int32_t kIcons = 12;
constexpr std::int32_t kIconPriority = 1094;

} // namespace

CEquipUiCtrl::~CEquipUiCtrl() {
    CEquipUiCtrl::Release();
}

void CEquipUiCtrl::Init() {
    CMenuCtrlBase::Init();
    _catalog = nullptr;
    pageOpen = false;
    state = -1;
    _hasSkillList = false;
}

void CEquipUiCtrl::Release() {
    CMenuCtrlBase::Release();
    _catalog = nullptr;
}

void CEquipUiCtrl::Setup() {
    CFileCatalog* catalog = _catalog;
    try {
        AfterLoad(true, kPriority);
        status.Setup(_owner, catalog, this);
        if (FindElement("ui_mainmenu_bg", 0) != nullptr) {
            background.Init(GetElement("ui_mainmenu_bg", 0), _owner);
            skillListPage.Setup(_owner, catalog, this);
            _hasSkillList = true;
            for (const Priority& p : kPriorities) {
                GetElement(p.name, 0)->SetPriority(p.priority);
            }
            for (std::int32_t i = 0; i < kIcons; ++i) {
                GetElement("ui_pause_pause_icon00", i)->SetPriority(kIconPriority);
            }
        }
        SortUiRoot();
        GetElement("ui_smaphZoom_layout", 0)->PlayAnim("out_h");
    } catch (const std::exception&) {
        CEquipUiCtrl::Release();
        CEquipUiCtrl::Init();
        _catalog = catalog;
        throw;
    }
}

void CEquipUiCtrl::UpdateScreen(float dt) {
    if (state == 0) {
        state = 1;
    } else if (state >= 1 && state <= 3) {
        if (status.result != 0) {
            state = 4;
        }
    } else if (state == 4) {
        state = -1;
    }
    if (state >= 0 && state <= 4) {
        status.Update(dt);
        if (_hasSkillList) {
            skillListPage.Update(dt);
            background.UpdateHide();
        }
        if (status.state == CStatusScreen::kClosed && skillListPage.state == CSkillListPage::kClosed) {
            pageOpen = false;
        }
    }
    if (CScriptUi* frame = FindElement("ui_pause_smaph", 0)) {
        frame->setRender(false, true);
    }
}
