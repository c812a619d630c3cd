#include "Runtime/Private/Obj/Component/Action/CollisionAttackRecv.h"

#include "Platform/Rand.h"
#include "Runtime/Private/Audio/AppAudioSetup.h"
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/CollisionOverlap.h"
#include "Runtime/Private/Obj/CollisionVector.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Logic/TargetDeadDelete.h"
#include "Runtime/Private/Obj/Component/Logic/TimeDelete.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/WorldManager.h"

#include <cmath>

namespace XelEngine::Component::Action {

using namespace CollisionVector;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kWorldValue = 239.0f;

float worldFallSpeed() {
    return WorldManager::getInstance()->params()->gravityStep;
}

const ActDamageRecord* findReaction(const AttackParam& param) {
    return ActAdjustDamageDataBase::getInstance()->find(param.damageAction);
}

template <typename T> T* firstOf(ComponentBase* root, const char* className) {
    if (root == nullptr) {
        return nullptr;
    }
    const std::vector<T*> found = root->collectComponents<T>(className);
    return found.empty() ? nullptr : found.front();
}

Vector4 worldPositionOf(ComponentBase* component) {
    Vector4 position;
    component->getWorldPosition(position);
    return position;
}

Vector4 worldRotationOf(ComponentBase* component) {
    Vector4 rotation;
    component->getWorldRotation(rotation);
    return rotation;
}

Vector4 midpoint(ComponentBase* a, ComponentBase* b) {
    const Vector4 pa = worldPositionOf(a);
    const Vector4 pb = worldPositionOf(b);
    return {(pa.x + pb.x) * 0.5f, (pa.y + pb.y) * 0.5f, (pa.z + pb.z) * 0.5f, pb.w};
}

template <typename Changer> Changer* createChanger(ComponentBase* parent) {
    auto* changer = createComponent<Changer>(true);
    parent->attachChild(changer);
    return changer;
}

} // namespace

Matrix44 blowFrame(const AttackParam& param, CollisionBase* sender, CollisionBase* receiver) {
    ComponentBase* owner = getWeakComponent(param.owner);
    switch (param.blowType) {
    case 0:
    case 2: {
        ComponentBase* from = param.blowType == 0 && owner != nullptr ? owner : sender;
        const Vector4 a = worldPositionOf(from);
        const Vector4 b = worldPositionOf(receiver->getRoot());
        Vector4 d{b.x - a.x, b.y - a.y, b.z - a.z, b.w - a.w};
        if (lengthSq(d) > 0.0f) {
            const float length = std::sqrt(lengthSq(d));
            d = {d.x / length, d.y / length, d.z / length, d.w};
        }
        if (owner != nullptr && d.x == 0.0f && d.y == 0.0f && d.z == 0.0f && d.w == 0.0f) {
            return owner->eulerToMatrix(worldRotationOf(owner));
        }
        // The frame's z axis is the horizontal direction from the attacker to the victim.
        return rotationMatrixXZY({0.0f, std::atan2(d.x, d.z), 0.0f, 0.0f});
    }
    case 1:
        return owner != nullptr ? owner->eulerToMatrix(worldRotationOf(owner)) : Matrix44::identity();
    case 3: {
        ComponentBase* root = receiver->getRoot();
        return root->eulerToMatrix(worldRotationOf(root));
    }
    default:
        // Type 4 is the world's axes; other types have no frame of their own.
        return Matrix44::identity();
    }
}

CollisionAttackRecv::CollisionAttackRecv() {
    maskStart = 0;
    groupStart = 4;
    mask = maskStart;
    group = groupStart;
}

CollisionAttackRecv::~CollisionAttackRecv() = default;

void CollisionAttackRecv::registerClassNames() {
    CollisionBase::registerClassNames();
    registerClassName("CollisionAttackRecv");
}

const char* CollisionAttackRecv::getClassName() const {
    return "CollisionAttackRecv";
}

void CollisionAttackRecv::receiveUserData(const CollisionUserData& data, HitList hits,
                                          CollisionBase* sender) {
    if (data.kind == kAttackUserDataKind) {
        const AttackParamCopy copy(&data);
        const AttackParam& param = copy.get();
        ComponentBase* root = getRoot();
        Movement* mv = movement != nullptr ? movement : firstOf<Movement>(root, "Movement");
        ComponentBase* tg = target != nullptr ? target : root;
        ActManager* am = actManager != nullptr ? actManager : firstOf<ActManager>(root, "ActManager");
        AttackHitInfo info{&param, &hits, static_cast<std::uint8_t>(mv != nullptr ? mv->state().onFloor : 1),
                           sender};
        Vector4 blow{0.0f, 0.0f, 0.0f, 0.0f};
        if (mv != nullptr) {
            blow = applyBlow(mv, info);
        }
        if (tg != nullptr) {
            turnToBlow(tg, info, blow);
        }
        if (am != nullptr) {
            playDamageAction(am, info);
        }
        spawnHitEffects(info);
        playHitSounds(info);
        applyHitStop(info);
    }
    CollisionBase::receiveUserData(data, std::move(hits), sender);
}

