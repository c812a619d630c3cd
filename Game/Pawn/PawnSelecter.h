#pragma once

#include "Game/Pawn/FocusPoint.h"
#include "Game/Pawn/PawnIterator.h"
#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <functional>

class CGameCom;
struct CoolFinishStep;
namespace Xellib {
class Camera;
}
namespace XelEngine::Component {
class ComponentBase;
}

// Whether a selector whose own answer is own may choose cand: an enemy it attacks, itself only with
// self fire, a friend only with friendly fire.
bool PassesGroupFilter(const GroupeFilter& own, const GroupeFilter& cand);

// One view test: is target within the limit, seen from origin (nothing of the line-of-sight
// component's collision in between), and how much does it lie towards the aim point in the ground plane.
struct FocusViewTest {
    Xellib::Vector4 origin{};
    Xellib::Vector4 aimPoint{};
    Xellib::Vector4 target{};
    XelEngine::Component::ComponentBase* lineOfSight = nullptr;
    // Out: min(1 / distance, 1).
    float proximity = 0.0f;
    // Out: 0 at or beyond the threshold's angle, 1 straight ahead.
    float facing = 0.0f;
    float distanceLimit = 0.0f;
    float cosThreshold = 0.0f;
    std::uint8_t limitOn = 0;
};
// False when the target is at the origin, beyond an active limit or hidden; the facing may be 0.
bool TestFocusView(FocusViewTest& test);

// The player controller's aim: the eye, a value and a flag copied into the block, whose position (the
// target point on entry) becomes the eye moved one unit towards it.
struct AimRecord {
    Xellib::Vector4 eye{};
    float value = 0.0f;
    std::uint8_t flag = 0;
};
struct AimBlock {
    Xellib::Vector4 eye{};
    Xellib::Vector4 position{};
    std::uint32_t value = 0;
    std::uint8_t flag = 0;
};
void PlaceAimFromEye(const AimRecord& record, AimBlock& block);

// Chooses among the visited pawns by their focus points: the enemy AI's target (the nearest, an
// untargeted one first). Begin asks the own pawn; a run without its answer selects nothing.
// Threads: Update thread.
class CEnemyPawnSelecter : public CPawnIterator {
public:
    void Begin() override;
    void Visit(TPawn* pawn) override;
    virtual void SetRange(float value) { range = value; }

    FocusPointResult own;
    FocusPointResult best;
    TPawn* ownPawn = nullptr;
    TPawn* bestPawn = nullptr;
    std::uint8_t skip = 0;
    float range = 20.0f;

protected:
    // The candidate's answer, or false when the run is skipped, it gives none or the group filter
    // refuses it.
    bool ask(TPawn* pawn, FocusPointResult& cand) const;
    // Scores the candidate and keeps it unless the best so far weighs more; ties go to the later.
    bool keepBest(TPawn* pawn, FocusPointResult& cand, float score);
};

// What the camera-aware selectors add: the draw camera of layer 1 and the field for sight lines.
class CFocusPawnSelecter {
public:
    XelEngine::Component::ComponentBase* fieldObject = nullptr;
    Xellib::Camera* camera = nullptr;

protected:
    // The enemy begin, then both taken from the component manager; the run is skipped when either is
    // missing.
    void beginFocus(CEnemyPawnSelecter& selecter);
};

// The lock-on score of a candidate seen by the camera (within sight of the field) and by the own body
// (within range); false when either view refuses it or it faces neither.
bool ScoreLockonCandidate(const FocusPointResult& own, const FocusPointResult& cand,
                          const Xellib::Camera& camera, XelEngine::Component::ComponentBase* field,
                          float range, float& score);

// The player's lock-on target: the current one while it stays in sight (unless a switch is asked),
// else the best seen by both the camera and the body.
class CLockonPawnSelecter : public CEnemyPawnSelecter, public CFocusPawnSelecter {
public:
    void Begin() override;
    void Visit(TPawn* pawn) override;
    void End() override;

    FocusPointResult previous;
    std::uint8_t switchRequest = 0;
};

// The stage's take-over of a finish it plays as a cutscene: (step, finishing pawn, target) -> result.
using CoolFinishCutscene = std::function<bool(const CoolFinishStep&, TPawn*, TPawn*)>;

// The target of a cool finish: a stunned enemy the own pawn has a finishing move for in the global
// cool-finish script, in the move's reach and in front.
class CCoolFinishPawnSelecter : public CEnemyPawnSelecter, public CFocusPawnSelecter {
public:
    void Begin() override;
    void Visit(TPawn* pawn) override;
    void SetRange(float) override {}

    // Shows the chosen target on the HUD ("CoolFinishTargetId", its position) and switches the marker.
    void UpdateMarker(CGameCom& game);
    // Starts the chosen finish (the stage plays a scripted one through gameAction); false without a
    // chosen entry.
    bool StartCoolFinish(const CoolFinishCutscene& gameAction);

    // The chosen move, in the global cool-finish script; null without a choice.
    const CoolFinishStep* selectedEntry = nullptr;
    std::uint8_t shown = 0;
};
