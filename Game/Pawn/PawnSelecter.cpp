/*
 * Picks a target pawn in one pass over the visited pawns. Begin fetches the own pawn's answer and
 * must run first, because each Visit relies on it to filter a candidate, then scores the candidate
 * and lets keepBest compare it with the best so far. A set skip flag makes ask refuse the
 * remaining pawns. The choice stays in best and bestPawn until the next Begin; lock-on carries it
 * over as the previous target, and the cool finish uses it for its marker and attack.
 */
#include "Game/Pawn/PawnSelecter.h"

#include "Game/Character/ActionOrder.h"
#include "Game/Character/BindPawnSetting.h"
#include "Game/Character/CoolFinishScript.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Graphic/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Xellib::Vector4;

const CHashWrap kGetFocusPointResult("GetFocusPointResult");

// cos(60 degrees) and cos(120 degrees).
const float kLockonCos = std::cos(1.0471976f);
// The cosine is -0.5, so a target less than 120 degrees off the aim still gets a facing above 0;
// the lock-on threshold of 0.5 ends at 60.
const float kCoolFinishCos = std::cos(2.0943952f);
constexpr float kCameraDistance = 20.0f;

// The ground-plane direction from a to b, unit length; zero when there is none.
void flatDirection(const Vector4& a, const Vector4& b, float& x, float& z) {
    x = b.x - a.x;
    z = b.z - a.z;
    const float length = std::sqrt(x * x + z * z);
    if (length > 0.0f) {
        x /= length;
        z /= length;
    } else {
        // The points coincide or lie straight above each other; a zero direction avoids the
        // division and makes later dot products 0.
        x = 0.0f;
        z = 0.0f;
    }
}

// True at the first of the component's collisions that the ray hits; a component without any hides
// nothing.
bool hidden(XelEngine::Component::ComponentBase* sight, const Vector4& from, const Vector4& to) {
    for (XelEngine::Component::ComponentBase* c : sight->getComponentsByClass("CollisionBase")) {
        Vector4 start = from;
        Vector4 end = to;
        XelEngine::Component::HitList hits;
        if (static_cast<XelEngine::Component::CollisionBase*>(c)->checkCollisionRay(start, end, &hits)) {
            return true;
        }
    }
    return false;
}

Vector4 ahead(const FocusPointResult& own) {
    return Vector4{own.position.x + own.forward.x, own.position.y + own.forward.y,
                   own.position.z + own.forward.z, own.position.w};
}

} // namespace

bool PassesGroupFilter(const GroupeFilter& own, const GroupeFilter& cand) {
    // Enemy fire is tested first, so a mask match accepts the candidate even when both share an
    // owner.
    if (own.enemyFire != 0 && (cand.groupeMask & own.attackGroupeMask) != 0) {
        return true;
    }
    // A shared owner is settled by self fire alone, without the friendly test. A null owner never
    // counts as shared.
    if (own.groupOwner != nullptr && own.groupOwner == cand.groupOwner) {
        return own.selfFire != 0;
    }
    return own.friendlyFire != 0 && (cand.groupeMask & own.groupeMask) != 0;
}

bool TestFocusView(FocusViewTest& test) {
    const float dx = test.target.x - test.origin.x;
    const float dy = test.target.y - test.origin.y;
    const float dz = test.target.z - test.origin.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Refusing a zero distance keeps the division below valid. A target exactly at the limit
    // passes.
    if (distance <= 0.0f || (test.limitOn != 0 && distance > test.distanceLimit)) {
        return false;
    }
    test.proximity = std::min(1.0f / distance, 1.0f);
    if (test.lineOfSight != nullptr && hidden(test.lineOfSight, test.origin, test.target)) {
        return false;
    }
    float ux = 0.0f;
    float uz = 0.0f;
    float vx = 0.0f;
    float vz = 0.0f;
    flatDirection(test.origin, test.aimPoint, ux, uz);
    flatDirection(test.origin, test.target, vx, vz);
    // With a threshold of 0.5, a target 45 degrees off the aim gives (0.707 - 0.5) / 0.5, about
    // 0.41. The threshold must stay below 1, or the divisor is no longer positive.
    test.facing = std::max(0.0f, (ux * vx + uz * vz - test.cosThreshold) / (1.0f - test.cosThreshold));
    return true;
}

void PlaceAimFromEye(const AimRecord& record, AimBlock& block) {
    block.eye = record.eye;
    // Copies the float's bits into an integer field without converting them: 1.0 arrives as
    // 0x3F800000.
    std::memcpy(&block.value, &record.value, sizeof(block.value));
    block.flag = record.flag;
    // Taken before position is overwritten with the eye. If the two coincide, position simply
    // stays on the eye.
    const Vector4 target = block.position;
    const float dx = target.x - record.eye.x;
    const float dy = target.y - record.eye.y;
    const float dz = target.z - record.eye.z;
    const float squared = dx * dx + dy * dy + dz * dz;
    block.position = record.eye;
    if (squared > 0.0f) {
        const float length = std::sqrt(squared);
        block.position.x += dx / length;
        block.position.y += dy / length;
        block.position.z += dz / length;
    }
}

