/*
 * Copies one pad's four stick values from UnifiedPad in the constructor. The getters return that
 * copy, so later pad updates show only in a newly built AnalogPad.
 */
#include "Xellib/Source/Input/AnalogPad.h"

#include "Xellib/Source/Input/UnifiedPad.h"

namespace Xellib {

AnalogPad::AnalogPad(std::int32_t index) {
    const UnifiedPadRow& row = UnifiedPad::getInstance()->getRow(index);
    leftX = row.leftX;
    leftY = row.leftY;
    rightX = row.rightX;
    rightY = row.rightY;
}

AnalogPad::~AnalogPad() = default;

float AnalogPad::getLeftX() const {
    return leftX;
}
float AnalogPad::getLeftY() const {
    return leftY;
}
float AnalogPad::getRightX() const {
    return rightX;
}
float AnalogPad::getRightY() const {
    return rightY;
}

} // namespace Xellib
