#pragma once

#include "Game/Presentation/Amount.h"

// The float gauge every pawn part and component embeds (health, stun, tension, armour, buffs, looks).
class CFloatAmount : public CAmount<float, float> {
public:
    ~CFloatAmount() override = default;
};