Vector4 CollisionAttackRecv::applyBlow(Movement* mv, const AttackHitInfo& info) {
    const AttackParam& p = *info.param;
    Vector4 b = p.blowMove;
    if (b.x != 0.0f || b.y != 0.0f || b.z != 0.0f || b.w != 0.0f) {
        const Vector4& range = p.blowRandAddMove;
        const auto offset = [](float r) {
            return 2.0f * (static_cast<float>(Crt::rand() % 100) * r / 100.0f) - r;
        };
        b.x += offset(range.x);
        b.y += offset(range.y);
        b.z += offset(range.z);
    }
    const Matrix44 frame = blowFrame(p, info.sender, this);

    MovementState& state = mv->state();
    Vector4 rate{1.0f, 1.0f, 1.0f, 1.0f};
    if (const ActDamageRecord* reaction = findReaction(p)) {
        if (reaction->beforeMoveRate > 0.0f) {
            const float k = reaction->beforeMoveRate;
            for (CurveMove& move : state.curveMoves) {
                move.request = {move.request.x * k, move.request.y * k, move.request.z * k, move.request.w};
                move.worldDisplacement = {move.worldDisplacement.x * k, move.worldDisplacement.y * k,
                                          move.worldDisplacement.z * k, move.worldDisplacement.w};
            }
            state.velocity = {state.velocity.x * k, state.velocity.y * k, state.velocity.z * k,
                              state.velocity.w};
        } else {
            mv->clearCurveMoves();
            state.velocity = {0.0f, 0.0f, 0.0f, 1.0f};
        }
        const auto& s = info.grounded != 0 ? reaction->groundBlowRate : reaction->airBlowRate;
        rate = {s[0], s[1], s[2], 1.0f};
    }
    const Vector4 blow = rotate(frame, {b.x * rate.x, b.y * rate.y, b.z * rate.z, 0.0f});

    if (p.blowTime > 0.0f) {
        CurveMove move;
        move.request = blow;
        move.duration = p.blowTime;
        move.curveName = "EasyInDown";
        move.flags = CurveMove::kDampOnField; // bit 0 clear: world space
        mv->addCurveMove(move);
    }

    if (p.blowFallRate != 1.0f) {
        const float fall = worldFallSpeed() * p.blowFallRate;
        ComponentBase* root = getRoot();
        const std::vector<FallSpeedChanger*> found =
            root->collectComponents<FallSpeedChanger>("FallSpeedChanger");
        if (!found.empty() && found.front()->isActive()) {
            FallSpeedChanger* changer = found.front();
            Movement* held = changer->getMovement();
            if (changer->getParent() != nullptr && held != nullptr) {
                changer->fallSpeed = fall;
                held->state().gravity = fall;
            }
            if (changer->timer != nullptr) {
                changer->timer->start(p.blowTime);
            }
        } else {
            createChanger<FallSpeedChanger>(root)->start(fall, p.blowTime);
        }
    }
    return blow;
}

void CollisionAttackRecv::turnToBlow(ComponentBase* tg, const AttackHitInfo& info, const Vector4& blow) {
    const ActDamageRecord* reaction = findReaction(*info.param);
    if (reaction == nullptr) {
        return;
    }
    const bool turn = info.grounded != 0 ? reaction->groundTurn : reaction->airTurn;
    if (!turn || (blow.x == 0.0f && blow.z == 0.0f)) {
        return;
    }
    const float a = std::atan2(blow.x, blow.z) + kPi;
    const Vector4 at = worldPositionOf(tg);
    tg->lookAt({at.x + std::sin(a), at.y, at.z + std::cos(a), at.w}, {0.0f, 1.0f, 0.0f, 0.0f});
}

void CollisionAttackRecv::playDamageAction(ActManager* am, const AttackHitInfo& info) {
    const ActDamageRecord* reaction = findReaction(*info.param);
    if (reaction == nullptr) {
        return;
    }
    const std::vector<std::string>& list =
        info.grounded != 0 ? reaction->groundActions : reaction->airActions;
    if (list.empty()) {
        return;
    }
    const std::size_t pick = static_cast<std::size_t>(Crt::rand()) % list.size();
    am->playAction(list[pick].c_str(), nullptr);
}

void CollisionAttackRecv::applyHitStop(const AttackHitInfo& info) {
    const AttackParam& p = *info.param;
    if (p.hitStopTime <= 0.0f) {
        return;
    }
    ComponentBase* root = getRoot();
    const auto victim = root->collectComponents<UpdateSpeedChanger>("UpdateSpeedChanger");
    if (!victim.empty() && victim.front()->isActive()) {
        victim.front()->restart(p.hitStopSpeed, p.hitStopTime);
    } else {
        createChanger<UpdateSpeedChanger>(root)->start(p.hitStopSpeed, p.hitStopTime);
    }
    if (ComponentBase* owner = getWeakComponent(p.owner)) {
        const auto attacker = owner->collectComponents<UpdateSpeedChanger>("UpdateSpeedChanger");
        if (!attacker.empty()) {
            attacker.front()->restart(p.hitStopSpeed, p.hitStopTime);
        } else {
            createChanger<UpdateSpeedChanger>(owner)->start(p.hitStopSpeed, p.hitStopTime);
        }
    }
}

