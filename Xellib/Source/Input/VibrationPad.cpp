#include "Xellib/Source/Input/VibrationPad.h"

#include "Xellib/Source/Input/UnifiedPad.h"

namespace Xellib {

VibrationPad::~VibrationPad() = default;

void VibrationPad::start(std::int32_t pad, float strength, float duration) {
    UnifiedPad::getInstance()->setVibration(pad, strength, duration);
}

void VibrationPad::stop(std::int32_t pad) {
    UnifiedPad::getInstance()->stopVibration(pad);
}

} // namespace Xellib
