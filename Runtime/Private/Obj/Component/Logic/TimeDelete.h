#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <cstdint>

namespace XelEngine::Component {

// Deletes its parent (deferred) once a time has run out.
// Threads: Update thread.
class TimeDelete : public ComponentBase {
public:
    TimeDelete();
    ~TimeDelete() override;

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override;

    // Arms the component when the time is not negative; answers whether it is armed.
    bool start(float time);
    bool isArmed() const { return _armed != 0; }
    float getRemainingTime() const { return _remaining; }

private:
    std::uint8_t _armed = 0;
    float _remaining = -1.0f;
};

} // namespace XelEngine::Component

namespace XelEngine {

class ComponentManager;

// A TimeDelete that does not count yet (time -1), set up once and deleted with its parent, attached to
// nothing; also stored in out when given. Update thread.
Component::TimeDelete* CreateTimeDeleteComponent(ComponentManager* manager, Component::TimeDelete** out);

} // namespace XelEngine
