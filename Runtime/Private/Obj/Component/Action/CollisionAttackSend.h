#pragma once

#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/Component/Action/AttackParam.h"
#include "Xellib/Source/System/ThreadScratch.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace XelEngine::Component::Action {

// One target root an attack hit: its hits so far and the time before it can be hit again.
struct HitRecord {
    ComponentBase* target = nullptr; // a key only
    std::int32_t count = 0;
    float timer = 0.0f;
};

// The kind of user data that carries attack parameters.
inline constexpr std::uint32_t kAttackUserDataKind = 0x80000000u;

// The attack sender: a collision component carrying attack parameters to the receivers it touches,
// deciding per target root by team, hit count and hit interval whether a hit counts.
// Threads: setAttackParam and update on the Update thread; acceptPartner and onHit where the pair is
// tested (Update thread's pair pass).
class CollisionAttackSend : public CollisionBase {
public:
    CollisionAttackSend();
    ~CollisionAttackSend() override;

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override;
    void onHit(HitList& hits) override;
    bool acceptPartner(CollisionBase* partner) override;

    // Installs the parameters; the user data then carries a typed copy of them (kind 0x80000000) and
    // every target may be hit again.
    void setAttackParam(AttackParam param);

    std::vector<HitRecord> hitRecords;
    AttackParam _atkParam;

private:
    // What the user data points at: the parameters as they stood at the last setAttackParam.
    std::unique_ptr<AttackParam> _image;
};

// Where user data handed to a receiver carries attack parameters, a copy of them; otherwise a fresh
// record. Any thread, while the sender exists.
AttackParam readAttackParam(const CollisionUserData* data);

// The same copy in storage the calling thread keeps, for the receivers a hit calls: once the thread
// has copied parameters as large, a hit copies them into the strings and lists it already has. Its
// share of the free data goes with it, as a copy's would. One thread; a nested copy has its own.
class AttackParamCopy {
public:
    explicit AttackParamCopy(const CollisionUserData* data);
    ~AttackParamCopy();
    AttackParamCopy(const AttackParamCopy&) = delete;
    AttackParamCopy& operator=(const AttackParamCopy&) = delete;

    const AttackParam& get() const { return _param; }

private:
    Xellib::ThreadScratch<AttackParam, AttackParamCopy> _kept;
    AttackParam& _param;
};

// The attack-parameter receiver every collision component under an action object carries (context:
// that object): tells the object onAttackReceived and a living, active acting attacker onAttackLanded.
// Where the pair is tested.
void receiveAttackParam(void* context, HitList hits, CollisionUserData* data, CollisionBase* self);

} // namespace XelEngine::Component::Action
