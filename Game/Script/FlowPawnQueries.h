#pragma once

#include "Xellib/Source/System/VectorMath.h"

#include <optional>

class TPawn;

// The pawn questions the flow commands ask. Update thread.
namespace FlowPawnQueries {

// The pawn's position (w as the pawn answers it).
Xellib::Vector4 GetTrans(TPawn* pawn);
// The pawn's health rate, 0 to 1.
float GetHpRate(TPawn* pawn);
// The rate of the current weapon's sharpness, asked with 1.0 to start from.
float GetWeaponSharpnessRate(TPawn* pawn);

} // namespace FlowPawnQueries
