#include "Menu/MainMenuUiCtrl.h"

#include "Common/GameText.h"
#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Game/Scene/MenuModeTask.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MenuPieces.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiModelRequest.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/Singleton.h"

#include <stdexcept>

namespace {

constexpr std::uint32_t kMenuUp = 1u << 0;
constexpr std::uint32_t kMenuDown = 1u << 2;
constexpr std::uint32_t kMenuDecide = 1u << 7;
constexpr std::int32_t kMenuFirstArea = 2;
constexpr std::int32_t kLastArea = 17;
constexpr std::int32_t kMenuWheelArea = 20;

constexpr const char* kSakura[] = {"ui_mainmenu_sakura2500", "ui_mainmenu_sakura1680",
                                   "ui_mainmenu_sakura1250", "ui_mainmenu_sakura1000"};

// The cursor the common message panel's texts were last set for, shared by every main menu.
struct MenuHelp {
    std::int32_t cursor = -1;
};
std::int32_t& helpCursor() {
    return Xellib::Singleton<MenuHelp>::instance().cursor;
}

const char* menuText(const char* name, int subIndex) {
    const char* text = GetGameText(0, name, subIndex);
    return text != nullptr ? text : "";
}

// The common screen's message panel with the entry's help and the key help.
void openMenuHelp(const char* help, const char* keyHelp) {
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        CHicPanel::TEXT text;
        text.text0 = help;
        text.text1 = keyHelp;
        common->hicPanel.Open(text);
    }
}

bool isMenuHelpShown() {
    const CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    return common != nullptr && common->hicPanel.state != -1 && common->hicPanel.state != 4;
}

void setMenuTitle(std::int32_t title) {
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->SetMenuTitle(title, CCommonUiCtrl::kPriority);
    }
}

} // namespace

CMainMenuUiCtrl::CMainMenuUiCtrl(CGameCom* owner) : CMenuScreen(owner) {
    InitMenuList();
}

void CMainMenuUiCtrl::InitMenuList() {
    menuList = MenuList{};
}

void CMainMenuUiCtrl::Init() {
    CMenuScreen::Init();
    busy = 0;
    mode = kNoScreen;
}

void CMainMenuUiCtrl::Release() {
    CMenuScreen::Release();
    InitMenuList();
    galleryPage.Release();
    background = CMainMenuBackground{};
    _catalog = nullptr;
}

void CMainMenuUiCtrl::Load(CFileCatalog* catalog, const char* screen) {
    CMenuScreen::Load(catalog, screen);
    UiModelRequest::Load(catalog, "Steam_MainMenu");
}

void CMainMenuUiCtrl::Setup() {
    Build(kPriority);
    try {
        menuList.window = GetElement("ui_mainmenu_wnd", 0);
        for (std::int32_t i = 0; i < kEntryCount; ++i) {
            menuList.items[static_cast<std::size_t>(i)] = GetElement("ui_mainmenu_menu00", i);
        }
        for (std::size_t i = 0; i < menuList.sakura.size(); ++i) {
            menuList.sakura[i] = GetElement(kSakura[i], 0);
        }
        BindMenuList();
        practicePage.Bind(_owner, this);
        galleryPage.Setup(_owner, *this, _catalog);
        background.Bind(this, _owner, _catalog);
        preparationPanel.Init(this, _owner);
        SortUiRoot();
        const CFileCatalog::Entry* entry =
            _catalog != nullptr ? _catalog->Find(CHashWrap("Steam_MainMenu")) : nullptr;
        if (entry == nullptr) {
            throw std::out_of_range("invalid unordered_map<K, T> key");
        }
        menuList.window->SetModelTexture(
            0, hashTableAt(entry->GetDataPack().GetTextures(), CHashWrap("ui_mainmenu_list_outframe_steam")));
    } catch (const std::exception&) {
        CMainMenuUiCtrl::Release();
        CMenuScreen::Init(); // still the menu the tasks find, unbuilt
        throw;
    }
}

