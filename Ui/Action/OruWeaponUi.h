#pragma once

#include "Ui/Action/WeaponUi.h"

class CGameCom;

// Oru's weapon rates: "Player1CurKegareRate1"/"2" when "Player1ID" is 2, else player 2's when
// "Player2ID" is 2, else 0. Update thread.
float GetOruKegareRate(const CGameCom* game, std::int32_t weapon);

// Oru's main weapon gauge (widget 47): shown while she holds her main weapon.
class COruMainWeaponUi : public CMainWeaponUi {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "COruMainWeaponUi"; }
    float GetKegareRate(std::int32_t) override { return GetOruKegareRate(GetGame(), 1); }
    void UpdateVisible(bool present) override;
};

// Oru's main box (widget 48): a second gauge on the main side, shown while she holds her sub weapon.
class COruMainBoxUi : public CMainWeaponUi {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "COruMainBoxUi"; }
    float GetKegareRate(std::int32_t) override { return GetOruKegareRate(GetGame(), 2); }
    void StartSwitch() override { switching = 1; }
    void UpdateGauge() override;
    void UpdateVisible(bool present) override;
};

// Oru's sub weapon gauge (widget 52): shown while she holds her sub weapon.
class COruSubWeaponUi : public CSubWeaponUi {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "COruSubWeaponUi"; }
    float GetKegareRate(std::int32_t) override { return GetOruKegareRate(GetGame(), 1); }
    void UpdateVisible(bool present) override;
};

// Oru's sub box (widget 53): shown while she holds her main weapon.
class COruSubBoxUi : public CSubWeaponUi {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "COruSubBoxUi"; }
    float GetKegareRate(std::int32_t) override { return GetOruKegareRate(GetGame(), 2); }
    void StartSwitch() override { switching = 1; }
    void UpdateGauge() override;
    void UpdateVisible(bool present) override;
};

// The effect over a box (widgets 49, 54): the charge animation.
class COruBoxEffect : public CBloodSmokeEffect {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "COruBoxEffect"; }
    float GetKegareRate(std::int32_t) override { return GetOruKegareRate(GetGame(), 2); }
    void update(float step) override;

    // "charge_00" while the box is not full, unless it is already running.
    void StartCharge();
};

// The effect over a weapon gauge (widgets 50, 55): a falling rate starts the linked box's charge.
class COruWeaponEffect : public CBloodSmokeEffect {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "COruWeaponEffect"; }
    float GetKegareRate(std::int32_t) override { return GetOruKegareRate(GetGame(), 1); }
    void update(float step) override;

    float lastSeen = 0.0f;
    COruBoxEffect* link = nullptr;
};

// Oru's switch holders (widgets 46, 51): play the change without starting a switch on the gauge.
class COruWeaponJointUi : public CWeaponJointUi {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "COruWeaponJointUi"; }
    void update(float step) override;
};
