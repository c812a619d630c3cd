/*
 * Drives the movement component through its hub: events go in, and the tests read back its motion
 * state, the parent's transform and the events it sends out. The fixture steps a frame by hand as
 * update, floor contact, applyMove and post-move hooks. That order matters, because the ground
 * test runs in applyMove while its events leave only from the hooks. One test runs the engine's
 * own frame on real threads to check where those events are handled, and the last checks how a
 * teleport offset turns about its base.
 */
#include "Game/Pawn/CharacterMovementComponent.h"

#include "Game/Character/PawnSpeedTable.h"
#include "Platform/Windows/Kernel.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/Runtime/Private/KindFramework.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

using XelEngine::Component::ComponentBase;
using Xellib::Vector4;

constexpr float kPi = std::numbers::pi_v<float>;

float length3(const Vector4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

class CharacterMovementTest : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        XelEngine::createComponentBase(manager.get(), parent, false);
        mover = XelEngine::createComponent<CCharacterMovementComponent>(true);
        parent->attachChild(mover);
        mover->Setup(&hub);
        for (const char* name : {"StartLanding", "StartGround", "StartAir", "Dead", "RemovePawnSpeed"}) {
            hub.Bind(name, [this, name](void*) {
                log.emplace_back(name);
                return false;
            });
        }
        hub.Bind("AddPawnSpeed", [this](void* data) {
            const auto* entry = static_cast<const PawnSpeedEntry*>(data);
            speeds.push_back(entry->rate);
            keys.push_back(entry->key);
            return false;
        });
        hub.ApplyRequests();
    }
    void TearDown() override {
        // Only the parent is deleted: the mover was attached to it as a child. This comes before
        // the base TearDown and before the hub member is destroyed, as the mover still holds the
        // hub's address.
        delete parent;
        EngineFixture::TearDown();
    }
    void send(const char* name, void* data = nullptr) { hub.Send(name, data); }
    void order(float x, float z) {
        OrderMoveRecord record;
        record.stick = Vector4{x, 0.0f, z, 0.0f};
        record.direction = Vector4{x, 0.0f, z, 0.0f};
        record.length = length3(record.direction);
        send("OrderMove", &record);
    }
    // One frame as the manager runs it: update, the move phase, the post-move report.
    void frame(bool floorContact, float step = 1.0f) {
        mover->update(step);
        // The contact is set after update and before applyMove, so that the ground test in
        // applyMove sees this frame's value.
        mover->state().floorHit = floorContact ? 1 : 0;
        mover->applyMove();
        manager->runPostMoveHooks();
    }
    float yaw() {
        Vector4 r;
        parent->getWorldRotation(r);
        return r.y;
    }

    CEvent hub;
    ComponentBase* parent = nullptr;
    CCharacterMovementComponent* mover = nullptr;
    // The bound names are logged whoever sends them, so a test that sends "StartAir" itself has to
    // clear the log before it checks what the mover sent.
    std::vector<std::string> log;
    std::vector<float> speeds;
    std::vector<CHashWrap> keys;
};

