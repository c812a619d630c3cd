/*
 * Tests how an attack sphere passes its parameters to the receivers it overlaps, and what the hit
 * then does to the victim and the attacker. A typical test fills an AttackParam, gives it to a
 * sender and runs one pair through ComponentManager::testCollisionPair, which records the hit on
 * the sender and runs the receiver's reaction within the same call. The fixtures build on one
 * another: bodies first, then the damage table and a movable victim, then actions and sounds.
 * Changes that outlast the hit live in changer components, so tests end them by hand and run the
 * manager's delete queue before checking the restored value.
 */
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/CollisionVector.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackRecv.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Component/Logic/TargetDeadDelete.h"
#include "Runtime/Private/Obj/Component/Logic/TimeDelete.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/Writers/PackageWriter.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"
#include "tests/Runtime/Private/Obj/EngineAudioRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace CollisionTest;
using namespace XelEngine::Component::Action;
using XelEngine::ComponentManager;
using XelEngine::Component::HitList;
using XelEngine::Component::Movement;

// A receiver that counts the reactions and hit callbacks it got.
class CountingRecv : public CollisionAttackRecv {
public:
    void receiveUserData(const XelEngine::Component::CollisionUserData& data, HitList hits,
                         CollisionBase* sender) override {
        ++received;
        // The base call keeps the real reaction running, so the same class serves tests that only
        // count and tests that look at the victim. The hit list is moved on and must not be read
        // below this line.
        CollisionAttackRecv::receiveUserData(data, std::move(hits), sender);
    }
    int received = 0;
};

// Helpers that build bodies with spheres of radius 1, so two of them touch while their centres are
// less than 2 apart. A receiver at x 0.5 or 1.5 therefore overlaps a sender at the origin.
class CollisionAttackTest : public CollisionFixture {
protected:
    // The parameters are taken over here, so everything in them must be set before the call. A
    // test whose owner is the sender's own root can't use this helper, as that root doesn't exist
    // yet; it makes the body first and calls setAttackParam itself.
    CollisionAttackSend* sender(const AttackParam& param, const Vector4& at = {0, 0, 0, 1}) {
        auto* s = body<CollisionAttackSend>(at);
        s->setSphere(1.0f);
        s->setAttackParam(param);
        return s;
    }
    // The default team has to differ from the one in an AttackParam left at its defaults, because
    // a sender and a receiver of the same team make no contact.
    CountingRecv* receiver(const Vector4& at, std::uint32_t team = 1) {
        auto* r = body<CountingRecv>(at);
        r->setSphere(1.0f);
        r->teamId = team;
        return r;
    }
    // A receiver under the root of another.
    CountingRecv* sibling(CountingRecv* of) {
        auto* r = XelEngine::createComponent<CountingRecv>(false);
        of->getRoot()->attachChild(r);
        // Put on the list of created components by hand, because this receiver doesn't come from
        // body().
        created.push_back(r);
        r->setSphere(1.0f);
        r->teamId = of->teamId;
        return r;
    }
};

TEST_F(CollisionAttackTest, MasksAndGroupsOfSenderAndReceiver) {
    // The link goes one way: the sender's mask 4 matches the receiver's group 4, while the
    // sender's group 0 and the receiver's mask 0 offer nothing to match the other way round. This
    // is why the tests pass the sender as the first of the pair.
    CollisionAttackSend send;
    CollisionAttackRecv recv;
    EXPECT_EQ(send.mask, 4u);
    EXPECT_EQ(send.group, 0u);
    EXPECT_EQ(recv.mask, 0u);
    EXPECT_EQ(recv.group, 4u);
    EXPECT_STREQ(send.getClassName(), "CollisionAttackSend");
    EXPECT_STREQ(recv.getClassName(), "CollisionAttackRecv");
}

