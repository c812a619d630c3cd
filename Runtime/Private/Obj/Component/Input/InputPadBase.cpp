/*
 * Answers input queries from virtual pads. The base pad reports centred sticks and empty button
 * words, while the game pad copies the framework's state in update and answers from that copy, so
 * queries between two updates agree unless a clear, the lock or a mask changes them. Dead zones
 * act on the way in; the stick lock and button masks act on the way out. Each pad holds its own
 * vibration switch, first filled from one shared default.
 */
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Input/AnalogPad.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <cmath>

namespace XelEngine::Component {

namespace {

std::atomic<bool> g_vibrationDefault{true};

// Pads that already exist keep their own switch; only pads built after the reset see the restored
// default.
void resetVibrationDefault() {
    g_vibrationDefault.store(true);
}

const Xellib::SingletonResetRegistration g_resetInputPadBase(&resetVibrationDefault);

// A stick inside the dead zone on both axes is centred; outside it passes unscaled.
InputPadBase::Stick deadZoned(float x, float y, float zone) {
    // The zone is a square and the test is strict: with zone 0.3, (0.2, 0.2) is centred, but
    // (0.31, 0.1) passes with its 0.1 intact, and so does a stick at exactly 0.3.
    if (std::fabs(x) < zone && std::fabs(y) < zone) {
        return {};
    }
    return {x, y};
}

} // namespace

InputPadBase::InputPadBase() : _vibration(g_vibrationDefault.load() ? 1 : 0) {
    // A pad draws nothing and needs no draw-side state.
    setRender(false, false);
    impl().syncVariable.setSync(false);
}

InputPadBase::~InputPadBase() = default;

void InputPadBase::registerClassNames() {
    ComponentBase::registerClassNames();
    // InputGamePad's override calls this one first, so getInputPads finds game pads under this
    // name too.
    registerClassName("InputPadBase");
}

const char* InputPadBase::getClassName() const {
    return "InputPadBase";
}

InputPadBase::Stick InputPadBase::getLeftStick() const {
    return {};
}

InputPadBase::Stick InputPadBase::getRightStick() const {
    return {};
}

std::uint32_t InputPadBase::getTrigger() const {
    return 0;
}

std::uint32_t InputPadBase::getPress() const {
    return 0;
}

std::uint32_t InputPadBase::getRelease() const {
    return 0;
}

std::uint32_t InputPadBase::getRepeat() const {
    return 0;
}

void InputPadBase::stopVibration() {}

void InputPadBase::clearStick() {}

void InputPadBase::clearButton() {}

// Both calls are virtual, so a derived pad that overrides the two parts need not override this.
void InputPadBase::clearInput() {
    clearStick();
    clearButton();
}

void InputPadBase::vibrate(float, float) {}

// A zone of 0 lets every stick value through, as no magnitude is below 0.
void InputPadBase::setDeadZones(float left, float right) {
    _leftDeadZone = left;
    _rightDeadZone = right;
}

bool InputPadBase::getInputPads(std::vector<InputPadBase*>& out) {
    out.clear();
    if (ComponentManager* manager = getComponentManager()) {
        for (ComponentBase* component : manager->getComponents("InputPadBase")) {
            // The lookup goes by name and returns base pointers, so the cast drops anything that
            // is not a pad.
            if (auto* pad = dynamic_cast<InputPadBase*>(component)) {
                out.push_back(pad);
            }
        }
    }
    return !out.empty();
}

std::vector<InputPadBase*> InputPadBase::getInputPads() {
    std::vector<InputPadBase*> pads;
    getInputPads(pads);
    return pads;
}

void InputPadBase::setVibrationAll(bool on) {
    // Existing pads took their copy of the default when built, so each must be switched as well.
    for (InputPadBase* pad : getInputPads()) {
        pad->setVibrationEnabled(on);
    }
    g_vibrationDefault.store(on);
}

bool InputPadBase::getVibrationDefault() {
    return g_vibrationDefault.load();
}

// ---- InputGamePad ------------------------------------------------------------------------------

InputGamePad::InputGamePad() = default;

void InputGamePad::registerClassNames() {
    InputPadBase::registerClassNames();
    registerClassName("InputGamePad");
}

const char* InputGamePad::getClassName() const {
    return "InputGamePad";
}

// Replaces all cached input, so the effect of clearStick or clearButton lasts only until the next
// update.
void InputGamePad::update(float step) {
    ComponentBase::update(step);
    const Xellib::Pad pad(getPadIndex());
    const Xellib::AnalogPad analog(getPadIndex());
    _trigger = pad.pressed;
    _press = pad.held;
    _repeat = pad.repeated;
    _release = pad.released;
    _left = deadZoned(analog.getLeftX(), analog.getLeftY(), getLeftDeadZone());
    _right = deadZoned(analog.getRightX(), analog.getRightY(), getRightDeadZone());
}

InputPadBase::Stick InputGamePad::getLeftStick() const {
    // The lock hides the cached stick without erasing it, so unlocking shows the latest value at
    // once.
    return (_stickLock & 1) != 0 ? Stick{} : _left;
}

InputPadBase::Stick InputGamePad::getRightStick() const {
    return (_stickLock & 1) != 0 ? Stick{} : _right;
}

std::uint32_t InputGamePad::masked(std::uint32_t bits, std::size_t query) const {
    // With switches 0x2 and press mask 0x10, query 1 turns bits 0x30 into 0x20; query 0 has its
    // switch off and passes its bits unchanged.
    return ((_maskEnabled >> query) & 1U) != 0 ? bits & ~_buttonMasks[query] : bits;
}

std::uint32_t InputGamePad::getTrigger() const {
    // The query numbers follow the argument order of setMasks, not the order of the cached fields.
    return masked(_trigger, 0);
}

std::uint32_t InputGamePad::getPress() const {
    return masked(_press, 1);
}

std::uint32_t InputGamePad::getRelease() const {
    return masked(_release, 2);
}

std::uint32_t InputGamePad::getRepeat() const {
    return masked(_repeat, 3);
}

void InputGamePad::stopVibration() {
    Xellib::UnifiedPad::getInstance()->stopVibration(getPadIndex());
}

void InputGamePad::clearStick() {
    _left = {};
    _right = {};
}

void InputGamePad::clearButton() {
    _trigger = 0;
    _press = 0;
    _repeat = 0;
    _release = 0;
}

void InputGamePad::vibrate(float duration, float strength) {
    // The framework call takes strength before duration.
    Xellib::UnifiedPad::getInstance()->setVibration(getPadIndex(), strength, duration);
}

void InputGamePad::setMasks(std::uint32_t trigger, std::uint32_t press, std::uint32_t release,
                            std::uint32_t repeat) {
    _buttonMasks = {trigger, press, release, repeat};
}

InputGamePad* createInputGamePad(bool deleteWithParent) {
    auto* pad = new InputGamePad();
    // The or keeps pause groups the pad already has.
    pad->setPauseGroupBits(pad->getPauseGroupBits() | 0x2);
    pad->initializeOnce();
    if (ComponentManager* manager = getComponentManager()) {
        manager->setDeleteWithParent(pad, deleteWithParent ? 1 : 0);
    }
    return pad;
}

} // namespace XelEngine::Component