TEST_F(CharacterMovementTest, MoveSpeedAndTargetVelocityFollowTheState) {
    struct Case {
        float strength;
        bool lockon;
        float speed;
        float velocity;
    };
    const Case cases[] = {
        {0.5f, false, 0.035f, 0.0175f}, {0.9f, false, 0.1f, 0.09f}, {1.0f, true, 0.05f, 0.05f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        // The lock-on state goes first, because the order picks the speed: 0.035 for a light tilt,
        // 0.1 for a strong one, 0.05 under lock-on. The velocity is that speed times the tilt, as
        // in 0.035 * 0.5 = 0.0175.
        send(c.lockon ? "StartLockon" : "EndLockon");
        order(c.strength, 0.0f);
        mover->ApplyMoveOrder();
        EXPECT_NEAR(mover->moveSpeed, c.speed, 1e-6f);
        EXPECT_NEAR(length3(mover->state().moveInput), c.velocity, 1e-6f);
    }
    send("EndLockon");
    send("SetMoveSpeedScale", std::array<float, 1>{2.0f}.data());
    order(0.5f, 0.0f);
    EXPECT_NEAR(mover->moveSpeed, 0.07f, 1e-6f);
}

TEST_F(CharacterMovementTest, DashFollowsFacingWithoutStickAndBrakesAfter) {
    parent->setWorldRotation(Vector4{0.0f, kPi / 2.0f, 0.0f, 1.0f}); // facing +X
    send("OnDash");
    // An empty stick still gives the full dash speed of 0.14, taken along the parent's facing,
    // which the yaw of pi / 2 turned from +Z to +X.
    order(0.0f, 0.0f);
    mover->ApplyMoveOrder();
    Vector4 v = mover->state().moveInput;
    EXPECT_NEAR(v.x, 0.14f, 1e-5f);
    EXPECT_NEAR(v.z, 0.0f, 1e-5f);

    order(0.0f, 0.4f); // normalised: full dash rate along the stick
    mover->ApplyMoveOrder();
    v = mover->state().moveInput;
    EXPECT_NEAR(v.z, 0.14f, 1e-5f);

    send("OffDash");
    EXPECT_EQ(mover->braking, 1);
    // Braking lowers the acceleration from 0.15 to 0.03 but keeps the dash speed. The brake lasts
    // 30 frames, so it still holds after the 29 of the loop below, and the one after that brings
    // 0.15 back.
    EXPECT_NEAR(mover->state().acceleration, 0.03f, 1e-6f);
    EXPECT_NEAR(mover->moveSpeed, 0.14f, 1e-6f);
    for (int i = 0; i < 29; ++i) {
        frame(true);
    }
    EXPECT_EQ(mover->braking, 1);
    frame(true);
    EXPECT_EQ(mover->braking, 0);
    EXPECT_NEAR(mover->state().acceleration, 0.15f, 1e-6f);

    mover->rates.brakeTime = 0.0f;
    send("OnDash");
    send("OffDash");
    EXPECT_EQ(mover->braking, 0);
}

TEST_F(CharacterMovementTest, ReportsStickSpeedOnlyWhileMoving) {
    order(0.5f, 0.0f);
    EXPECT_TRUE(speeds.empty());
    send("OnMove");
    ASSERT_EQ(speeds.size(), 1u);
    EXPECT_EQ(keys[0], CHashWrap("Move"));
    EXPECT_EQ(CHashWrap("Move").GetHash(), 0xE12AD00Du);
    EXPECT_FLOAT_EQ(speeds[0], 0.5f);
    send("EndStickToSpeed");
    order(0.7f, 0.0f);
    EXPECT_EQ(speeds.size(), 1u);
    send("OffMove");
    send("OffMove");
    EXPECT_EQ(log, (std::vector<std::string>{"RemovePawnSpeed"}));
}

TEST_F(CharacterMovementTest, GravityFollowsScaleCoolFinishAndEnable) {
    float scale = 2.0f;
    send("UpdateGravityScale", &scale);
    EXPECT_NEAR(mover->state().gravity, -0.04f, 1e-6f);
    send("StartCoolFinishDamage");
    EXPECT_EQ(mover->state().gravity, 0.0f);
    // The two stops overlap: gravity is switched off during the cool finish, so the end of the
    // cool finish does not bring it back. "EnableGravity" does, and the scale of 2 has survived:
    // -0.02 * 2 = -0.04.
    send("DisableGravity");
    send("EndCoolFinishDamage");
    EXPECT_EQ(mover->state().gravity, 0.0f);
    send("EnableGravity");
    EXPECT_NEAR(mover->state().gravity, -0.04f, 1e-6f);
}

TEST_F(CharacterMovementTest, TurnsTowardTheMoveAtTheTurnSpeed) {
    for (float rate : {1.0f, 0.5f}) {
        SCOPED_TRACE(rate);
        parent->setWorldRotation(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
        mover->rotateState().turnRate = rate;
        order(1.0f, 0.0f); // 90 degrees to the right of the facing
        mover->ApplyMoveOrder();
        // 0.3141592 is a tenth of pi per frame, so 90 degrees take 5 frames at rate 1 and 10 at
        // rate 0.5. The 12 frames also show that the turn stops at the target instead of passing
        // it.
        const float stepSize = 0.3141592f * rate;
        float expected = 0.0f;
        for (int i = 0; i < 12; ++i) {
            mover->update(1.0f);
            expected = std::min(expected + stepSize, kPi / 2.0f);
            EXPECT_NEAR(yaw(), expected, 1e-4f) << i;
        }
        EXPECT_NEAR(yaw(), kPi / 2.0f, 1e-4f);
    }
}

TEST_F(CharacterMovementTest, LockonTurnClosesAFifthInTheAirAndAllOnTheGround) {
    send("StartLockon");
    send("StartLockonRotate");
    Vector4 focus{10.0f, 0.0f, 0.0f, 1.0f}; // yaw pi/2 from the origin
    send("UpdateLockonFocus", &focus);
    mover->update(1.0f);
    EXPECT_NEAR(yaw(), kPi / 2.0f, 1e-4f);

    parent->setWorldRotation(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    send("StartAir");
    // The same focus is sent again because the turn reacts to a fresh focus or aim. In the air it
    // closes a fifth of the gap: 0.2 * 90 = 18 degrees.
    send("UpdateLockonFocus", &focus);
    mover->update(1.0f);
    EXPECT_NEAR(yaw(), 0.2f * kPi / 2.0f, 1e-4f);
    // Neither focus nor aim changed: left alone.
    mover->update(1.0f);
    EXPECT_NEAR(yaw(), 0.2f * kPi / 2.0f, 1e-4f);

    // Without lock-on turn the stick does not turn a locked-on character.
    send("EndLockonRotate");
    order(0.0f, -1.0f);
    mover->ApplyMoveOrder();
    mover->update(1.0f);
    EXPECT_NEAR(yaw(), 0.2f * kPi / 2.0f, 1e-4f);
}

TEST_F(CharacterMovementTest, MoveRotateEnableOnlyUnderAIControl) {
    const std::uint8_t enables[2] = {0, 1};
    // Outside AI control the values are only stored. They are enables while the fields are skips,
    // so {0, 1} turns into skipYaw 1 and skipPitch 0 once AI control starts.
    send("SetMoveRotateEnable", const_cast<std::uint8_t*>(enables));
    EXPECT_EQ(mover->rotateState().skipYaw, 0);
    EXPECT_EQ(mover->rotateState().skipPitch, 1);
    send("StartAIControl");
    EXPECT_EQ(mover->rotateState().skipYaw, 1);
    EXPECT_EQ(mover->rotateState().skipPitch, 0);
    send("EndControl");
    EXPECT_EQ(mover->rotateState().skipYaw, 0);
}

TEST_F(CharacterMovementTest, GroundTestGivesFiveFramesOfGraceAndReportsFromThePostMoveStep) {
    frame(true);
    parent->setWorldPosition(Vector4{3.0f, 1.0f, 0.0f, 1.0f});
    frame(true);
    // A ledge re-landed within five frames reports nothing.
    for (int i = 0; i < 4; ++i) {
        frame(false);
    }
    frame(true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(mover->grounded, 1);

    parent->setWorldPosition(Vector4{5.0f, -3.0f, 0.0f, 1.0f});
    for (int i = 0; i < 4; ++i) {
        frame(false);
    }
    EXPECT_TRUE(log.empty());
    // The fifth frame without contact is stepped by hand, so that the log can be checked between
    // applyMove and the hooks.
    mover->update(1.0f);
    mover->applyMove(); // recorded only: nothing sent from the move phase
    EXPECT_TRUE(log.empty());
    manager->runPostMoveHooks();
    EXPECT_EQ(log, (std::vector<std::string>{"StartAir"}));
    EXPECT_EQ(mover->grounded, 0);

    Vector4 stand;
    send("GetLastStandPos", &stand);
    EXPECT_FLOAT_EQ(stand.x, 3.0f); // the last real contact, not the grace frames
    frame(true);
    EXPECT_EQ(log, (std::vector<std::string>{"StartAir", "StartLanding", "StartGround"}));
    EXPECT_EQ(mover->grounded, 1);
}

TEST_F(CharacterMovementTest, JumpTurnsByTheYawAndSecondSetupIsIgnored) {
    parent->setWorldRotation(Vector4{0.0f, kPi / 2.0f, 0.0f, 1.0f});
    Vector4 jump{0.0f, 0.5f, 1.0f, 0.0f};
    send("Jump", &jump);
    // The jump is given in the character's own axes: with a yaw of 90 degrees its z of 1 becomes x
    // = 1, and the height of 0.5 stays.
    EXPECT_NEAR(mover->state().fallVelocity.x, 1.0f, 1e-5f);
    EXPECT_NEAR(mover->state().fallVelocity.y, 0.5f, 1e-5f);
    EXPECT_NEAR(mover->state().fallVelocity.z, 0.0f, 1e-5f);

    CEvent other;
    mover->Setup(&other);
    EXPECT_EQ(mover->GetHub(), &hub);
    send("ResetMove");
    EXPECT_EQ(length3(mover->state().fallVelocity), 0.0f);
}

TEST_F(CharacterMovementTest, FallWatchSendsDeadOnceASecondWhenBelowTheStage) {
    send("StartFallDead");
    send("StartAir");
    parent->setWorldPosition(Vector4{0.0f, -41.0f, 0.0f, 1.0f});
    send("IgnoreFallDead");
    // The watch is a child under the movement; 60 frames make its second.
    std::vector<ComponentBase*> watches;
    for (ComponentBase* c : mover->getComponentsByClass("ComponentBase")) {
        if (c != mover) {
            watches.push_back(c);
        }
    }
    ASSERT_EQ(watches.size(), 1u);
    log.clear();
    watches[0]->update(60.0f);
    EXPECT_TRUE(log.empty()); // exempt
    send("StartGround");      // landing ends the exemption
    send("StartAir");
    log.clear();
    watches[0]->update(30.0f);
    EXPECT_TRUE(log.empty());
    watches[0]->update(30.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"Dead"}));
    watches[0]->update(30.0f); // within the second: nothing more
    EXPECT_EQ(log.size(), 1u);
    // Less-than and greater-than against NaN are both false, yet a height that is not a number has
    // to count as below the stage. The watch stands at 30 frames, and 60 more bring one further
    // "Dead".
    parent->setWorldPosition(Vector4{0.0f, std::nanf(""), 0.0f, 1.0f});
    watches[0]->update(60.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"Dead", "Dead"}));
}