void CMainMenuUiCtrl::BindMenuList() {
    menuList.game = _owner;
    menuList.savePanel.Bind(_owner, this, _catalog);
    for (CScriptUi* item : menuList.items) {
        item->SetHook(1, UiHook{[this](CUiBase& element, CUiBase*) {
                                    UpdateMenuItem(static_cast<CScriptUi&>(element));
                                },
                                nullptr});
    }
    SetItemTexts();
}

void CMainMenuUiCtrl::SetItemTexts() {
    for (std::int32_t i = 0; i < kEntryCount; ++i) {
        menuList.items[static_cast<std::size_t>(i)]->SetSlotString(menuText("MAINMENU_ITEM", i), 0);
    }
}

bool CMainMenuUiCtrl::IsEntryOpen(std::int32_t entry) const {
    return entry == kQuitEntry || IsOpenFlagSet(*_owner, "OpenMenu%02d", entry);
}

void CMainMenuUiCtrl::SaveOnOpening() {
    if (_owner != nullptr) {
        _owner->RequestWriteSave();
    }
}

void CMainMenuUiCtrl::StartMainMenu() {
    if (!IsBuilt()) {
        return;
    }
    busy = 1;
    mode = kMenuList;
    ResetMainMenu();
    background.StartScroll(true);
    UpdateScreen(0.0f);
    _owner->chapterNameState = 0;
    _owner->currentChapter = _owner->GetSelectingChapterId();
}

void CMainMenuUiCtrl::ResetMainMenu() {
    menuList.cursor = 0;
    menuList.decided = 0;
    menuList.state = 0;
    SaveOnOpening();
    menuList.window->PlayAnim("in");
    menuList.sakura[0]->PlayAnim("anim0");
    for (std::size_t i = 1; i < menuList.sakura.size(); ++i) {
        menuList.sakura[i]->PlayAnim("loop");
    }
    // The petals step by whole frames, as the screen's other animations do.
    for (CScriptUi* sakura : menuList.sakura) {
        sakura->setInterpolateMode(1);
    }
    SetItemTexts();
    menuList.window->setRender(true, true);
    for (CScriptUi* sakura : menuList.sakura) {
        sakura->setRender(true, true);
    }
    menuList.savePanel.Open();
}

void CMainMenuUiCtrl::OpenMainMenu() {
    if (!IsBuilt()) {
        return;
    }
    menuList.decided = 0;
    menuList.state = 0;
    SaveOnOpening();
    menuList.window->setRender(true, true);
    menuList.window->PlayAnim("in");
    SetItemTexts();
    for (CScriptUi* sakura : menuList.sakura) {
        sakura->setRender(true, true);
    }
    openMenuHelp(menuText("MAINMENU_HELP_UNLOCK", menuList.cursor), menuText("MAINMENU_KEYHELP", 0));
    menuList.savePanel.Open();
}

void CMainMenuUiCtrl::HideAll() {
    if (!IsBuilt()) {
        return;
    }
    busy = 0;
    mode = kNoScreen;
    for (auto& [key, element] : GetElements()) {
        element->setRender(false, false);
    }
}

void CMainMenuUiCtrl::OpenPractice() {
    busy = 1;
    mode = kPractice;
    practicePage.Open();
    background.ShowStill();
}

void CMainMenuUiCtrl::UpdateScreen(float dt) {
    switch (mode) {
    case kMenuList:
        if (menuList.state == -1) {
            background.ShowStill();
            if (menuList.decided != 0) {
                mode = kAfterChoice;
                busy = 0;
            }
        }
        break;
    case kPractice:
        practicePage.Update();
        break;
    case kGallery:
        galleryPage.Update(dt);
        break;
    case kPreparation:
        preparationPanel.Update();
        break;
    default:
        break;
    }
    UpdateMenuList();
    background.Update(dt);
}

