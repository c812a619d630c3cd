#pragma once

// The framework's object animation wraps its angles with the same rule, so it lives there.
#include "Xellib/Source/System/WrapAngle.h"
