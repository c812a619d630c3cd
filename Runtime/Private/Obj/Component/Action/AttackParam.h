#pragma once

#include "Runtime/Private/Obj/Component/Base/WeakComponentRef.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XelEngine {
struct sEvent;
namespace Component {
class ComponentBase;
}
} // namespace XelEngine

namespace XelEngine::Component::Action {

// An opaque 160-byte block game code attaches to an attack; the engine only carries it.
struct stAttackFreeData {
    std::uint32_t kind = 0;
    void* data = nullptr; // EngineMemory, no owner
    std::uint32_t size = 0;
};

inline constexpr std::uint32_t kAttackFreeDataSize = 160;

// The parameters an attack carries to what it hits. Copies share the free-data block, which the last
// record holding it frees. Threads: a record belongs to one thread at a time.
class AttackParamCopy;

struct AttackParam {
    AttackParam();
    AttackParam(const AttackParam& other);
    AttackParam& operator=(const AttackParam& other);
    ~AttackParam();

    // Counts the records sharing freeData's block; the pointee is never deleted through it.
    std::shared_ptr<stAttackFreeData*> freeDataShare;
    stAttackFreeData freeData;
    WeakComponentRef owner;
    ComponentBase* ownerRoot = nullptr;
    const sEvent* event = nullptr;
    std::uint32_t teamId = 0;
    Xellib::Vector4 blowMove{0.0f, 0.0f, 0.0f, 0.0f};
    Xellib::Vector4 blowRandAddMove{0.0f, 0.0f, 0.0f, 0.0f};
    float blowTime = 0.0f;
    std::int32_t blowType = 0;
    // 1.0: the fall speed is left alone.
    float blowFallRate = 1.0f;
    std::string damageAction;
    // > 0 hits per target root, 0 none, < 0 unlimited.
    std::int32_t hitCount = 1;
    float hitWait = 0.0f;
    float hitStopTime = 0.0f;
    float hitStopSpeed = 0.0f;
    std::vector<std::string> hitEffects;
    std::vector<std::string> hitSes;

private:
    friend class AttackParamCopy;
    void releaseFreeData();
};

// Gives the record a block of its own holding a copy of the 160 bytes, or none for null; the block
// it shared before is freed when it was the last holder. Update thread (EngineMemory).
void setFreeData(AttackParam& record, const void* block);

} // namespace XelEngine::Component::Action
