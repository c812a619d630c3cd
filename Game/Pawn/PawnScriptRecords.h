#pragma once

#include "Game/Character/ActionOrder.h"
#include "Game/Character/Berserk.h"
#include "Game/Pawn/FocusPoint.h"
#include "Game/Pawn/PawnCache.h"
#include "Game/Pawn/PawnScriptShape.h"
#include "Game/Pawn/WeaponGroupe.h"
#include "PostEffect/PostEffectHandle.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstdint>
#include <vector>

class CXmlNode;
class CPawnScript;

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

// A cool chain's melee ramp and speed.
class CCoolSetting {
public:
    float startScale = 1.3f;
    float maxScale = 2.0f;
    float coolSpeed = 1.35f;
    std::int32_t rampHits = 50;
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

class CExpSetting {
public:
    // Orb values x, y, z and w, then four further values.
    std::array<float, 8> values{};
};

// The ten movement values (walk, run, dash, lock-on, air and reserved rates, ground, air and brake
// accelerations, brake time) and whether the script gave them.
struct CMovementBlock {
    std::array<float, 10> values{0.07f, 0.1f, 0.14f, 0.05f, 0.1f, 0.3f, 0.15f, 0.05f, 0.03f, 0.5f};
    std::uint8_t given = 0;
};

class CCharacterSetting {
public:
    CMovementBlock movement;
    std::vector<CCharacterCollisionSetting> characterCollisions;
    CDamageVolumeSetting damageVolume;
    // Read by the character's death sequence; the script does not set them.
    std::array<float, 6> deathTiming{2.0f, 2.0f, 5.0f, 1.0f, 1.0f, 2.0f};
    // Handed to the body-shake component in this order; the second, when 0, means no such component.
    float shake1 = 2.0f;
    std::int32_t shake2 = 1;
    std::array<float, 6> shakeRest{0.5f, 0.045f, -1.0f, 0.045f, 1.0f, 1.0f};
};

class CFieldSetting {
public:
    CStringHash name;
    CHashWrap resourceName;
    CHashWrap extraResourceName;
    CCacheResource* cacheResource = nullptr;
};

class CPartsSetting {
public:
    std::array<std::uint8_t, 3> switches{1, 0, 0};
};

class CFaceSetting {
public:
    CHashWrap faceMotionResource;
    CHashWrap lipSyncResource;
    CCacheResource* cacheResource = nullptr;
};

class CLocalPawnSetting {
public:
    CStringHash scriptName;
    CPawnCache cache;
    // Owned by the reading script among its nested scripts.
    CPawnScript* script = nullptr;
};

class CDecalSetting {
public:
    CHashWrap textureName;
    Xellib::Vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    std::uint8_t white = 0;
    float lifetime = 0.0f;
    std::uint8_t random = 0;
};

class CAuraSetting {
public:
    CStringHash text;
    float first = 1.0f;
    float meleeScale = 1.0f;
    float defenseScale = 1.0f;
};

class CSwapModelTextureSetting {
public:
    // Texture name -> index, in the order the names were given.
    HashTable<std::uint32_t> textures;
    std::uint8_t useTextureIndex = 0;
};

// The effect element's request and whether its part stays after the effect until "Finish" names it.
struct CEffectSetting {
    XelEngine::EffectPlayParam request;
    std::uint8_t keepAlive = 0;
};

// The local post-effect element's handle, copied by value into every build; a copy's list places stay
// its own.
class CLocalPostSetting {
public:
    CLocalPostSetting() { postEffect.priority = 1; }
    CLocalPostSetting(const CLocalPostSetting& other) { CopyPostEffectHandle(postEffect, other.postEffect); }
    CLocalPostSetting& operator=(const CLocalPostSetting& other) {
        CopyPostEffectHandle(postEffect, other.postEffect);
        return *this;
    }

    CPostEffectHandle postEffect;
};

// The argument of "ShowVertexMask" and "HideVertexMask".
struct VertexMaskRequest {
    const CHashWrap* mask;
    const CStringHash* model;
};

CAuraSetting ReadAuraSetting(const CXmlNode& element);

CHealthSetting ReadHealthSetting(const CXmlNode& element);
TBerserk::Setting ReadBerserkSetting(const CXmlNode& element);
CCoolSetting ReadCoolSetting(const CXmlNode& element);
CEcstasySetting ReadEcstasySetting(const CXmlNode& element);
CStunSetting ReadStunSetting(const CXmlNode& element);
CArmorSetting ReadArmorSetting(const CXmlNode& element);
CWeaponGroupeSetting ReadWeaponGroupeSetting(const CXmlNode& element);
CExpSetting ReadExpSetting(const CXmlNode& element);
CWeaponSetting ReadWeaponSetting(const CXmlNode& element);
// Slot 0 and 1 from the element's two texts, priority 33, chosen now without the selecter.
CActionOrder ReadImmediateActionOrder(const CXmlNode& element);
