#pragma once

#include <cstdint>

class CFileCatalog;
class CGameCom;
class CMainMenuUiCtrl;
class CScriptUi;

// The backdrop behind the main menu and the mode screens: the background, the frame and the strip
// "chara_line" whose heroine illustration rises, fades out and comes back with the next unlocked
// heroine. Before Bind (an unbuilt menu) every operation does nothing.
// Threads: Update thread.
class CMainMenuBackground {
public:
    // One cycle: fade in over 100 frames, shown until 1100, faded out at 1200, back at 1320.
    static constexpr float kCycleFrames = 1320.0f;

    // Finds "ui_mainmenu_bg", "mainMenu_frame" and "chara_line" ("invalid unordered_map<K, T> key" when
    // one is missing).
    void Bind(CMainMenuUiCtrl* controller, CGameCom* game, CFileCatalog* catalog);
    // The cycle from its start with heroine 0; the strip comes in from the right or the left.
    void StartScroll(bool fromRight);
    // The backdrop without the strip.
    void ShowStill();
    void Update(float dt);
    // "mainMenu_charaScroll_%02d" of "menu_chara_illust" on the strip's "chara_illust".
    void SetIllust(std::int32_t heroine);

    bool IsBound() const { return _line != nullptr; }
    CScriptUi* GetLine() const { return _line; }

    float progress = 0.0f;
    float alpha = 0.0f;
    float time = 0.0f;
    std::int32_t heroine = 0;
    // 0 still, 1..10 the cycle's steps.
    std::int32_t state = 0;

private:
    void ShowBackdrop();
    // The next heroine after the current one whose flag is set; the current one when none is.
    std::int32_t NextHeroine() const;

    CMainMenuUiCtrl* _controller = nullptr;
    CGameCom* _game = nullptr;
    CFileCatalog* _catalog = nullptr;
    CScriptUi* _background = nullptr;
    CScriptUi* _frame = nullptr;
    CScriptUi* _line = nullptr;
};
