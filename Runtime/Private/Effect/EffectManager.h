#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Private/Effect/EffectData.h"
#include "Runtime/Private/Effect/EffectInstance.h"
#include "Xellib/Source/System/VectorMath.h"

namespace Xellib {
class Camera;
class Texture;
template <class T> class Singleton;
} // namespace Xellib

namespace XelEngine {

class EffectPlay;

// What play starts: an effect by name at a world matrix (translation in the fourth column).
struct EffectPlayRequest {
    std::string name;
    Xellib::Matrix44 matrix = Xellib::Matrix44::identity();
    std::uint8_t mirror = 0;
    std::uint8_t pass = 0;
    std::int32_t order = 0;
    std::uint8_t depthSort = 1;
};

// The engine's registry of effect data and the owner of what effects need at run time: the registered
// data sets, the pool of playing instances, the effect shader parameters and the effect batcher. Its draw
// routine runs after draw layers 2 and 4.
// Threads: created and registered on the Update thread; play on the Update thread under the manager's
// recursive mutex; handles advance their instance on whichever thread advances their owner; the draw lists
// and drawLayer on the main thread.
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

    // Starts the named effect into the handle; the handle is valid afterwards exactly when an effect
    // started. What the handle played stops: it leaves every handle now and its slot is freed by
    // releaseRetired.
    void play(const EffectPlayRequest& request, EffectPlay& handle);
    // The deletion point (sync phase, the draw side idle): the instances plays replaced are freed.
    void releaseRetired();
    const EffectInstance& slot(std::int32_t index) const;
    std::int32_t slotsInUse() const;

    // Queues an instance for this layer's pass (0 or 1), in ascending order keys, depth-sorted or not.
    // Main thread, inside the layer's component draw.
    void addToDrawList(EffectInstance* instance, std::uint8_t pass, std::int32_t order,
                       std::uint8_t depthSort);
    // The effect draw routine after draw layers 2 and 4: draws what the layer queued.
    static void drawLayer(Xellib::Camera* camera, void* data);
    static void drawQueued(Xellib::Camera* camera, void* data) { drawLayer(camera, data); }
    // One queued instance drawn at its place in the unsorted lists.
    void drawInstance(EffectInstance* instance, Xellib::Camera* camera);
    // The scene as captured before the current pass (the draw kinds sample it); none before a capture.
    const Xellib::Texture* sceneColourTexture() const;
    const Xellib::Texture* sceneDepthTexture() const;
    // Layer draws and scene captures so far.
    int drawCount() const;
    int captureCount() const;
    // The instances the last layer drew, in drawing order.
    const std::vector<const EffectInstance*>& drawnInstances() const;

private:
    friend class Xellib::Singleton<EffectManager>;
    EffectManager();

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace XelEngine