bool ScoreLockonCandidate(const FocusPointResult& own, const FocusPointResult& cand,
                          const Xellib::Camera& camera, XelEngine::Component::ComponentBase* field,
                          float range, float& score) {
    FocusViewTest view;
    view.origin = camera.getPosition();
    view.aimPoint = camera.getTarget();
    view.target = cand.position;
    view.lineOfSight = field;
    view.distanceLimit = kCameraDistance;
    view.cosThreshold = kLockonCos;
    if (!TestFocusView(view)) {
        return false;
    }
    // This view sets no line-of-sight component, so only the camera view casts rays against the
    // field.
    FocusViewTest body;
    body.origin = own.position;
    body.aimPoint = ahead(own);
    body.target = cand.position;
    body.distanceLimit = range;
    body.cosThreshold = kLockonCos;
    body.limitOn = 1;
    if (!TestFocusView(body)) {
        return false;
    }
    // One view can make up for the other: 0.6 from the camera and 0 from the body still give 0.3.
    const float facing = (view.facing + body.facing) * 0.5f;
    if (facing <= 0.0f) {
        return false;
    }
    score = 0.4f * (cand.baseScore * cand.weight) + 0.3f * body.proximity + 0.3f * facing;
    return true;
}

void CEnemyPawnSelecter::Begin() {
    // Cleared first so that an answer from the last run cannot pass for a new one.
    own = FocusPointResult{};
    if (ownPawn != nullptr) {
        ownPawn->Send(kGetFocusPointResult, &own);
    }
    best.valid = 0;
    bestPawn = nullptr;
    skip = own.valid == 0 ? 1 : 0;
}

bool CEnemyPawnSelecter::ask(TPawn* pawn, FocusPointResult& cand) const {
    if (skip != 0) {
        return false;
    }
    // The answer is read straight after Send, so the pawn must fill cand during the call.
    pawn->Send(kGetFocusPointResult, &cand);
    return cand.valid != 0 && PassesGroupFilter(own, cand);
}

bool CEnemyPawnSelecter::keepBest(TPawn* pawn, FocusPointResult& cand, float score) {
    // The score replaces the pawn's base score, so best carries it into later comparisons. The
    // product with weight decides: weight 2 with score 0.3 beats weight 1 with score 0.5.
    cand.baseScore = score;
    if (best.valid != 0 && best.weight * best.baseScore > cand.weight * cand.baseScore) {
        return false;
    }
    best = cand;
    bestPawn = pawn;
    return true;
}

void CEnemyPawnSelecter::Visit(TPawn* pawn) {
    FocusPointResult cand;
    if (!ask(pawn, cand)) {
        return;
    }
    const float dx = cand.position.x - own.position.x;
    const float dy = cand.position.y - own.position.y;
    const float dz = cand.position.z - own.position.z;
    const float q = dx * dx + dy * dy + dz * dz;
    if (q > range * range) {
        return;
    }
    // Nearness is the inverse square and has no cap. At equal weights a free pawn 2 units away
    // scores 0.625 and a targeted one there 0.125, but a targeted one at 0.5 units scores 2.0.
    const float nearness = q > 0.0f ? 1.0f / q : 0.0f;
    const float free = cand.beingTargeted != 0 ? 0.0f : 1.0f;
    keepBest(pawn, cand, 0.5f * nearness + 0.5f * free);
}

void CFocusPawnSelecter::beginFocus(CEnemyPawnSelecter& selecter) {
    // The qualified name bypasses virtual dispatch. A plain Begin call would reach the derived
    // Begin, which calls beginFocus again without end.
    selecter.CEnemyPawnSelecter::Begin();
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    camera = manager != nullptr ? manager->getLayerCamera(1) : nullptr;
    fieldObject = manager != nullptr ? manager->getFieldObject() : nullptr;
    if (camera == nullptr || fieldObject == nullptr) {
        // Must follow the base Begin, which writes skip itself. The lock-on Visit dereferences
        // camera unchecked and depends on this.
        selecter.skip = 1;
    }
}

void CLockonPawnSelecter::Begin() {
    beginFocus(*this);
}

void CLockonPawnSelecter::Visit(TPawn* pawn) {
    FocusPointResult cand;
    if (!ask(pawn, cand)) {
        return;
    }
    if (previous.valid != 0 && cand.component == previous.component) {
        if (switchRequest == 0) {
            // The current target stays while it can be seen at all; nobody else is looked at.
            best = cand;
            // Written without keepBest, so this also displaces a higher-scoring pawn visited
            // earlier in the run.
            bestPawn = pawn;
            skip = 1;
            return;
        }
        // On a switch the current target competes with a product of 0: it loses to a rival with a
        // positive one, but can still be chosen when nobody else qualifies.
        cand.weight = 0.0f;
    }
    float score = 0.0f;
    if (ScoreLockonCandidate(own, cand, *camera, fieldObject, range, score)) {
        keepBest(pawn, cand, score);
    }
}

