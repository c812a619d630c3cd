#pragma once

#include "Game/Player/MoveOrder.h"

// The movement and combo code's name for the "OrderMove" argument.
using OrderMoveRecord = MoveOrder;
