#pragma once

#include "Game/Character/BindChildSetting.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/VectorMath.h"

#include <array>
#include <cstdint>
#include <string>

class TPawn;

// The file request cache through which pawn scripts load, find and release their files.
using CCacheResource = CFileCatalog;

// One model of an attachment: where it comes from and its physics.
struct CPawnCacheModel {
    CHashWrap resourceName;
    // 0 takes the resource's default model.
    CHashWrap modelName;
    std::string physicsName;
    std::int32_t bustPhysicsIndex = -1;
};

// Something that hangs on a pawn (models, transform, joint binding) under a unique name. A value type:
// the resource cache is borrowed from the script, which outlives every pawn built from it.
class CPawnCache {
public:
    static constexpr std::int32_t kModelCapacity = 5;

    CPawnCache();
    virtual ~CPawnCache() = default;

    CStringHash GetName() const { return name; }
    // Adds the models, binds and places the attachment through the pawn's parts.
    void ApplyToPawn(TPawn* pawn) const;
    // The attachment point in world space: the bound joint's matrix applied to the position.
    Xellib::Vector4 GetJointMatrix(TPawn* pawn) const;

    std::array<CPawnCacheModel, kModelCapacity> models{};
    std::int32_t modelCount = 0;
    Xellib::Vector4 position{0.0f, 0.0f, 0.0f, 0.0f};
    Xellib::Vector4 rotation{0.0f, 0.0f, 0.0f, 0.0f};
    Xellib::Vector4 scale{1.0f, 1.0f, 1.0f, 1.0f};
    Xellib::Vector4 decalVector{1.0f, 1.0f, 1.0f, 1.0f};
    std::uint8_t decalFlag = 0;
    CStringHash vertexMaskFrom;
    CStringHash vertexMaskTo;
    CBindChildSetting bind;
    float capsuleRadius = 0.5f;
    float capsuleHeight = 1.0f;
    std::uint32_t collisionBits = 0;
    CCacheResource* cacheResource = nullptr;
    CStringHash name;
};

// The payload of "PlaySound": an attachment with its cue. Also known as the sound play request.
class CSoundSetting : public CPawnCache {
public:
    std::string cue;
};
using SoundPlaySetting = CSoundSetting;

// The argument of "GetJointMatrix".
struct JointMatrixRequest {
    CHashWrap joint;
    Xellib::Matrix44 matrix;
};

// Binds the named part as the setting says (when it names another parent), then sends "SetTrans",
// "SetRotate" and "SetScale" addressed to it.
void PlaceAttachment(TPawn* pawn, const CStringHash& partName, const CBindChildSetting& bind,
                     const Xellib::Vector4& position, const Xellib::Vector4& rotation,
                     const Xellib::Vector4& scale);

// "child" and the next value of the one process-wide counter, which never goes back.
std::string MakeUniqueModelName();
// The counter's next value.
std::uint32_t UniqueModelNameCounter();
// A fresh unique name as the cache's name and as the child name of its binding.
void AssignUniqueModelName(CPawnCache& cache);
