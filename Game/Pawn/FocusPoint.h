#pragma once

#include "Game/Pawn/GroupeInfo.h"
#include "Game/Pawn/PawnChild.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>

namespace XelEngine::Component {
class ComponentBase;
}

// The focus-point element's record: its first value is the spot's size.
struct CFocusPointSetting {
    float size = 0.0f;
};

// The answer to "GetFocusPointResult"; the asker fills the defaults and clears valid, the focus point
// overwrites it.
struct FocusPointResult : GroupeFilter {
    Xellib::Vector4 position{};
    Xellib::Vector4 rotation{};
    // The world forward axis flattened onto the ground plane.
    Xellib::Vector4 forward{};
    XelEngine::Component::ComponentBase* component = nullptr;
    IEvent* pawnHub = nullptr;
    float baseScore = 0.0f;
    float weight = 1.0f;
    float healthRate = 1.0f;
    float stunLeft = 0.0f;
    float stunRepairLeft = 0.0f;
    std::uint32_t serial = 0;
    std::uint8_t stunned = 0;
    std::uint8_t valid = 0;
    std::uint8_t onGround = 1;
    std::uint8_t beingTargeted = 0;
};

// Where a bare component is created: parent (may be null), parent joint (may be null) and whether it
// goes with its parent. User data and the start flags serve game objects made from a placement.
struct ComponentPlacement {
    XelEngine::Component::ComponentBase* parent = nullptr;
    const char* parentJoint = nullptr;
    void* userData = nullptr;
    std::uint8_t startFlags[2] = {1, 1};
    std::uint8_t deleteWithParent = 1;
};

// A bare component under the placement's parent and joint. Update thread.
XelEngine::Component::ComponentBase* CreateBoundComponent(const ComponentPlacement& placement);

// The spot of a pawn other pawns aim at: it follows the pawn's groups, health, stun, ground and death
// through the pawn's events and answers "GetFocusPointResult" while the pawn can be aimed at.
// Threads: Update thread.
class TFocusPoint : public TPawnComponent {
public:
    TFocusPoint(CEvent* pawnHub, const CStringHash& name, const CFocusPointSetting& setting);

    // Leaves the asker's block alone when the spot's root is inactive, the pawn is in no group, dead
    // or being finished; true when it answered.
    bool Answer(FocusPointResult& asker);
    const FocusPointResult& GetResult() const { return _result; }

private:
    void bindEvents();

    float _size;
    std::uint8_t _dead = 0;
    std::uint8_t _coolFinishDamage = 0;
    FocusPointResult _result;
};
