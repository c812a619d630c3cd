#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstdint>

class CXmlNode;

// The numbers of a pawn's gameplay parts as its script gives them; each reader fills the defaults for
// absent keys.

class CHealthSetting {
public:
    CStringHash name;
    CHashWrap regainSource;
    CHashWrap maxChangedEvent;
    CHashWrap emptyEvent;
    CHashWrap fullEvent;
    CStringHash damageKey;
    std::uint32_t fixedOne = 1;
    float initialValue = 100.0f;
    float minimum = 0.0f;
    float maximum = 100.0f;
    float breakBlend = 1.0f;
    float stunEndRate = 0.0f;
    float receiverFactor = 0.01f;
    float overBerserkHealRate = 0.0f;
    float regainLossRate = 1.0f;
    std::uint8_t subscribeEmpty = 1;
    std::uint8_t subscribeFull = 1;
};

// Least form: the berserk part's settings; the part itself comes with the character's combat.
class TBerserk {
public:
    struct Setting {
        std::array<float, 8> rates{0.01f, -0.01f, 10.0f, 0.001f, 0.01f, -0.01f, 10.0f, 0.001f};
        CStringHash name;
        float tail = -0.01f;
    };
};

class CCoolSetting {
public:
    float first = 1.3f;
    float second = 2.0f;
    float third = 1.35f;
    std::int32_t count = 50;
};

class CEcstasySetting {
public:
    float drainRate = 0.001f;
    float berserkRiseRate = 0.0f;
    float keepTime = 5.0f;
    float dodgeBonus = 1.0f;
};

class CStunSetting {
public:
    float stunDefenseScale = 1.0f;
    float balanceRecoverTime = 5.0f;
    float balanceRestTime = 1.0f;
    float stunTime = 5.0f;
};

class CArmorSetting {
public:
    float value = 1.0f;
};

class CGroupeSetting {};

class CWeaponGroupeSetting {
public:
    float coolSharpnessScale = 0.8f;
};

class CExpSetting {
public:
    // Orb values x, y, z and w, then four further values.
    std::array<float, 8> values{};
};

CHealthSetting ReadHealthSetting(const CXmlNode& element);
TBerserk::Setting ReadBerserkSetting(const CXmlNode& element);
CCoolSetting ReadCoolSetting(const CXmlNode& element);
CEcstasySetting ReadEcstasySetting(const CXmlNode& element);
CStunSetting ReadStunSetting(const CXmlNode& element);
CArmorSetting ReadArmorSetting(const CXmlNode& element);
CWeaponGroupeSetting ReadWeaponGroupeSetting(const CXmlNode& element);
CExpSetting ReadExpSetting(const CXmlNode& element);
