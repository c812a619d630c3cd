// The AI's motor and eyes: turning, walking (straight, circling or along the navigation mesh), its
// target and the crowd census.

#include "Common/NameHashConstants.h"
#include "Game/Context/GameCom.h"
#include "Game/Enemy/AIAngles.h"
#include "Game/Enemy/AIComponent.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnManager.h"
#include "Pomlib/Navi/NavMeshBlob.h"
#include "Pomlib/Navi/NavMeshList.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/ThreadScratch.h"
#include "Xellib/Source/System/WrapAngle.h"

#include <cmath>

namespace {

constexpr float kMovementDegrees = 0.017453292f;

// The hub of the pawn's owner on which the scene's pawns answer "RunSelecter"; null without one.
IEvent* ownerHub(TPawn* pawn) {
    return pawn != nullptr ? dynamic_cast<IEvent*>(pawn->GetOwner()) : nullptr;
}

// The centre of a polygon of the current mesh, read in place.
bool polygonCentre(const CNavMeshList& list, std::int32_t polygon, Xellib::Vector4& centre, char& kind) {
    const std::uint8_t* record = list.PolygonRecord(polygon);
    if (record == nullptr) {
        return false;
    }
    centre = {Xellib::loadF32(record + NavMeshBlob::kCentre),
              Xellib::loadF32(record + NavMeshBlob::kCentre + 4),
              Xellib::loadF32(record + NavMeshBlob::kCentre + 8), 1.0f};
    kind = static_cast<char>(record[NavMeshBlob::kKind]);
    return true;
}

} // namespace

Xellib::Vector4 CAIComponent::OwnPosition() {
    if (_placement.positionKnown) {
        return _placement.position;
    }
    const Xellib::Vector4 position = _pawn->GetTrans();
    if (_placement.held) {
        _placement.position = position;
        _placement.positionKnown = true;
    }
    return position;
}

float CAIComponent::OwnYaw() {
    if (_placement.yawKnown) {
        return _placement.yaw;
    }
    const float yaw = _pawn->GetRotateY();
    if (_placement.held) {
        _placement.yaw = yaw;
        _placement.yawKnown = true;
    }
    return yaw;
}

void CAIComponent::ForgetPlacement() {
    _placement.positionKnown = false;
    _placement.yawKnown = false;
}

void CAIComponent::PlaceOwn(const Xellib::Vector4& position) {
    ForgetPlacement();
    _pawn->SetTrans(position);
}

void CAIComponent::TurnOwn(float yaw) {
    ForgetPlacement();
    _pawn->SetRotateY(yaw);
}

void CAIComponent::StepTurn(float step) {
    if (!isActive() || turning == 0) {
        return;
    }
    const float turn = step * turnSpeed;
    const float yaw = OwnYaw();
    const float gap = wrapAngle(yaw - targetYaw);
    if (-turn <= gap && gap <= turn) {
        TurnOwn(targetYaw);
        turning = 0;
    } else {
        const float e = wrapAngle(targetYaw - yaw);
        TurnOwn(e >= 0.0f ? yaw + turn : yaw - turn);
    }
    _pawn->Send(NameHashConstants::UpdateAiArm, nullptr);
}

void CAIComponent::StepMove() {
    if (jumpRequest != 0) {
        if (jumpForwardSpeed > 0.0001f) {
            Xellib::Vector4 fall{0.0f, jumpForwardSpeed, 0.0f, 1.0f};
            _pawn->Send("FallMove", &fall);
            ForgetPlacement();
        }
        jumpRequest = 0;
        jumpForwardSpeed = -1.0f;
    }
    if (!isActive() || moving == 0 || suspended != 0) {
        moveMagnitude = 0.0f;
        return;
    }
    moveMagnitude = 0.0f;
    switch (moveMode) {
    case kMovePath:
        FollowNavPath();
        moveMagnitude = moveSpeed * kStickScale;
        break;
    case kMoveDirection:
        moveMagnitude = moveSpeed * kStickScale;
        break;
    case kMovePoint: {
        const Xellib::Vector4 own = OwnPosition();
        moveYaw = YawTowards(own, destination);
        const float dx = destination.x - own.x;
        const float dz = destination.z - own.z;
        if (dx * dx + dz * dz > 0.0625f) {
            moveMagnitude = moveSpeed * kStickScale;
        }
        if (historyInUse != 0) {
            if (_history.size() == 10 && SquaredDistance3(own, _history.front()) < 0.010000001f) {
                PlanNavPath(destination);
            }
            _history.push_back(own);
            if (_history.size() > 10) {
                _history.pop_front();
            }
        }
        break;
    }
    default:
        break;
    }
    if (std::fabs(moveMagnitude) <= 0.0001f) {
        moving = 0;
        if (snapOnArrival != 0) {
            destination.y = OwnPosition().y;
            PlaceOwn(destination);
        }
    }
}

