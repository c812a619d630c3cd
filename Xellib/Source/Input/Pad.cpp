#include "Xellib/Source/Input/Pad.h"

#include "Xellib/Source/Input/DirectInput.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Input/XInputPad.h"

namespace Xellib {

Pad::Pad() : Pad(0) {}

Pad::Pad(std::int32_t padIndex) : index(padIndex) {
    const UnifiedPadRow& row = UnifiedPad::getInstance()->getRow(padIndex);
    pressed = row.pressed;
    held = row.held;
    repeated = row.repeated;
    released = row.released;
}

Pad::~Pad() {
    pressed = held = repeated = released = 0;
}

std::int32_t Pad::getDeviceType() const {
    const int row = UnifiedPad::getInstance()->rowOf(index);
    if (row < 0)
        return -1;
    if (XInputPad::getInstance()->getSlot(row).connected != 0)
        return 0;
    if (DirectInput::getInstance()->getSlot(row).connected != 0)
        return 1;
    return -1;
}

} // namespace Xellib
