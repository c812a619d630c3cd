#include "Game/Script/FlowPawnQueries.h"

#include "Game/Pawn/Pawn.h"

// Least form: the pawn has no parts yet to answer; every pawn stands at the origin with full health
// and a sharp weapon.
namespace FlowPawnQueries {

Xellib::Vector4 GetTrans(TPawn*) {
    return {};
}

float GetHpRate(TPawn*) {
    return 1.0f;
}

float GetWeaponSharpnessRate(TPawn*) {
    return 1.0f;
}

} // namespace FlowPawnQueries