void CAIComponent::PlanNavPath(const Xellib::Vector4& point) {
    const CNavMeshList* list = CNavMeshList::GetGlobal();
    if (list == nullptr) {
        return;
    }
    const int goal = list->NearestPolygon(point.x, point.y, point.z);
    if (goal < 0) {
        return;
    }
    const Xellib::Vector4 own = OwnPosition();
    _navPath.clear();
    list->FindPath(list->NearestPolygon(own.x, own.y, own.z), goal, _navPath);
    _navIndex = 1;
    if (_navPath.size() >= 3) {
        moveMode = kMovePath;
    }
}

void CAIComponent::FollowNavPath() {
    const CNavMeshList* list = CNavMeshList::GetGlobal();
    Xellib::Vector4 centre;
    char kind = 0;
    if (list == nullptr || _navIndex >= _navPath.size() ||
        !polygonCentre(*list, _navPath[_navIndex], centre, kind)) {
        // The mesh went away under the walk: finish it in point mode.
        moveMode = kMovePoint;
        return;
    }
    const Xellib::Vector4 own = OwnPosition();
    if (SquaredDistance3(own, centre) < 0.5625f) {
        ++_navIndex;
        if (_navIndex + 1 >= _navPath.size()) {
            moveMode = kMovePoint;
            _history.clear();
            historyInUse = 1;
            return;
        }
        if (!polygonCentre(*list, _navPath[_navIndex], centre, kind)) {
            moveMode = kMovePoint;
            return;
        }
    }
    moveYaw = YawTowards(own, centre);
    if (kind == NavMeshBlob::kJumpKind) {
        Jump();
    }
}

void CAIComponent::ReleasePriority() {
    if (coolFinish == 0 && ecstasy == 0 && priorityHeld != 0) {
        priorityHeld = 0;
        _pawn->Send("ClearActionPriority", nullptr);
    }
}

void CAIComponent::MoveTo(const Xellib::Vector4& point, float speed, bool snap) {
    destination = point;
    moving = 1;
    moveSpeed = speed;
    snapOnArrival = snap ? 1 : 0;
    moveMode = kMovePoint;
    ReleasePriority();
}

void CAIComponent::MoveNearTarget(const Xellib::Vector4& offset, float speed) {
    if (_target == nullptr) {
        return;
    }
    const float t = targetYawFact;
    destination = targetPosition;
    destination.x += offset.z * std::sin(t) + offset.x * std::cos(t);
    destination.y += offset.y;
    destination.z += offset.z * std::cos(t) - offset.x * std::sin(t);
    moveSpeed = speed;
    moving = 1;
    snapOnArrival = 0;
    moveMode = kMovePoint;
    ReleasePriority();
}

void CAIComponent::MoveAroundTarget(std::int32_t kind, float speed) {
    if (_target == nullptr) {
        return;
    }
    const Xellib::Vector4 own = OwnPosition();
    if (kind == 3) {
        moveYaw = YawTowards(targetPosition, own);
    } else {
        const float angle = (kind == 1 ? 1.0f : -1.0f) * kMovementDegrees;
        const float ox = own.x - targetPosition.x;
        const float oz = own.z - targetPosition.z;
        // Turned about the vertical axis the way yaws turn: +z towards +x.
        const Xellib::Vector4 rotated{targetPosition.x + ox * std::cos(angle) + oz * std::sin(angle), own.y,
                                      targetPosition.z + oz * std::cos(angle) - ox * std::sin(angle), 1.0f};
        moveYaw = YawTowards(own, rotated);
    }
    moving = 1;
    moveMode = kMoveDirection;
    moveSpeed = speed;
    ReleasePriority();
}

