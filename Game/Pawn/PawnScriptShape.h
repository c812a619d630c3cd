#pragma once

#include "Game/Character/BindChildSetting.h"
#include "Game/Pawn/PawnCache.h"
#include "PostEffect/PostEffectHandle.h"
#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>

class TPawn;
namespace XelEngine::Component {
class CollisionBase;
}

// The target of the child elements of a pawn-script element: each child calls one setter, and a
// record with no use for a value ignores it (every setter here does nothing).
class CPawnScriptParameter {
public:
    virtual ~CPawnScriptParameter() = default;
    virtual void SetTrans(const Xellib::Vector4&) {}
    virtual void SetRotate(const Xellib::Vector4&) {}
    virtual void SetScale(const Xellib::Vector4&) {}
    virtual void SetBindChild(const CBindChildSetting&) {}
    virtual void SetSize(const Xellib::Vector4&) {}
    virtual void SetShapeKind(const CHashWrap&) {}
    virtual void SetMask(std::uint32_t) {}
    virtual void AddMask(std::uint32_t) {}
    virtual void RemoveMask(std::uint32_t) {}
    virtual void SetGroup(std::uint32_t) {}
    virtual void AddGroup(std::uint32_t) {}
    virtual void RemoveGroup(std::uint32_t) {}
};

// A part's transform and attachment.
class CPawnScriptTransform : public CPawnScriptParameter {
public:
    void SetTrans(const Xellib::Vector4& value) override;
    void SetRotate(const Xellib::Vector4& value) override;
    void SetScale(const Xellib::Vector4& value) override;
    void SetBindChild(const CBindChildSetting& value) override { bind = value; }

    std::uint8_t transformGiven = 0;
    Xellib::Vector4 position{0.0f, 0.0f, 0.0f, 0.0f};
    Xellib::Vector4 rotation{0.0f, 0.0f, 0.0f, 0.0f};
    Xellib::Vector4 scale{1.0f, 1.0f, 1.0f, 1.0f};
    CBindChildSetting bind;
};

// A collision shape with its categories; also the receive volume's record.
class CPawnScriptShape : public CPawnScriptTransform {
public:
    void SetSize(const Xellib::Vector4& value) override { size = value; }
    void SetShapeKind(const CHashWrap& value) override { shapeKind = value; }
    void SetMask(std::uint32_t bits) override { mask = bits; }
    void AddMask(std::uint32_t bits) override { mask |= bits; }
    void RemoveMask(std::uint32_t bits) override { mask &= ~bits; }
    void SetGroup(std::uint32_t bits) override { group = bits; }
    void AddGroup(std::uint32_t bits) override { group |= bits; }
    void RemoveGroup(std::uint32_t bits) override { group &= ~bits; }
    // Shapes the component: a sphere, a capsule, or a box of the full extents for any other kind.
    // Mask and group are the volume's to set.
    virtual void ApplyToCollision(XelEngine::Component::CollisionBase* collision) const;

    // "Sphere", "Capsule", anything else a box.
    CHashWrap shapeKind;
    // Sphere: x radius; capsule: x radius, y half height; box: half extents.
    Xellib::Vector4 size{0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t mask = 0;
    std::uint32_t group = 0;
};

class CDamageVolumeSetting : public CPawnScriptShape {
public:
    std::uint8_t reactsToTension = 0;
};

class CSendVolumeSetting : public CPawnScriptShape {
public:
    CHashWrap sendName;
    CHashWrap sendKey;
    std::uint64_t sendValue[2] = {0, 0};
    std::uint32_t sendValueTail = 0;
};

class CVolumeSetting : public CPawnScriptShape {
public:
    CHashWrap contactEvent;
    CHashWrap plainEvent;
    CPawnCache cache;
};

class CPostVolumeSetting : public CPawnScriptShape {
public:
    CPostVolumeSetting() = default;
    CPostVolumeSetting(const CPostVolumeSetting& other);
    CPostVolumeSetting& operator=(const CPostVolumeSetting& other);

    CPostEffectHandle postEffect;
};

// One collision shape of a character: radius, height, the block weights (value3 yield, value4 hold)
// and flags (switch1 give-way, switch2 polygon kind), and whether the script sized it (auto-place).
class CCharacterCollisionSetting : public CPawnScriptShape {
public:
    // The shape, then the place: lifted by the radius when the script sized it without a transform
    // (unless bound to a joint), else the given transform; a joint binding attaches the body below the
    // character's model. Nothing for a null component.
    void ApplyToCollision(XelEngine::Component::CollisionBase* collision) const override;

    float radius = 0.5f;
    float height = 2.0f;
    float value3 = 1.0f;
    float value4 = 1.0f;
    std::uint8_t switch1 = 0;
    std::uint8_t switch2 = 0;
    std::uint8_t sizeGiven = 0;
};

// Binds and places a volume part just made under partName: "BindChild" when the binding names another
// parent, then "SetTrans", "SetRotate" and "SetScale" whether or not a transform was given.
void PlaceVolume(const CPawnScriptTransform& record, TPawn* pawn, const CStringHash& partName);
