#pragma once

#include "Game/Pawn/PawnCache.h"
#include "Game/Presentation/Physics/ParticlePhysics.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>

namespace Xellib {
class CQmd2;
class Texture;
} // namespace Xellib

// The payload of "AddModel", "SwapModel" and "SwapModelTexture": which model component must act, the
// model and textures of one key of a data pack, and the soft-body images of the model when it has any.
// The images and the model belong to their data packs, which outlive the request's use. Update thread.
class CModelSetting {
public:
    // Fills the request from one model of an attachment. The key is the entry's model name, or the
    // pack's first model for none. Throws "invalid unordered_map<K, T> key" for a key the pack lacks,
    // for start settings without "Root" and for physics items the physics pack lacks; a resource that
    // is missing or not loaded leaves the model empty.
    void Init(const CPawnCacheModel& entry, const CStringHash& target, CCacheResource* cache);

    CStringHash targetName;
    Xellib::CQmd2* model = nullptr;
    const Xellib::Texture* textures = nullptr;
    std::uint32_t modelId = 0;
    Physics::Image physicsTag;
    Physics::Image physicsCollisionTag;
    Physics::Image bustPhysics;
    std::int64_t bustIndex = 0;
    bool hasPhysics = false;
};
using AddModelRequest = CModelSetting;
