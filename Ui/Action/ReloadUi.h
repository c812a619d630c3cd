#pragma once

#include <cstdint>

class CActUiBase;
class CGameCom;
class CMainWeaponUi;

// The reload prompt over the screen (HUD widget 94): comes in once the main weapon gauge has stayed
// full for 300 frames (at once while "IsDispReloadFilter" is set), leaves when it drops.
// Update thread.
class CReloadFilter {
public:
    static constexpr float kFullFrames = 300.0f;

    void Setup(CGameCom* game, CMainWeaponUi* weapon, CActUiBase* filter);
    // Elements, flag and timer cleared.
    void Clear();
    void Refresh(float step);

    CGameCom* game = nullptr;
    CMainWeaponUi* weapon = nullptr;
    CActUiBase* filter = nullptr;
    float timer = 0.0f;
    char text[32] = {};
    std::uint8_t active = 0;
};

// The reload icon beside the main weapon (HUD widget 45). Update thread.
class CReloadIcon {
public:
    void Setup(CGameCom* game, CMainWeaponUi* weapon, CActUiBase* icon);
    void Clear();
    void Refresh();

    CGameCom* game = nullptr;
    CMainWeaponUi* weapon = nullptr;
    CActUiBase* icon = nullptr;
    char text[32] = {};
    std::uint8_t active = 0;
};

// "WEAPON_RELOAD_ICON" for the lock-on key mode, its key tags expanded into 32 characters.
void ExpandReloadText(const CGameCom* game, char (&text)[32]);
