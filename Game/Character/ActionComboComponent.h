#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CConditionMonitorComponent;
namespace XelEngine::Component {
class InputPadBase;
}

// Least form: the character's combo state the combo conditions read, the named integer variables the
// combo tables test, and the condition monitor it owns; combo playback comes with character actions.
// Threads: Update thread.
class CActionComboComponent {
public:
    struct Binding {
        std::int32_t kind; // 1 = integer
        std::int32_t* value;
    };

    CActionComboComponent();
    ~CActionComboComponent();

    void BindVariable(const char* name, std::int32_t* value);
    void UnbindVariable(const char* name);
    const std::vector<Binding>* FindVariable(const char* name) const;

    // Builds the condition monitor for the pad, replacing an older one.
    CConditionMonitorComponent* CreateConditionMonitor(XelEngine::Component::InputPadBase* pad);
    void RemoveConditionMonitor();
    CConditionMonitorComponent* ConditionMonitor() const { return _monitor.get(); }

    std::array<float, 2> stickSnapTimers{};
    std::uint32_t mainWeapon = 0;
    std::uint32_t subWeapon = 0;
    std::uint32_t level = 0;
    std::uint8_t cool = 0;
    std::uint8_t dash = 0;
    std::uint8_t l1Reload = 0;
    std::uint8_t r1Reload = 0;

private:
    std::unordered_map<std::string, std::vector<Binding>> _variables;
    std::unique_ptr<CConditionMonitorComponent> _monitor;
};