void CLockonPawnSelecter::End() {
    // An empty run clears the previous target too, so the next run starts without one. A switch
    // request lasts for one run.
    previous = best;
    switchRequest = 0;
}

void CCoolFinishPawnSelecter::Begin() {
    selectedEntry = nullptr;
    beginFocus(*this);
}

namespace {

// The own pawn's move against the target pawn name: the first step the global script lists, or null.
const CoolFinishStep* findCoolFinishStep(const TPawn& finisher, const CHashWrap& target) {
    const CCoolFinishScript* script = CCoolFinishScript::GetGlobal();
    const std::vector<CoolFinishStep>* steps =
        script != nullptr ? script->Find(finisher.GetNameHash()) : nullptr;
    if (steps == nullptr) {
        return nullptr;
    }
    const auto step = std::find_if(steps->begin(), steps->end(),
                                   [&target](const CoolFinishStep& s) { return s.targetKey == target; });
    // The pointer leads into the script's own step list, so it holds only while that list is
    // unchanged.
    return step != steps->end() ? &*step : nullptr;
}

} // namespace

void CCoolFinishPawnSelecter::Visit(TPawn* pawn) {
    FocusPointResult cand;
    if (!ask(pawn, cand) || cand.stunned == 0) {
        return;
    }
    const CoolFinishStep* step = findCoolFinishStep(*ownPawn, pawn->GetNameHash());
    // The limit is inclusive: with a limit of 0.3, a health rate of 0.3 qualifies.
    if (step == nullptr || cand.healthRate > step->valueLimit) {
        return;
    }
    FocusViewTest view;
    view.origin = own.position;
    view.aimPoint = ahead(own);
    view.target = cand.position;
    view.distanceLimit = step->reach;
    view.cosThreshold = kCoolFinishCos;
    view.limitOn = 1;
    if (!TestFocusView(view) || view.facing <= 0.0f) {
        return;
    }
    // The step changes only together with the best pawn, so StartCoolFinish never pairs one pawn's
    // move with another pawn.
    if (keepBest(pawn, cand,
                 0.4f * (cand.baseScore * cand.weight) + 0.3f * view.proximity + 0.3f * view.facing)) {
        selectedEntry = step;
    }
}

void CCoolFinishPawnSelecter::UpdateMarker(CGameCom& game) {
    const std::uint8_t held = best.valid != 0 && bestPawn != nullptr ? 1 : 0;
    if (held != 0) {
        const Vector4 at = bestPawn->GetTrans();
        game.SetCoolFinishUiPos(at.x, at.y, at.z);
        *static_cast<std::uint32_t*>(game.GetVariables().At("CoolFinishTargetId")) = best.serial;
    }
    // Position and id are refreshed on each call with a target, but the display is switched only
    // when the state changes.
    if (held != shown) {
        shown = held;
        game.SetDispCoolFinish(shown);
    }
}

bool CCoolFinishPawnSelecter::StartCoolFinish(const CoolFinishCutscene& gameAction) {
    if (selectedEntry == nullptr || best.valid == 0 || ownPawn == nullptr || bestPawn == nullptr) {
        return false;
    }
    const CoolFinishStep& step = *selectedEntry;
    TPawn* finisher = ownPawn;
    TPawn* target = bestPawn;
    // A named scripted finish is left entirely to the callback: nothing is sent or ordered here,
    // and without a callback the start fails.
    if (step.scriptedFinish.GetString()[0] != '\0') {
        return gameAction ? gameAction(step, finisher, target) : false;
    }
    finisher->Send(CHashWrap("StartCoolFinishAttack"), nullptr);
    if (step.hasTargetAction) {
        target->Send(CHashWrap("StartCoolFinishDamage"), nullptr);
        target->Send(CHashWrap("EndStun"), nullptr);
        // Lives only to the end of this block, so the receiver must not keep the pointer.
        CBindPawnSetting bind;
        std::strncpy(bind.jointName.data(), "ido", bind.jointName.size() - 1);
        bind.holder = finisher;
        bind.yaw = 3.1415927f;
        target->Send(CHashWrap("BindPawn"), &bind);
    }
    const auto post = [](TPawn* pawn, const CStringHash& action, const char* offEvent) {
        CActionOrder order;
        order.SetAction(0, action);
        order.offEvent = CHashWrap(offEvent);
        order.priority = 33;
        order.runningPriority = 33;
        PostOrder(pawn, CHashWrap("SelectImmediateAction"), order);
    };
    post(finisher, step.attackerAction, "EndCoolFinishAttack");
    if (step.hasTargetAction) {
        post(target, step.targetAction, "EndCoolFinishDamage");
    }
    return true;
}
