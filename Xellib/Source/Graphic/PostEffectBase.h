#pragma once

#include <atomic>
#include <cstdint>

namespace Xellib {

// The interface of every in-house post effect: a process-wide singleton with enabled and created flags,
// a weight and a work block made by setup. Main (drawing) thread, except where an effect says otherwise;
// isActive, isCreated and isEnabled may also be called on the Update thread.
class PostEffectBase {
public:
    PostEffectBase(const PostEffectBase&) = delete;
    PostEffectBase& operator=(const PostEffectBase&) = delete;
    virtual ~PostEffectBase() = default;
    virtual const char* getClassName() const { return "PostEffectBase"; }
    // Receives the scene allocation size and makes the work block.
    virtual void setup(std::int32_t width, std::int32_t height) = 0;
    virtual void release() = 0;
    virtual void create() = 0;
    // Receives the used scene size.
    virtual void resize(std::int32_t width, std::int32_t height) = 0;
    virtual void setEnabled(bool enabled) { _enabled = enabled ? 1 : 0; }
    virtual bool isActive() const { return _enabled != 0 && isCreated(); }
    virtual bool isCreated() const { return _created != 0; }
    virtual void setWeight(float weight) { _weight = weight; }
    virtual float getWeight() const { return _weight; }

    bool isEnabled() const { return _enabled != 0; }

protected:
    PostEffectBase() = default;

    // Switched on the main thread, read by the manager's update on the Update thread.
    std::atomic<std::uint8_t> _enabled{0};
    std::atomic<std::uint8_t> _created{0};
    float _weight = 1.0f;
};

} // namespace Xellib
