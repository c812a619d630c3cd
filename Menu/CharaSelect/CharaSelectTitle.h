#pragma once

class CFileCatalog;
class CGameCom;
class CScriptUi;
class CMenuCtrlBase;

// The character select's own copy of the main-menu backdrop and title plate, so the select looks like a
// page of the main menu while that screen is hidden. The plate always shows title 14. Update thread.
class CCharaSelectTitle {
public:
    static constexpr int kTitle = 14;

    // Finds both elements on the screen (a missing one raises "invalid unordered_map<K, T> key"), keeps
    // them through the world pause on the menu's draw layer and puts the plate's default image on.
    void Setup(CGameCom* game, CMenuCtrlBase& screen, CFileCatalog* catalog);
    // Both shown; the plate plays "in" with the current language's image, so a language changed between
    // two visits shows at once.
    void Show();
    // Both hidden; the plate plays "out", so the next Show starts from the closed pose.
    void Hide();

    CScriptUi* backdrop = nullptr;
    CScriptUi* title = nullptr;
    CGameCom* gameCom = nullptr;
    CFileCatalog* catalog = nullptr;

private:
    // Title 14 of the pack on the plate's joint "title"; a pack or item missing raises the same error.
    void putImage(const char* pack);

    CMenuCtrlBase* _screen = nullptr;
};
