#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/Private/Effect/EffectData.h"

namespace Xellib {
class Camera;
template <class T> class Singleton;
} // namespace Xellib

namespace XelEngine {

// One slot of the pool of playing effects.
// Least form: a slot that never plays (serial -1); instances come with effect play.
struct EffectInstance {
    std::int32_t serial = -1;
    const EffectDataSet* set = nullptr;
};

// The engine's registry of effect data and the owner of what effects need at run time: the registered
// data sets, the pool of playing instances, the effect shader parameters and the effect batcher. Its draw
// routine runs after draw layers 2 and 4.
// Threads: created and registered on the Update thread; drawLayer on the main thread.
class EffectManager {
public:
    static constexpr int kSlotCount = 128;
    static constexpr std::int32_t kBatchVertices = 2048;

    static EffectManager* getInstance();
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;
    virtual ~EffectManager();
    virtual const char* getClassName() const { return "EffectManager"; }

    // Copies the block and its tables, builds its texture pack and models and files the set under name.
    // A block that fails its checks registers as an empty set, with one log line.
    void registerEffectData(const EffectData& data, std::string name);
    // Frees every registered set. Only while none of their effects plays.
    void unregisterAll();

    // The first effect of this name hash in registration order, and the set holding it; null when none.
    const Fx::EffectRecord* findEffect(std::uint32_t nameHash, const EffectDataSet** set = nullptr) const;
    std::size_t setCount() const;
    const EffectDataSet& dataSet(std::size_t index) const;
    const std::string& setName(std::size_t index) const;

    // The effect draw routine: draws the effects queued for a layer with its camera.
    // Least form: counts the layer draws it is asked for; the queued effects come with the draw lists.
    static void drawLayer(Xellib::Camera* camera, void* data);
    static void drawQueued(Xellib::Camera* camera, void* data) { drawLayer(camera, data); }
    int drawCount() const;

private:
    friend class Xellib::Singleton<EffectManager>;
    EffectManager();

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace XelEngine
