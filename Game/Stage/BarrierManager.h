#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class CFileCatalogEntry;
class CGameCom;

namespace XelEngine {
class EffectObject;
}

// How a barrier stands: placement transform (rotation as Euler angles), its kind (0 no effect, 1 looping
// "lp" with an "out" when removed, others "abs"), its pattern number and whether its appearance sounds.
struct BarrierSetup {
    Xellib::Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 scale{1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t kind = 1;
    std::int32_t number = 0;
    std::uint8_t sound = 0;
};

// "BG_Barrier" with the number (two digits at least) and "out" when leaving, else "lp" for kind 1 and
// "abs" for the other kinds.
std::string BarrierEffectName(std::int32_t number, std::int32_t kind, bool leaving);

// An invisible wall: a blocking collision block child shaped by the stage's barrier polygon data, with
// an optional effect. Update thread.
class CBarrierComponent : public CComponentExtension<XelEngine::GameObject> {
public:
    static constexpr const char* kClassName = "CBarrierComponent";

    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }
    // Never drawn itself, nor anything under it.
    void onStart() override;

    // Makes the collision block, places it, copies the setup and starts the looping effect.
    void Setup(const void* polyData, std::size_t polySize, const BarrierSetup& setup);
    // Plays the barrier's effect at its place (looping unless leaving) and keeps it as its effect.
    void PlayEffect(bool leaving);
    // Deletes the effect component, plays "out" for kind 1; the caller deletes the barrier.
    void Remove();

    const BarrierSetup& Record() const { return _record; }
    const std::string& EffectName() const { return _effectName; }

private:
    XelEngine::EffectObject* _effect = nullptr;
    BarrierSetup _record;
    std::string _effectName;
};

// The stage's barriers by id, their appear and disappear sounds and the "IsActiveKekkai" variable.
// Update thread.
class CBarrierManager {
public:
    CBarrierManager() = default;
    CBarrierManager(const CBarrierManager&) = delete;
    CBarrierManager& operator=(const CBarrierManager&) = delete;
    ~CBarrierManager();

    // Ignored when the id has a barrier already.
    void Appear(std::int32_t id, const BarrierSetup& setup);
    // Removes every barrier of the id; the sound request is kept either way.
    void Disappear(std::int32_t id, bool sound);
    void DisappearAll();
    // Plays the pending cues (appear first) and, with a game context, publishes "IsActiveKekkai".
    void Update(CGameCom* game);

    // The loaded "barrier_touch" file: the first polygon-data ("qch") file of its pack, in pack order,
    // becomes the barriers' shape. A missing, failed or shapeless file leaves the barriers without one
    // (logged); they then block nothing.
    void SetTouchData(const CFileCatalogEntry* entry);
    // The polygon data every barrier's collision block takes; the bytes must outlive the barriers.
    void SetPolyData(const void* image, std::size_t size) {
        _polyData = image;
        _polySize = size;
    }
    const void* GetPolyData() const { return _polyData; }
    const CBarrierComponent* Find(std::int32_t id) const;
    std::size_t Count() const { return _barriers.size(); }

private:
    void remove(CBarrierComponent* barrier);

    std::unordered_multimap<std::int32_t, CBarrierComponent*> _barriers{8};
    const void* _polyData = nullptr;
    std::size_t _polySize = 0;
    std::uint8_t _appearSound = 0;
    std::uint8_t _disappearSound = 0;
};

// Shows the barrier of the id at the loaded stage's point of the same id, with the kind, number and
// sound given; false (nothing shown) without a barrier manager or without such a point. Update thread.
bool AppearBarrierAtPoint(std::int32_t id, std::int32_t kind, std::int32_t number, std::uint8_t sound);
