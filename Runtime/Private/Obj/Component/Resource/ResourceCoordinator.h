#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace XelEngine::Component {

// A logic component that stands for a resource state: not rendered, no transform copy for drawing.
// The state word is read and written by the owning game object and the component manager.
// Threads: as ComponentBase; the state word from any engine thread.
class ResourceBase : public ComponentBase {
public:
    ResourceBase();
    ~ResourceBase() override;
    void registerClassNames() override;
    const char* getClassName() const override;

    std::int32_t getState() const { return _state->load(std::memory_order_acquire); }
    void setState(std::int32_t state) { _state->store(state, std::memory_order_release); }

private:
    std::unique_ptr<std::atomic<std::int32_t>> _state;
};

// The resource gate every game object creates: state 0 closed (initial), 1 open.
class ResourceCoordinator : public ResourceBase {
public:
    static constexpr std::int32_t kClosed = 0;
    static constexpr std::int32_t kOpen = 1;

    ResourceCoordinator();
    ~ResourceCoordinator() override;
    void registerClassNames() override;
    const char* getClassName() const override;

private:
    struct Impl {};
    std::unique_ptr<Impl> _record;
};

} // namespace XelEngine::Component
