#pragma once

#include "Game/Character/BindChildSetting.h"

#include <array>
#include <cstdint>
#include <memory>

class CCharacterComponent;
class CEvent;
class IEvent;

// The argument of "BindPawn" and "BindPawnToParent": a pawn carried on a joint of its holder's model
// during a cool finish. The sender names the holder; the carried character writes itself in.
class CBindPawnSetting : public CBindSetting {
public:
    std::array<char, 32> jointName{};
    CCharacterComponent* child = nullptr;
    std::array<std::uint8_t, 3> bindFlags{1, 1, 1}; // kept for the sender; the bind ignores them
    IEvent* holder = nullptr;
    // Written by the holding character when it takes the bind: the carried pawn lets go through the
    // holder only while that character lives.
    std::weak_ptr<CCharacterComponent*> holderAlive;
    CEvent* childEvents = nullptr;
    float yaw = 0.0f; // about the joint's vertical axis, radians
};
