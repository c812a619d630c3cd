#pragma once

#include "Ui/Action/ActUiBase.h"

#include <cstdint>

// The main weapon gauge of the HUD (widgets 41, and Oru's 47 and 48 through their classes).
// Threads: Update thread.
class CMainWeaponUi : public CActUiBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CMainWeaponUi"; }
    // The script update, then the gauge.
    void update(float step) override;
    void OnInit() override;

    // Plays the switch-out animation and marks the widget switching.
    virtual void StartSwitch();
    // Follows the weapon gauge of its slot (scene index mod 2); nothing without a game context.
    virtual void UpdateGauge();
    // Shown while the weapon is present and the HUD switches allow it.
    virtual void UpdateVisible(bool present);
    // The icon of the weapon the widget stands for.
    virtual void UpdateIcon();

    // Reset display, "loop", one gauge update.
    void Start();

    float gaugeValue = 0.0f;
    std::uint8_t switching = 0;

protected:
    void UpdateVisibleFor(bool present, const char* displaySwitch);
};

// The sub weapon gauge (widget 42, and Oru's 52 and 53 through their classes).
class CSubWeaponUi : public CActUiBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CSubWeaponUi"; }
    void update(float step) override;
    void OnInit() override;

    virtual void StartSwitch();
    virtual void UpdateGauge();
    virtual void UpdateVisible(bool present);
    virtual void UpdateIcon();

    // Reset display and one gauge update (the controller's start).
    void Start();

    float gaugeValue = 0.0f;
    std::uint8_t switching = 0;
};

// The switch holder over a weapon gauge (widgets 43, 44): starts its child's switch when the current
// player changes weapon.
class CWeaponJointUi : public CActUiBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CWeaponJointUi"; }
    void update(float step) override;

    // "in", shown (the element alone), not switching, the current player's main-weapon flag.
    void Start();

    std::uint8_t mainWeapon = 1;
    std::uint8_t switching = 0;

protected:
    // The holder's frame: the change animation's wait, then a weapon change plays "change00"/"change01"
    // (the holder of index 0 with "sys_buki_change_1") and, when asked, starts the child gauge's switch.
    void UpdateHolder(float step, bool switchChild);
};

// The blood smoke over a weapon gauge (widgets 39, 40): a "oneshot" per threshold the gauge rises
// through, and every 120 frames while it stays full.
class CBloodSmokeEffect : public CActUiBase {
public:
    static constexpr float kRepeatFrames = 120.0f;

    CBloodSmokeEffect() { ResetDisplay(); }
    void registerClassNames() override;
    const char* getClassName() const override { return "CBloodSmokeEffect"; }
    void update(float step) override;

    // Clears the thresholds, the repeat timer and the display.
    void Reset();

    float lastRate = 0.0f;
    std::uint8_t thresholds[4] = {0, 0, 0, 0};
    float repeatTimer = 0.0f;
};

// Plays a system sound effect when the system sound player is ready. Update thread.
void PlayHudSe(const char* name);
