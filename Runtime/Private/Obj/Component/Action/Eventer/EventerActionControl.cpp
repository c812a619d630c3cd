// Input, combo, turn-speed and collision-control events of the default action handler set: each start
// changes how the character reacts and the matching end sets it back.

#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Component/Action/ActCombo.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Runtime/Private/Obj/Component/Move/RotateMovement.h"
#include "Runtime/Private/Obj/GameObject.h"

#include <cstdint>

namespace XelEngine::Component::Action::Eventer {

namespace {

constexpr std::size_t kButtonWords = 4;

// The components of that class in the owner's tree, in look-up order; none without an owner.
template <typename T> std::vector<T*> ownerComponents(GameObject* owner, const char* className) {
    return owner != nullptr ? owner->collectComponents<T>(className) : std::vector<T*>{};
}

// Sets the masks of the button words selected by bits 0 to 3 of words.
void setButtonMasks(InputGamePad& pad, std::uint32_t words, std::uint32_t buttons) {
    for (std::size_t word = 0; word < kButtonWords; ++word) {
        if (((words >> word) & 1U) != 0) {
            pad.buttonMasks()[word] = buttons;
        }
    }
}

void setComboFlag(GameObject* owner, bool ComboData::*flag, bool on) {
    for (ActCombo* combo : ownerComponents<ActCombo>(owner, "ActCombo")) {
        combo->data().*flag = on;
    }
}

} // namespace

// Another event of the same name still running on the linked manager keeps the state its start set.
// Without a manager nothing else can be running.
bool EventerActionDefault::isSameEventRunning(const sEvent& event) const {
    const ActManager* actions = getActManager();
    return actions != nullptr && actions->isEventActive(event.name);
}

void EventerActionDefault::_startNonInput(const sEvent& event) {
    const auto words = static_cast<std::uint32_t>(event.getInt("target_push"));
    const auto buttons = static_cast<std::uint32_t>(event.getInt("target_key"));
    const auto switches = static_cast<std::uint8_t>(words);
    for (InputGamePad* pad : ownerComponents<InputGamePad>(getOwnerObject(), "InputGamePad")) {
        const std::uint8_t enabled = pad->maskEnabled();
        pad->setMaskEnabled(buttons != 0 ? enabled | switches
                                         : enabled & static_cast<std::uint8_t>(~switches));
        setButtonMasks(*pad, words, buttons);
    }
}

void EventerActionDefault::_endNonInput(const sEvent& event) {
    const auto words = static_cast<std::uint32_t>(event.getInt("target_push"));
    const auto switches = static_cast<std::uint8_t>(words);
    for (InputGamePad* pad : ownerComponents<InputGamePad>(getOwnerObject(), "InputGamePad")) {
        pad->setMaskEnabled(pad->maskEnabled() & static_cast<std::uint8_t>(~switches));
        setButtonMasks(*pad, words, 0);
    }
}

void EventerActionDefault::_startNonComboInput(const sEvent&) {
    for (ActCombo* combo : ownerComponents<ActCombo>(getOwnerObject(), "ActCombo")) {
        combo->data().pending.clear();
        combo->data().inputEnabled = false;
    }
}

void EventerActionDefault::_endNonComboInput(const sEvent& event) {
    if (!isSameEventRunning(event)) {
        setComboFlag(getOwnerObject(), &ComboData::inputEnabled, true);
    }
}

void EventerActionDefault::_startComboStart(const sEvent&) {
    setComboFlag(getOwnerObject(), &ComboData::comboStart, true);
}

void EventerActionDefault::_endComboStart(const sEvent& event) {
    if (!isSameEventRunning(event)) {
        setComboFlag(getOwnerObject(), &ComboData::comboStart, false);
    }
}

void EventerActionDefault::_startRotateSpeed(const sEvent& event) {
    const std::vector<RotateMovement*> movements =
        ownerComponents<RotateMovement>(getOwnerObject(), "RotateMovement");
    if (movements.empty()) {
        return;
    }
    const float rate = event.getFloat("speed_rate");
    for (RotateMovement* movement : movements) {
        _rotateRates.emplace_back(movement, movement->rotateState().turnRate);
        movement->rotateState().turnRate = rate;
    }
}

void EventerActionDefault::_endRotateSpeed(const sEvent&) {
    if (_rotateRates.empty()) {
        return;
    }
    // Only movements still in the tree are touched; the saved rates of the others are dropped.
    const std::vector<RotateMovement*> movements =
        ownerComponents<RotateMovement>(getOwnerObject(), "RotateMovement");
    for (const auto& [saved, rate] : _rotateRates) {
        for (RotateMovement* movement : movements) {
            if (movement == saved) {
                movement->rotateState().turnRate = rate;
            }
        }
    }
    _rotateRates.clear();
}

// The blocking collisions of the whole character, not only those under the owner.
std::vector<CollisionBlock*> EventerActionDefault::rootCollisionBlocks() {
    ComponentBase* root = getRoot() != nullptr ? getRoot() : this;
    return root->collectComponents<CollisionBlock>("CollisionBlock");
}

void EventerActionDefault::_startCollisionControl(const sEvent& event) {
    const std::vector<CollisionBlock*> blocks = rootCollisionBlocks();
    if (blocks.empty()) {
        return;
    }
    const bool push = event.getBool("is_push");
    const bool fix = event.getBool("is_fix");
    const bool lockX = event.getBool("push_stop_x");
    const bool lockY = event.getBool("push_stop_y");
    const bool lockZ = event.getBool("push_stop_z");
    for (CollisionBlock* block : blocks) {
        block->setActive(push);
        block->blockData().isStatic = fix ? 1 : 0;
        block->setAxisLocks(lockX, lockY, lockZ);
    }
}

// Sets fixed values, not those the blocks had before the start.
void EventerActionDefault::_endCollisionControl(const sEvent&) {
    for (CollisionBlock* block : rootCollisionBlocks()) {
        block->setActive(true);
        block->blockData().isStatic = 0;
        block->setAxisLocks(false, false, false);
    }
}

} // namespace XelEngine::Component::Action::Eventer