void CMainMenuUiCtrl::UpdateMenuList() {
    if (menuList.state == -1) {
        return;
    }
    menuList.savePanel.Update();
    if (menuList.state == 0) {
        setMenuTitle(0);
        HandleMenuInput();
        for (std::int32_t i = 0; i < kEntryCount; ++i) {
            menuList.selected[static_cast<std::size_t>(i)] = menuList.cursor == i ? 1 : 0;
            menuList.enabled[static_cast<std::size_t>(i)] = IsEntryOpen(i) ? 1 : 0;
        }
        ShowMenuHelp();
    } else if (menuList.state == 1) {
        if (menuList.window->IsEndAnim() && menuList.window->IsCurrentAnim("in")) {
            menuList.window->setRender(false, true);
            HideMenuTitle();
            CloseHicPanel();
            menuList.state = -1;
        }
    }
}

void CMainMenuUiCtrl::HandleMenuInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea hits(kMenuFirstArea, kLastArea, kMenuWheelArea);
    const std::int32_t before = menuList.cursor;
    std::int32_t& cursor = menuList.cursor;
    if ((pad.pressed & kMenuDecide) != 0 || hits.IsClicked()) {
        if (cursor == kQuitEntry) {
            QuitGame();
            PlayMenuSe("sys_decision_2");
        } else if (IsEntryOpen(cursor)) {
            menuList.decided = cursor + 1;
            CloseMenuList();
            PlayMenuSe("sys_decision_2");
        } else {
            PlayMenuSe("sys_ng_1");
        }
    } else if ((pad.repeated & kMenuUp) != 0 || hits.IsWheelUp()) {
        // Locked entries are passed over; quit is always open, so this ends.
        do {
            cursor = cursor == 0 ? kQuitEntry : cursor - 1;
        } while (!IsEntryOpen(cursor));
    } else if ((pad.repeated & kMenuDown) != 0 || hits.IsWheelDown()) {
        do {
            cursor = cursor == kQuitEntry ? 0 : cursor + 1;
        } while (!IsEntryOpen(cursor));
    } else if (const std::int32_t area = hits.GetMovedArea(); area != 0) {
        std::int32_t entry = (area - kMenuFirstArea) / 2;
        if (entry < 0) {
            entry = kQuitEntry;
        } else if (entry > kQuitEntry) {
            entry = 0;
        }
        if (IsEntryOpen(entry)) {
            cursor = entry;
        }
    }
    if (cursor != before) {
        PlayMenuSe("sys_cursor_1");
    }
}

void CMainMenuUiCtrl::CloseMenuList() {
    menuList.window->PlayAnimReverseHash(Xellib::hashName("in"));
    menuList.savePanel.Close();
    menuList.state = 1;
}

void CMainMenuUiCtrl::ShowMenuHelp() {
    if (isMenuHelpShown() && helpCursor() == menuList.cursor) {
        return;
    }
    openMenuHelp(menuText("MAINMENU_HELP_UNLOCK", menuList.cursor), menuText("MAINMENU_KEYHELP", 0));
    helpCursor() = menuList.cursor;
}

void CMainMenuUiCtrl::QuitGame() {
    RequestWindowClose();
}

void CMainMenuUiCtrl::UpdateMenuItem(CScriptUi& item) {
    if (menuList.state == -1) {
        return; // the list is closed
    }
    const std::size_t entry = static_cast<std::size_t>(item.GetIndex());
    if (entry >= menuList.enabled.size()) {
        return;
    }
    CUiFontInfo::FONT_INFO& slot = item.GetFontInfo().GetSlot(0);
    slot.unrotated = 1; // the label turns with its joint
    if (menuList.enabled[entry] != 0) {
        const bool selected = menuList.selected[entry] != 0;
        const char* first = selected ? "on" : "off";
        const char* loop = selected ? "onLoop" : "offLoop";
        slot.styleName = "MainMenu";
        if (!item.IsCurrentAnim(first) && !item.IsCurrentAnim(loop)) {
            item.PlayAnim(first);
        }
    } else {
        if (!item.IsCurrentAnim("lock")) {
            item.PlayAnim("lock");
        }
        slot.styleName = "PopFury36Gray";
    }
    item.OffsetJoint("j_text_00", 0.0f, -3.0f, 0.0f);
}
