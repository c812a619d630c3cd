#pragma once

#include <cstdint>

// The base of the game's own components: an engine class whose active and render requests pass
// through two switch sets of four bytes each (gate, allowed, requested, effective), all set at
// construction. With the gate set a request takes effect only while it is allowed; the effective
// value is what the engine class receives. Update thread.
template <typename EngineClass> class CComponentExtension : public EngineClass {
public:
    using EngineClass::EngineClass;

    enum Switch : std::uint8_t { kGate = 0, kAllowed = 1, kRequested = 2, kEffective = 3 };
    static constexpr int kActiveSet = 0;
    static constexpr int kRenderSet = 4;

    void setActive(bool active) override { EngineClass::setActive(applySwitch(kActiveSet, active)); }
    void setRender(bool render, bool recursive) override {
        EngineClass::setRender(applySwitch(kRenderSet, render), recursive);
    }

    // Other components' handlers set the allowed byte; the stored request is applied again.
    void SetActiveAllowed(bool allowed) {
        extensionFlags[kActiveSet + kAllowed] = allowed;
        setActive(extensionFlags[kActiveSet + kRequested]);
    }

    // Active set at 0..3, render set at 4..7.
    bool extensionFlags[8] = {true, true, true, true, true, true, true, true};

private:
    bool applySwitch(int set, bool request) {
        extensionFlags[set + kRequested] = request;
        const bool effective =
            extensionFlags[set + kGate] ? request && extensionFlags[set + kAllowed] : request;
        extensionFlags[set + kEffective] = effective;
        return effective;
    }
};