std::vector<EffectObject*> CollisionAttackRecv::spawnHitEffects(const AttackHitInfo& info) {
    std::vector<EffectObject*> effects;
    for (const std::string& name : info.param->hitEffects) {
        if (name.empty()) {
            continue;
        }
        EffectPlayParam request;
        request.name = name;
        EffectObject* effect = EffectObject::create(request, true);
        effect->setWorldPosition(midpoint(this, info.sender));
        effect->setLocalRotation(worldRotationOf(info.sender));
        effects.push_back(effect);
    }
    return effects;
}

std::vector<ComponentBase*> CollisionAttackRecv::playHitSounds(const AttackHitInfo& info) {
    std::vector<ComponentBase*> sounds;
    if (getAudioRootObject() == nullptr) {
        return sounds;
    }
    for (const std::string& name : info.param->hitSes) {
        if (name.empty()) {
            continue;
        }
        ComponentBase* sound = generateAudio3dPlay(name.c_str(), getAudioCategory(0));
        if (sound == nullptr) {
            continue;
        }
        placeSoundObject(sound, midpoint(this, info.sender), worldRotationOf(info.sender));
        sounds.push_back(sound);
    }
    return sounds;
}

void placeSoundObject(ComponentBase* sound, const Vector4& position, const Vector4& rotation) {
    if (sound == nullptr) {
        return; // nothing to hold: a holder would wait for no sound and stay for good
    }
    GameObject* go = nullptr;
    createGameObject(getComponentManager(), go);
    auto* watcher = createComponent<TargetDeadDelete>(true);
    watcher->watchAny(sound);
    go->attachChild(watcher);
    go->attachChild(sound);
    go->setLocalPosition(position);
    go->setLocalRotation(rotation);
}

// ---- Changers -------------------------------------------------------------------------------------

FallSpeedChanger::~FallSpeedChanger() {
    Movement* held = getMovement();
    if (getParent() != nullptr && held != nullptr) {
        float current = held->state().gravity;
        if (current == kWorldValue) {
            current = worldFallSpeed();
        }
        if (current == fallSpeed) {
            held->state().gravity = prevFallSpeed;
        }
    }
}

void FallSpeedChanger::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("FallSpeedChanger");
}

const char* FallSpeedChanger::getClassName() const {
    return "FallSpeedChanger";
}

Movement* FallSpeedChanger::getMovement() const {
    return dynamic_cast<Movement*>(getWeakComponent(movement));
}

void FallSpeedChanger::start(float fall, float time) {
    ComponentBase* root = getRoot();
    if (Movement* first = firstOf<Movement>(root, "Movement")) {
        movement = makeWeakComponent(first);
        const float world = worldFallSpeed();
        prevFallSpeed = first->state().gravity == kWorldValue ? world : first->state().gravity;
        if (prevFallSpeed == world) {
            prevFallSpeed = kWorldValue;
        }
    }
    timer = CreateTimeDeleteComponent(findComponentManager(), nullptr);
    attachChild(timer);
    Movement* held = getMovement();
    if (getParent() != nullptr && held != nullptr) {
        fallSpeed = fall;
        held->state().gravity = fall;
    }
    timer->start(time);
}

UpdateSpeedChanger::~UpdateSpeedChanger() {
    ComponentBase* parent = getParent();
    if (parent != nullptr && parent->impl().timeScale == speed) {
        parent->setTimeScale(prevSpeed);
    }
}

void UpdateSpeedChanger::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("UpdateSpeedChanger");
}

const char* UpdateSpeedChanger::getClassName() const {
    return "UpdateSpeedChanger";
}

void UpdateSpeedChanger::start(float s, float time) {
    ComponentBase* parent = getParent();
    if (parent != nullptr) {
        prevSpeed = parent->impl().timeScale;
        timer = CreateTimeDeleteComponent(findComponentManager(), nullptr);
        attachChild(timer);
    }
    speed = s;
    if (parent == nullptr) {
        return;
    }
    parent->setTimeScale(s);
    timer->start(time);
    timer->setTimeScale(1.0f);
}

void UpdateSpeedChanger::restart(float s, float time) {
    speed = s;
    ComponentBase* parent = getParent();
    if (parent == nullptr) {
        return;
    }
    parent->setTimeScale(s);
    if (timer != nullptr) {
        timer->start(time);
        timer->setTimeScale(1.0f);
    }
}

} // namespace XelEngine::Component::Action