void CAIComponent::TurnToTarget(float degreesPerFrame) {
    if (_target == nullptr) {
        return;
    }
    targetYaw = YawTowards(OwnPosition(), targetPosition);
    turning = 1;
    turnSpeed = degreesPerFrame * kMovementDegrees;
}

void CAIComponent::Jump() {
    ReleasePriority();
    _pawn->Send("StartJump", nullptr);
}

void CAIComponent::DropTarget() {
    if (_target == nullptr) {
        return;
    }
    _targetResult->valid = 0;
    _target = nullptr;
    targetAttacking = 0;
    targetBlown = 0;
    targetDown = 0;
    targetMotionFrame = 0.0f;
}

void CAIComponent::RefreshTarget(bool validate) {
    if (_target == nullptr) {
        return;
    }
    if (validate) {
        IEvent* owner = ownerHub(_pawn);
        CUpdateAttackTarget watch(_target);
        if (owner != nullptr) {
            watch.Begin();
            owner->Send(NameHashConstants::RunSelecter, &watch);
            watch.End();
        }
        if (owner == nullptr || watch.alive == 0) {
            SelectTarget();
            return;
        }
    }
    targetPosition = _target->GetTrans();
    Xellib::Vector4 stand{};
    _target->Send(NameHashConstants::GetLastStandPos, &stand);
    targetStandPosition = stand;
    targetYawFact = _target->GetRotateY();
    targetAttacking = _target->IsAttacking() ? 1 : 0;
    std::uint8_t down = 0;
    const char* kind = "Down";
    ActionKindBlock block{&down, &kind};
    _target->Send(NameHashConstants::IsActionKind, &block);
    targetDown = down;
    float frame = 0.0f;
    _target->Send(NameHashConstants::GetNowMotionFrame, &frame);
    targetMotionFrame = frame;
    std::int32_t damaged = 0;
    _target->IsDamaged(&damaged);
    targetBlown = damaged == 2 ? 1 : 0;
}

void CAIComponent::SelectTarget() {
    DropTarget();
    if (IEvent* owner = ownerHub(_pawn)) {
        _selecter.Begin();
        owner->Send(NameHashConstants::RunSelecter, &_selecter);
        _selecter.End();
        _target = _targetResult->valid != 0 ? _selecter.bestPawn : nullptr;
    }
    RefreshTarget(false);
}

void CAIComponent::TargetPlayer() {
    DropTarget();
    const CGameCom* game = CGameCom::GetGlobal();
    TPawn* player = game != nullptr ? game->playerPawn : nullptr;
    if (player == nullptr) {
        return;
    }
    player->Send(NameHashConstants::GetFocusPointResult, _targetResult);
    _target = player;
    RefreshTarget(false);
}

void CAIComponent::CountCrowdDirections() {
    const CEnemyManager* enemies = CEnemyManager::GetCurrent();
    const Xellib::Vector4 own = OwnPosition();
    crowdWeights.fill(0);
    // Every AI counts its crowd each wake: the list is the thread's, kept from one count to the next.
    Xellib::ThreadScratch<std::vector<TPawn*>, CAIComponent> kept;
    std::vector<TPawn*>& crowd = kept.get();
    crowd.clear();
    if (enemies != nullptr) {
        enemies->LivePawns(-1, crowd);
    }
    for (TPawn* enemy : crowd) {
        if (enemy == _pawn) {
            continue;
        }
        float personalArea = 1.0f;
        enemy->Send("GetPersonalArea", &personalArea);
        const Xellib::Vector4 position = enemy->GetTrans();
        const float reach = personalArea + 2.0f;
        if (reach * reach < SquaredDistance3(own, position)) {
            continue;
        }
        const float a = wrapAngle(YawTowards(own, position));
        std::size_t sector = 2;
        if (std::fabs(a) >= 2.3561945f) {
            sector = 3;
        } else if (std::fabs(a) <= 0.7853982f) {
            sector = 0;
        } else if (a < -0.7853982f) {
            sector = 1;
        }
        crowdWeights[sector] += 10;
    }
    const std::int32_t sum = SumInts(crowdWeights);
    if (sum > 0) {
        for (std::int32_t& weight : crowdWeights) {
            weight = sum - weight;
        }
    }
}