// The engine's own frame: the ground test runs on the move worker, the ground events reach their
// handlers on the update thread once the moves are done, within the same frame.
TEST(CharacterMovementFrameTest, GroundEventsReachHandlersOnTheUpdateThread) {
    EngineTest::KindFramework framework;
    auto manager = std::make_unique<XelEngine::ComponentManager>();
    XelEngine::setComponentManager(manager.get());
    XelEngine::WorldManager::resetForTesting();
    CEvent hub;
    std::vector<std::string> threads;
    std::string updateThread;
    std::thread update([&] {
        // The kind marks this thread, and the handler notes the kind it runs under, so "/1"
        // together with the thread name shows that it ran here.
        EngineTest::KindFramework::t_kind = 1;
        updateThread = Platform::Windows::currentThreadName();
        auto* root = XelEngine::createComponent<XelEngine::GameObject>(false);
        auto* mover = XelEngine::createComponent<CCharacterMovementComponent>(true);
        root->attachChild(mover);
        mover->Setup(&hub);
        hub.Bind("StartAir", [&](void*) {
            threads.push_back(Platform::Windows::currentThreadName() + "/" +
                              std::to_string(EngineTest::KindFramework::t_kind));
            return false;
        });
        hub.ApplyRequests();
        root->requestStart(true);
        mover->airTime = 999.0f; // as after a teleport: no grace
        for (int f = 0; f < 3 && threads.empty(); ++f) {
            manager->update(1.0f);
            // The flag must flip in the same manager update as the event: grounded at 0 with no
            // event yet would mean the handlers were a frame late.
            EXPECT_EQ(mover->grounded, threads.empty() ? 1 : 0);
        }
        manager->deleteComponent(root);
    });
    update.join();
    manager->sync();
    EXPECT_EQ(threads, (std::vector<std::string>{updateThread + "/1"}));
    // The root was handed to deleteComponent on the update thread, and the queue is emptied here
    // while the manager still exists. The global pointer is cleared before the manager goes, so it
    // does not dangle.
    manager->deleteQueued();
    XelEngine::setComponentManager(nullptr);
    manager.reset();
    XelEngine::WorldManager::resetForTesting();
}

TEST(RotateOffsetByYawTest, TurnsTheOffsetAboutTheBase) {
    TeleportRequest request;
    request.basePosition = Vector4{1.0f, 1.0f, 1.0f, 1.0f};
    request.baseYaw = kPi / 2.0f;
    // A yaw of 90 degrees turns the offset (-1, 0, 0) into (0, 0, 1); added to the base (1, 1, 1)
    // that gives (1, 1, 2).
    RotateOffsetByYaw(request, Vector4{-1.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(request.target.x, 1.0f, 1e-5f);
    EXPECT_NEAR(request.target.y, 1.0f, 1e-5f);
    EXPECT_NEAR(request.target.z, 2.0f, 1e-5f);
    EXPECT_EQ(request.target.w, 1.0f);
}

} // namespace