TEST_F(CollisionAttackTest, HitCountAndWaitDecideTheFramesThatHit) {
    // The frames follow from count and wait: with count 3 and wait 10 the hits fall on 0, 10 and
    // 20, and frame 30 gets none because the count is used up. A count of -1 has no limit, so wait
    // 15 gives 0, 15 and 30, and the next would be 45, past the 40 frames run. Count 0 refuses
    // even the first contact.
    struct Case {
        const char* name;
        std::int32_t count;
        float wait;
        std::vector<int> frames;
    } cases[] = {
        {"count 3, wait 10", 3, 10.0f, {0, 10, 20}},
        {"count 0 never", 0, 0.0f, {}},
        {"count 1, wait 0: once", 1, 0.0f, {0}},
        {"unlimited, wait 15", -1, 15.0f, {0, 15, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttackParam param;
        param.hitCount = c.count;
        param.hitWait = c.wait;
        // A new pair for each case, so hits recorded in the case before can't use up the count or
        // the wait of this one.
        CollisionAttackSend* s = sender(param);
        CountingRecv* r = receiver({0.5f, 0, 0, 1});
        std::vector<int> frames;
        for (int frame = 0; frame < 40; ++frame) {
            const int before = r->received;
            ComponentManager::testCollisionPair(s, r);
            if (r->received != before) {
                frames.push_back(frame);
            }
            // The wait runs down after the contact test. A hit on frame 0 with wait 10 has had ten
            // updates by the time frame 10 is tested, so that frame hits again; updating first
            // would shift the expected frames.
            s->update(1.0f);
        }
        EXPECT_EQ(frames, c.frames);
    }
}

TEST_F(CollisionAttackTest, SetAttackParamArmsAgainAndDerivesTheOwner) {
    AttackParam param;
    param.hitCount = 1;
    CollisionAttackSend* s = sender(param);
    CountingRecv* r = receiver({0.5f, 0, 0, 1});
    ComponentManager::testCollisionPair(s, r);
    // The spheres still overlap, but the hit count of 1 is spent, so this second test adds
    // nothing.
    ComponentManager::testCollisionPair(s, r);
    EXPECT_EQ(r->received, 1);

    // Either form of the owner may be given and the other is derived from it: here the raw
    // ownerRoot fills the weak owner, and further down the weak owner fills ownerRoot. Setting the
    // parameters also forgets the spent hit count, which is why the same receiver can be hit a
    // second time.
    param.ownerRoot = r->getRoot();
    s->setAttackParam(param);
    EXPECT_EQ(XelEngine::getWeakComponent(s->_atkParam.owner), r->getRoot());
    EXPECT_EQ(s->userData.kind, kAttackUserDataKind);
    // The user data carries an image of the parameters for the receiver, so it has to show the
    // derived owner as well and not the values from before the call.
    EXPECT_EQ(readAttackParam(&s->userData).ownerRoot, r->getRoot());
    ComponentManager::testCollisionPair(s, r);
    EXPECT_EQ(r->received, 2);

    AttackParam fromOwner;
    fromOwner.owner = XelEngine::makeWeakComponent(r->getRoot());
    s->setAttackParam(fromOwner);
    EXPECT_EQ(s->_atkParam.ownerRoot, r->getRoot());
    EXPECT_TRUE(EngineTest::reports().empty());

    // Giving both forms at once breaks the precondition of setAttackParam and is reported. The
    // expected text holds the condition and a number after the @, so rewording the check or moving
    // it changes this string.
    fromOwner.ownerRoot = r->getRoot();
    s->setAttackParam(fromOwner);
    EXPECT_EQ(EngineTest::reports(),
              (std::vector<std::string>{"!(_atkParam.ownerRoot && !_atkParam.owner.isNull() )@36"}));
}

TEST_F(CollisionAttackTest, ReceiversOfOneRootShareOneRecord) {
    for (const bool waiting : {true, false}) {
        SCOPED_TRACE(waiting ? "wait 5" : "wait 0, unlimited");
        AttackParam param;
        // With wait 5 the first receiver's hit starts the wait for the whole root, so its sibling
        // gets nothing and the count stays 1. With no wait and no limit both are hit, and the one
        // shared record counts 2. A record per receiver would let a victim with several spheres
        // take one attack several times.
        param.hitCount = waiting ? 3 : -1;
        param.hitWait = waiting ? 5.0f : 0.0f;
        CollisionAttackSend* s = sender(param);
        CountingRecv* first = receiver({0.5f, 0, 0, 1});
        CountingRecv* second = sibling(first);
        ComponentManager::testCollisionPair(s, first);
        ComponentManager::testCollisionPair(s, second);
        EXPECT_EQ(first->received, 1);
        EXPECT_EQ(second->received, waiting ? 0 : 1);
        ASSERT_EQ(s->hitRecords.size(), 1u);
        EXPECT_EQ(s->hitRecords[0].count, waiting ? 1 : 2);
    }
}

TEST_F(CollisionAttackTest, SameTeamMeansNoContact) {
    AttackParam param;
    param.teamId = 7;
    CollisionAttackSend* s = sender(param);
    CountingRecv* r = receiver({0.5f, 0, 0, 1}, 7);
    int callbacks = 0;
    // The callback is a plain function with a void pointer for its context, so the lambda can't
    // capture and gets the counter through that pointer. The counter must outlive the contact
    // tests below.
    s->addHitCallback([](void* count, HitList, CollisionBase*) { ++*static_cast<int*>(count); }, &callbacks);
    ComponentManager::testCollisionPair(s, r);
    EXPECT_EQ(r->received, 0);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(s->hitRecords.empty());

    // A partner in group 4 that is no receiver is hit without a team test.
    auto* plain = body<CollisionBase>({0.5f, 0, 0, 1});
    plain->setSphere(1.0f);
    // Group 4 is what the sender's mask looks for, so this plain collision object is found
    // although it has no team to compare.
    plain->group = 4;
    ComponentManager::testCollisionPair(s, plain);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(s->hitRecords.size(), 1u);
}

TEST_F(CollisionAttackTest, CopiesShareOneFreeDataBlockFreedOnce) {
    // The checks compare with this starting count, as the fixture may already hold blocks of its
    // own.
    const std::size_t before = memory.cpuBlockCount();
    std::uint8_t bytes[kAttackFreeDataSize];
    std::memset(bytes, 0x5A, sizeof bytes);
    {
        AttackParam a;
        setFreeData(a, bytes);
        ASSERT_NE(a.freeData.data, nullptr);
        EXPECT_EQ(a.freeData.size, kAttackFreeDataSize);
        EXPECT_EQ(std::memcmp(a.freeData.data, bytes, sizeof bytes), 0);
        EXPECT_EQ(memory.cpuBlockCount(), before + 1);
        {
            AttackParam b = a;
            AttackParam c;
            c = b;
            EXPECT_EQ(c.freeData.data, a.freeData.data);
            // The three holders are a, b and c. Copying shares the block instead of allocating
            // another, so the block count stays at one above the start while the copies come and
            // go.
            EXPECT_EQ(a.freeDataShare.use_count(), 3);
        }
        EXPECT_EQ(memory.cpuBlockCount(), before + 1);
        // A second block replaces the first, which this record alone held.
        setFreeData(a, bytes);
        EXPECT_EQ(memory.cpuBlockCount(), before + 1);
        // A null source drops the share and clears the pointer. The block is then set once more so
        // that the end of the scope also tests the release by the destructor.
        setFreeData(a, nullptr);
        EXPECT_EQ(a.freeData.data, nullptr);
        EXPECT_EQ(memory.cpuBlockCount(), before);
        setFreeData(a, bytes);
    }
    EXPECT_EQ(memory.cpuBlockCount(), before);
}

// The copy a hit hands its receivers holds a share of the sender's free data while it lasts and lets it
// go with it, so the block goes when its sender does; a copy made inside another is a record of its own.
TEST_F(CollisionAttackTest, AHitsCopyOfTheParametersHoldsTheFreeDataOnlyWhileItLasts) {
    const std::size_t before = memory.cpuBlockCount();
    std::uint8_t bytes[kAttackFreeDataSize] = {};
    {
        AttackParam param;
        // Names this long don't fit in the small buffer a string usually keeps inside itself, so
        // the copies also have to manage heap memory correctly.
        param.damageAction = "a damage action with a name too long to sit in place";
        param.hitEffects = {"effect_one_with_a_long_name", "effect_two_with_a_long_name"};
        setFreeData(param, bytes);
        CollisionAttackSend* s = sender(param);
        // Done twice, so the second copy would show anything the first one left behind or released
        // too early.
        for (int hit = 0; hit < 2; ++hit) {
            const AttackParamCopy outer(&s->userData);
            EXPECT_EQ(outer.get().damageAction, param.damageAction);
            EXPECT_EQ(outer.get().hitEffects, param.hitEffects);
            EXPECT_EQ(outer.get().freeData.data, s->_atkParam.freeData.data);
            // A null source gives a record with default values. It is made while the outer copy is
            // alive, and the outer one is read again afterwards to show that the two don't share
            // storage.
            const AttackParamCopy inner(nullptr);
            EXPECT_TRUE(inner.get().damageAction.empty());
            EXPECT_EQ(inner.get().freeData.data, nullptr);
            EXPECT_EQ(outer.get().damageAction, param.damageAction);
        }
        // The sender's record, its image and the caller's param: no copy is left holding the block.
        EXPECT_EQ(s->_atkParam.freeDataShare.use_count(), 3);
    }
    EXPECT_EQ(memory.cpuBlockCount(), before + 1); // the sender still holds its block
}

// ---- Receiver ------------------------------------------------------------------------------------

class AttackRecvTest : public CollisionAttackTest {
protected:
    // The base set-up has to run first. In each row the first three columns apply on the ground
    // and the next three in the air, and the last is the rate applied to the victim's movement
    // before the blow. Push therefore multiplies a blow by 2 on the ground and by 3 in the air,
    // and Stagger names a different action for each.
    void SetUp() override {
        CollisionAttackTest::SetUp();
        const std::string text =
            TestSupport::CsvTextWriter()
                .table({"grd_action0", "grd_blowrate", "grd_rotblow", "air_action0", "air_blowrate",
                        "air_rotblow", "bef_moverate"})
                .row("Push", {"", "2;2;2", "true", "", "3;3;3", "true", "0"})
                .row("Keep", {"", "1;1;1", "false", "", "1;1;1", "false", "0.5"})
                .row("Stagger", {"Stagger", "1;1;1", "true", "Fly", "1;1;1", "true", "0"})
                .build();
        ActAdjustDamageDataBase::getInstance()->loadTable(text.data(), text.size());
    }
    // A blow of 2 time units that changes the fall speed. The tests use it for the changer it
    // leaves on the victim, not for the push itself.
    static AttackParam halfFall() {
        AttackParam param;
        param.blowType = 4;
        param.blowTime = 2.0f;
        param.blowFallRate = 0.5f;
        return param;
    }
    // A victim root with a movement and a receiver.
    CountingRecv* victim(const Vector4& at, Movement** movement) {
        // The movement goes under the receiver's root, where the reaction finds it. It is also
        // handed back, so a test can set the floor state and velocity before the hit and read the
        // result after it.
        CountingRecv* r = receiver(at);
        *movement = XelEngine::createComponent<Movement>(false);
        r->getRoot()->attachChild(*movement);
        created.push_back(*movement);
        return r;
    }
};

TEST_F(AttackRecvTest, BlowTypeFourPushesAlongWorldAxesByTheGroundOrAirRate) {
    for (const bool grounded : {true, false}) {
        SCOPED_TRACE(grounded ? "ground" : "air");
        Movement* mv = nullptr;
        CountingRecv* r = victim({0.5f, 0, 0, 1}, &mv);
        mv->state().onFloor = grounded ? 1 : 0;
        // A velocity that isn't zero, so that the stop before the blow can be seen at the end of
        // the loop.
        mv->state().velocity = {1, 0, 0, 1};
        AttackParam param;
        param.blowType = 4;
        param.blowMove = {0, 0, 5, 0};
        param.blowTime = 6.0f;
        param.damageAction = "Push";
        ComponentManager::testCollisionPair(sender(param), r);
        ASSERT_EQ(mv->state().curveMoves.size(), 1u);
        const XelEngine::Component::CurveMove& move = mv->state().curveMoves[0];
        // The move of 5 along z becomes 10 on the ground and 15 in the air, by the two rates of
        // the Push row. The other axes stay at 0 because type 4 doesn't turn the blow by attacker
        // or victim.
        const float rate = grounded ? 2.0f : 3.0f;
        EXPECT_FLOAT_EQ(move.request.z, 5.0f * rate);
        EXPECT_FLOAT_EQ(move.request.x, 0.0f);
        EXPECT_FLOAT_EQ(move.duration, 6.0f);
        EXPECT_EQ(move.curveName, "EasyInDown");
        EXPECT_EQ(move.flags & 1, 0);
        // Before-move rate 0 stopped the victim first.
        EXPECT_FLOAT_EQ(mv->state().velocity.x, 0.0f);
    }
}

TEST_F(AttackRecvTest, BlowFramesByType) {
    auto* s = body<CollisionAttackSend>({0, 0, 0, 1});
    auto* attacker = s->getRoot();
    // A quarter turn about y sends forward (0, 0, 1) to (1, 0, 0). The victim also lies on +x, so
    // types 0 and 1 both give +x here, whether taken from the turn or from the positions. Types 4
    // and 9 leave forward on +z, in world axes.
    attacker->setLocalRotation({0, 1.5707963f, 0, 1});
    auto* r = receiver({3, 0, 0, 1});
    AttackParam param;
    param.owner = XelEngine::makeWeakComponent(attacker);
    const Vector4 forward{0, 0, 1, 0};
    struct Case {
        std::int32_t type;
        Vector4 expected;
    } cases[] = {{0, {1, 0, 0, 0}}, {1, {1, 0, 0, 0}}, {4, {0, 0, 1, 0}}, {9, {0, 0, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        param.blowType = c.type;
        const Vector4 out = XelEngine::Component::CollisionVector::rotate(blowFrame(param, s, r), forward);
        EXPECT_NEAR(out.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(out.z, c.expected.z, 1e-5f);
    }
    // Attacker and victim at one place: the attacker's rotation.
    r->getRoot()->setLocalPosition({0, 0, 0, 1});
    param.blowType = 0;
    const Vector4 out = XelEngine::Component::CollisionVector::rotate(blowFrame(param, s, r), forward);
    EXPECT_NEAR(out.x, 1.0f, 1e-5f);
    EXPECT_NEAR(out.z, 0.0f, 1e-5f);
}

TEST_F(AttackRecvTest, FallRateChangesTheFallSpeedUntilTheTimerEnds) {
    Movement* mv = nullptr;
    CountingRecv* r = victim({0.5f, 0, 0, 1}, &mv);
    AttackParam param = halfFall();
    ComponentManager::testCollisionPair(sender(param), r);
    EXPECT_FLOAT_EQ(mv->state().gravity, -0.01f);
    // The changer is a component under the victim's root and keeps the fall speed from before the
    // hit, here 239, so that it can be put back.
    const auto changers = r->getRoot()->collectComponents<FallSpeedChanger>("FallSpeedChanger");
    ASSERT_EQ(changers.size(), 1u);
    EXPECT_FLOAT_EQ(changers[0]->prevFallSpeed, 239.0f);
    // Four steps of 1.0 outlast the blow time of 2. The delete queue has to run before the check,
    // because the old speed is expected back once the finished changer is gone.
    for (int i = 0; i < 4; ++i) {
        changers[0]->timer->update(1.0f);
    }
    manager->deleteQueued();
    EXPECT_FLOAT_EQ(mv->state().gravity, 239.0f);

    // Exactly 1.0 leaves the fall speed alone.
    param.blowFallRate = 1.0f;
    ComponentManager::testCollisionPair(sender(param), r);
    EXPECT_TRUE(r->getRoot()->collectComponents<FallSpeedChanger>("FallSpeedChanger").empty());
}

TEST_F(AttackRecvTest, AChangerWhoseMovementWentRestoresNothing) {
    Movement* mv = nullptr;
    CountingRecv* r = victim({0.5f, 0, 0, 1}, &mv);
    AttackParam param = halfFall();
    ComponentManager::testCollisionPair(sender(param), r);
    auto* changer = r->getRoot()->collectComponents<FallSpeedChanger>("FallSpeedChanger").front();
    // The movement is deleted by hand, so it must leave the created list first, or the list would
    // keep a pointer to freed memory. The changer has to notice the loss by itself and then report
    // no movement.
    std::erase(created, static_cast<ComponentBase*>(mv));
    delete mv;
    EXPECT_EQ(changer->getMovement(), nullptr);
    manager->deleteComponent(changer);
    manager->deleteQueued(); // no use of the movement that is gone
}

TEST_F(AttackRecvTest, OverlappingHitStopsShareOneChangerAndRestoreTheFirstScale) {
    CountingRecv* r = receiver({0.5f, 0, 0, 1});
    ComponentBase* root = r->getRoot();
    // A scale other than 1 shows that the end of the stop brings back the victim's own value and
    // not a fixed default.
    root->setTimeScale(0.8f);
    AttackParam param;
    param.hitCount = -1;
    param.hitStopTime = 3.0f;
    param.hitStopSpeed = 0.1f;
    CollisionAttackSend* s = sender(param);
    ComponentManager::testCollisionPair(s, r);
    EXPECT_FLOAT_EQ(root->impl().timeScale, 0.1f);
    param.hitStopSpeed = 0.2f;
    s->setAttackParam(param);
    // The second hit comes while the first stop still runs. The one changer takes the new scale
    // 0.2 but keeps 0.8 as the value to restore; saving again would store 0.1 and leave the victim
    // slow for good.
    ComponentManager::testCollisionPair(s, r);
    const auto changers = root->collectComponents<UpdateSpeedChanger>("UpdateSpeedChanger");
    ASSERT_EQ(changers.size(), 1u);
    EXPECT_FLOAT_EQ(root->impl().timeScale, 0.2f);
    // The timer keeps scale 1 although its root is slowed, otherwise the slowdown would stretch
    // its own duration.
    EXPECT_FLOAT_EQ(changers[0]->timer->impl().timeScale, 1.0f);
    manager->deleteComponent(changers[0]);
    manager->deleteQueued();
    EXPECT_FLOAT_EQ(root->impl().timeScale, 0.8f);

    // A scale someone else set meanwhile is kept.
    ComponentManager::testCollisionPair(s, r);
    // The changer gives back the old scale only while the current one is still the value it set.
    // Here 0.5 has replaced its 0.2, so its end leaves the scale alone.
    root->setTimeScale(0.5f);
    manager->deleteComponent(root->collectComponents<UpdateSpeedChanger>("UpdateSpeedChanger").front());
    manager->deleteQueued();
    EXPECT_FLOAT_EQ(root->impl().timeScale, 0.5f);
}

TEST_F(AttackRecvTest, NoRandomOffsetForAZeroBlowAndNoTurn) {
    Movement* mv = nullptr;
    CountingRecv* r = victim({0.5f, 0, 0, 1}, &mv);
    AttackParam param;
    param.blowType = 4;
    param.blowTime = 1.0f;
    // The random range would show in the move if it were added, but a blow with no length stays
    // exactly zero, so the comparisons need no tolerance. The Push row asks for a turn, and
    // without a blow direction there is none to make.
    param.blowRandAddMove = {3, 3, 3, 0};
    param.damageAction = "Push";
    ComponentManager::testCollisionPair(sender(param), r);
    ASSERT_EQ(mv->state().curveMoves.size(), 1u);
    const Vector4 move = mv->state().curveMoves[0].request;
    EXPECT_EQ(XelEngine::Component::CollisionVector::lengthSq(move), 0.0f);
    Vector4 rotation;
    r->getRoot()->getWorldRotation(rotation);
    EXPECT_EQ(rotation.y, 0.0f);
}

// ---- Reactions ------------------------------------------------------------------------------------

// A receiver that keeps the effects and sounds its steps made.
class RecordingRecv : public CollisionAttackRecv {
public:
    // Runs the real step and keeps what it returned, so the test can inspect objects that no other
    // call hands out. The pointers are not owned here, and the fixture's TearDown deletes what
    // they point to.
    std::vector<XelEngine::EffectObject*> spawnHitEffects(const AttackHitInfo& info) override {
        effects = CollisionAttackRecv::spawnHitEffects(info);
        return effects;
    }
    std::vector<ComponentBase*> playHitSounds(const AttackHitInfo& info) override {
        sounds = CollisionAttackRecv::playHitSounds(info);
        return sounds;
    }
    std::vector<XelEngine::EffectObject*> effects;
    std::vector<ComponentBase*> sounds;
};

// An engine audio root with the default generators; each sound asked for is recorded by cue.
class AttackReactionTest : public AttackRecvTest {
protected:
    void SetUp() override {
        AttackRecvTest::SetUp();
        audioRoot = EngineTest::installAudioRoot();
        // Replaces the default generator, so it must be set after the audio root is installed. The
        // lambda holds this fixture's address and has to be taken out again in TearDown. The cue
        // is noted before the refusal, so a refused sound still shows that it was asked for.
        XelEngine::audio3dPlayGenerator =
            [this](const tsd::string& cue, const tsd::string& track) -> XelEngine::Component::Audio3dPlay* {
            asked.emplace_back(cue.c_str());
            return refuse ? nullptr : XelEngine::newAudio3dPlay(cue, track);
        };
    }
    void TearDown() override {
        // What the reactions made: effects and sound holders are roots of their own.
        manager->deleteQueued();
        // Deleting changes the manager's list, so the search starts over after each deletion
        // instead of going on with a broken iterator. The audio root and the bodies in the created
        // list are skipped, because they are removed elsewhere and would be deleted twice.
        for (bool again = true; again;) {
            again = false;
            for (ComponentBase* left : manager->getAllComponents()) {
                if (left->getParent() == nullptr && left != audioRoot &&
                    std::find(created.begin(), created.end(), left) == created.end()) {
                    delete left;
                    again = true;
                    break;
                }
            }
        }
        EngineTest::removeAudioRoot(audioRoot);
        XelEngine::installDefaultGenerators();
        AttackRecvTest::TearDown();
        SoundKit::Testing::reset();
    }
    RecordingRecv* recorder(const Vector4& at) {
        auto* r = body<RecordingRecv>(at);
        r->setSphere(1.0f);
        r->teamId = 1;
        return r;
    }
    // An action manager under the root that knows the actions of the names.
    XelEngine::Component::Action::ActManager* actionsUnder(ComponentBase* root,
                                                           const std::vector<std::string>& names) {
        // The records carry nothing but names, which is enough to start an action and ask which
        // one is current. They are packed into a package image first, because registActData reads
        // that form.
        auto* actions = XelEngine::createComponent<XelEngine::Component::Action::ActManager>(false);
        root->attachChild(actions);
        created.push_back(actions);
        std::vector<TestSupport::ActBinaryRecord> records;
        for (const std::string& name : names) {
            records.emplace_back().name = name;
        }
        const auto image = TestSupport::PackageWriter("actmng_orig")
                               .add("t", TestSupport::buildActBinaryTable(records))
                               .build();
        actions->registActData(image.data(), image.size(), 0);
        return actions;
    }
    // The direction a component looks in the world: its forward axis +z turned by its world
    // rotation.
    static Vector4 facing(ComponentBase* component) {
        Vector4 rotation;
        component->getWorldRotation(rotation);
        return XelEngine::Component::CollisionVector::rotate(component->eulerToMatrix(rotation),
                                                             {0, 0, 1, 0});
    }

    XelEngine::AudioRootObject* audioRoot = nullptr;
    std::vector<std::string> asked;
    bool refuse = false;
};

TEST_F(AttackReactionTest, TheVictimTurnsToTheAttackerAndPlaysTheGroundOrAirDamageAction) {
    for (const bool grounded : {true, false}) {
        SCOPED_TRACE(grounded ? "ground" : "air");
        Movement* mv = nullptr;
        CountingRecv* r = victim({1.5f, 0, 0, 1}, &mv);
        mv->state().onFloor = grounded ? 1 : 0;
        auto* actions = actionsUnder(r->getRoot(), {"Stagger", "Fly"});
        // Made by hand, as the owner is the sender's own root and must be in the parameters before
        // they are set. Type 0 blows from that root at the origin toward the victim at x 1.5.
        CollisionAttackSend* s = body<CollisionAttackSend>({0, 0, 0, 1});
        s->setSphere(1.0f);
        AttackParam param;
        param.blowType = 0;
        param.blowMove = {0, 0, 1, 0};
        param.blowTime = 1.0f;
        // This name picks the row of the damage table, not the action itself. The row gives
        // Stagger on the ground and Fly in the air, so both must be known to the action manager.
        param.damageAction = "Stagger";
        param.owner = XelEngine::makeWeakComponent(s->getRoot());
        s->setAttackParam(param);
        ComponentManager::testCollisionPair(s, r);
        EXPECT_EQ(actions->getCurrentActionName(), grounded ? "Stagger" : "Fly");
        // Blown along +x, away from the attacker: it faces back along -x.
        const Vector4 forward = facing(r->getRoot());
        EXPECT_NEAR(forward.x, -1.0f, 1e-4f);
        EXPECT_NEAR(forward.z, 0.0f, 1e-4f);
    }
}

TEST_F(AttackReactionTest, HitEffectsAndSoundsArePlacedBetweenTheTwoFacingTheSendersWay) {
    RecordingRecv* r = recorder({1.5f, 0, 0, 1});
    CollisionAttackSend* s = body<CollisionAttackSend>({0, 0, 1, 1});
    s->setSphere(1.0f);
    s->getRoot()->setLocalRotation({0, 0.5f, 0, 1});
    AttackParam param;
    // Empty names are skipped without leaving a gap: three effect names give two effects, and two
    // sound names give one request.
    param.hitEffects = {"spark", "", "flash"};
    param.hitSes = {"", "clang"};
    s->setAttackParam(param);
    ComponentManager::testCollisionPair(s, r);

    ASSERT_EQ(r->effects.size(), 2u);
    EXPECT_EQ(r->effects[0]->request().name, "spark");
    EXPECT_EQ(r->effects[1]->request().name, "flash");
    ASSERT_EQ(asked, (std::vector<std::string>{"clang"}));
    ASSERT_EQ(r->sounds.size(), 1u);
    // A sound has no place of its own in the world, so it hangs under a holder that does. The
    // holder carries a TargetDeadDelete component, and it is the holder whose position is checked
    // below.
    ComponentBase* holder = r->sounds[0]->getParent();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->collectComponents<XelEngine::Component::TargetDeadDelete>("TargetDeadDelete").size(),
              1u);
    std::vector<ComponentBase*> placed(r->effects.begin(), r->effects.end());
    placed.push_back(holder);
    for (ComponentBase* thing : placed) {
        Vector4 at;
        thing->getWorldPosition(at);
        // Halfway between the victim at (1.5, 0, 0) and the sender at (0, 0, 1) is (0.75, 0, 0.5).
        // The centres are about 1.8 apart, so the spheres still touch.
        EXPECT_FLOAT_EQ(at.x, 0.75f);
        EXPECT_FLOAT_EQ(at.z, 0.5f);
        Vector4 rotation;
        thing->getWorldRotation(rotation);
        EXPECT_NEAR(rotation.y, 0.5f, 1e-5f);
    }
}

TEST_F(AttackReactionTest, ARefusedHitSoundLeavesNoHolderBehind) {
    RecordingRecv* r = recorder({0.5f, 0, 0, 1});
    AttackParam param;
    param.hitSes = {"clang"};
    CollisionAttackSend* s = sender(param);
    // Counted after both bodies exist, so a difference at the end can only come from the hit.
    const std::size_t roots = manager->getAllRoots().size();
    refuse = true;
    ComponentManager::testCollisionPair(s, r);
    EXPECT_EQ(asked, (std::vector<std::string>{"clang"}));
    EXPECT_TRUE(r->sounds.empty());
    EXPECT_EQ(manager->getAllRoots().size(), roots);
}

TEST_F(AttackReactionTest, TheAttackerStopsForTheHitToo) {
    CountingRecv* r = receiver({0.5f, 0, 0, 1});
    CollisionAttackSend* s = body<CollisionAttackSend>({0, 0, 0, 1});
    s->setSphere(1.0f);
    ComponentBase* attacker = s->getRoot();
    attacker->setTimeScale(0.9f);
    AttackParam param;
    param.hitCount = -1;
    param.hitStopTime = 2.0f;
    param.hitStopSpeed = 0.1f;
    // The attacker is found through the owner in the parameters, so without this line the hit
    // would have no attacker to slow down.
    param.owner = XelEngine::makeWeakComponent(attacker);
    s->setAttackParam(param);
    ComponentManager::testCollisionPair(s, r);
    EXPECT_FLOAT_EQ(attacker->impl().timeScale, 0.1f);
    // A second hit restarts the attacker's one changer.
    param.hitStopSpeed = 0.3f;
    s->setAttackParam(param);
    ComponentManager::testCollisionPair(s, r);
    const auto changers = attacker->collectComponents<UpdateSpeedChanger>("UpdateSpeedChanger");
    ASSERT_EQ(changers.size(), 1u);
    EXPECT_FLOAT_EQ(attacker->impl().timeScale, 0.3f);
    // Its timer counts at scale 1, whatever the scale it set: once it runs out the old scale is back.
    for (int i = 0; i < 4; ++i) {
        changers[0]->timer->update(1.0f);
    }
    manager->deleteQueued();
    EXPECT_FLOAT_EQ(attacker->impl().timeScale, 0.9f);
}

} // namespace
