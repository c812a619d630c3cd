/*
 * Draws the menu backdrop and a title plate for another screen by borrowing two of that screen's
 * own elements. Setup must run first, since Show, Hide and putImage use the pointers it stores
 * without checking them.
 */
#include "Menu/CharaSelect/CharaSelectTitle.h"

#include "Game/Context/GameCom.h"
#include "Ui/UiCtrlBase.h"

#include <cstdio>

namespace {

constexpr const char* kLanguagePacks[] = {"Menutitle_ja", "Menutitle_en", "Menutitle_zh-TW",
                                          "Menutitle_zh-CN", "Menutitle_ko"};
constexpr int kMenuLayer = 6;
constexpr std::uint32_t kPauseExempt = 1u;

} // namespace

void CCharaSelectTitle::Setup(CGameCom* game, CMenuCtrlBase& screen, CFileCatalog* files) {
    _screen = &screen;
    gameCom = game;
    catalog = files;
    backdrop = screen.GetElement("ui_mainmenu_bg", 0);
    title = screen.GetElement("mainMenu_menutitle", 0);
    for (CScriptUi* element : {backdrop, title}) {
        // Only bit 0 is cleared; the element's other pause groups stay as they were.
        element->setPauseGroupBits(element->getPauseGroupBits() & ~kPauseExempt);
        element->setDrawLayer(CUiBase::kUiLayer, false);
        element->setDrawLayer(kMenuLayer, true);
    }
    putImage("menu_title");
}

void CCharaSelectTitle::Show() {
    backdrop->setRender(true, true);
    title->setRender(true, true);
    title->PlayAnim("in");
    const std::int32_t language = CGameCom::GetTextLanguageIndex();
    // The pack array must stay in language-index order; an index outside 0 to 4, such as 5 or -1,
    // falls back to the first pack.
    putImage(language >= 0 && language < 5 ? kLanguagePacks[language] : kLanguagePacks[0]);
}

void CCharaSelectTitle::Hide() {
    backdrop->setRender(false, true);
    title->setRender(false, true);
    title->PlayAnim("out");
}

void CCharaSelectTitle::putImage(const char* pack) {
    char item[32];
    std::snprintf(item, sizeof item, "menuTitle_%02d", kTitle);
    _screen->ChangeElementTexture("mainMenu_menutitle", 0, "title", pack, item);
}
