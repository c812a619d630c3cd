#pragma once

#include "Game/Character/EventComponent.h"
#include "Game/Character/OrderMoveRecord.h"
#include "Runtime/Private/Obj/Component/Action/ActCombo.h"
#include "Xellib/Source/Resource/Selecter.h"

#include <cstdint>

class CConditionMonitorComponent;
namespace XelEngine::Component {
class InputPadBase;
}

// A character's combo: the engine combo picks the next entry from the pad and the combo variables; this
// side chooses the active table from the character's situation (location, tension, weapon), keeps the
// state the combo variables are computed from and reports the combo's progress on the character's hub.
// Threads: Update thread.
class CActionComboComponent : public CEventComponent<XelEngine::Component::Action::ActCombo> {
public:
    using ComboEntry = XelEngine::Component::Action::ComboEntry;

    // Takes the global action selecter script's defaults and registers its handlers on the owner's hub.
    explicit CActionComboComponent(IEvent* owner);
    ~CActionComboComponent() override;

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return "CActionComboComponent"; }

    // Selects again with the new parameter, ends the combo and makes the selection's "Combo" table the
    // only active one; false keeps the handler registered.
    bool SelectComboTable(const CHashWrap& name, const CHashWrap& value);
    void EndCombo();
    // The entry whose action the character has just ordered becomes the current one.
    void OnComboEntrySelected(ComboEntry* entry);
    void CreateConditionMonitor();
    void DestroyConditionMonitor();
    // The engine combo's input-accepted callback; the user pointer is the component.
    static void OnInputAccepted(void* component, std::int32_t input, ComboEntry entry);

    CConditionMonitorComponent* GetConditionMonitor() const { return _monitor; }
    const CSelecter& GetSelecter() const { return _selecter; }
    const OrderMoveRecord& GetOrderMove() const { return _orderMove; }
    float GetSnapUpTime() const { return _snapUpTime; }
    float GetSnapDownTime() const { return _snapDownTime; }
    std::int32_t GetMainWeaponDegradation() const { return _mainWeaponDegradation; }
    std::int32_t GetSubWeaponDegradation() const { return _subWeaponDegradation; }
    std::int32_t GetLevel() const { return _level; }
    bool IsComboRunning() const { return _comboRunning != 0; }
    std::uint8_t GetCool() const { return _cool; }
    std::uint8_t GetCoolCondition() const { return _coolCondition; }
    std::uint8_t GetDash() const { return _dash; }
    std::uint8_t GetL1Reload() const { return _l1Reload; }
    std::uint8_t GetR1Reload() const { return _r1Reload; }

private:
    template <typename F> void bind(const char* name, F handler);
    void bindEvents();
    void send(const char* name);

    CSelecter _selecter;
    OrderMoveRecord _orderMove;
    CConditionMonitorComponent* _monitor = nullptr;
    float _snapUpTime = 0.0f;
    float _snapDownTime = 0.0f;
    std::int32_t _mainWeaponDegradation = 0;
    std::int32_t _subWeaponDegradation = 0;
    std::int32_t _level = 0;
    std::uint8_t _comboRunning = 0;
    std::uint8_t _cool = 0;
    std::uint8_t _coolCondition = 0;
    std::uint8_t _dash = 0;
    std::uint8_t _l1Reload = 1;
    std::uint8_t _r1Reload = 0;
};
