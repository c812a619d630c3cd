/*
 * Checks where a "StartTeleport" request puts a character among collision boxes. The request
 * travels through the event hub to the movement component, which moves the game object it is
 * attached to, and the tests read the object's position and rotation.
 */
#include "Game/Pawn/CharacterMovementComponent.h"

#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using XelEngine::Component::CollisionBlock;
using Xellib::Vector4;

constexpr float kPi = std::numbers::pi_v<float>;

class TeleportTest : public CollisionTest::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        XelEngine::createGameObject(manager.get(), character);
        mover = XelEngine::createComponent<CCharacterMovementComponent>(false);
        character->attachChild(mover);
        // Handing both objects to the fixture's list leaves their deletion to it.
        created.push_back(character);
        created.push_back(mover);
        mover->Setup(&hub);
        // Runs after Setup, so what Setup requested on the hub is in effect before the first Send.
        hub.ApplyRequests();
    }
    // A 2-unit box at the position, under a game object of the given user name.
    CollisionBlock* box(const Vector4& at, const char* name) {
        auto* block = body<CollisionBlock>(at);
        block->setBox({2, 2, 2, 0});
        block->getRoot()->setUserName(name);
        return block;
    }
    Vector4 position() {
        Vector4 p;
        character->getWorldPosition(p);
        return p;
    }
    TeleportRequest request(float targetX, bool focus) {
        TeleportRequest r;
        r.basePosition = Vector4{0, 0, 0, 1};
        r.target = Vector4{targetX, 0, 0, 1};
        r.focus = focus ? 1 : 0;
        return r;
    }

    CEvent hub;
    XelEngine::GameObject* character = nullptr;
    CCharacterMovementComponent* mover = nullptr;
};

TEST_F(TeleportTest, StopsInFrontOfTheFieldAndMarksTheMovementAirborne) {
    CollisionBlock* wall = box({5, 0, 0, 1}, "field");
    manager->setFieldObject(static_cast<XelEngine::GameObject*>(wall->getRoot()));
    TeleportRequest r = request(10.0f, false);
    hub.Send("StartTeleport", &r);
    // The box at 5 reaches 1 unit each way, so its near face is at 4, and the character stops 0.01
    // before it, at 3.99.
    EXPECT_NEAR(position().x, 4.0f - 0.01f, 1e-4f);
    EXPECT_EQ(mover->airTime, 999.0f);
    manager->setFieldObject(nullptr);
}

TEST_F(TeleportTest, InsideAnObjectMirrorsAboutTheBaseEvenWithoutAField) {
    ASSERT_EQ(manager->getFieldObject(), nullptr);
    box({10, 0, 0, 1}, "box_obj"); // not an object name: not tested
    TeleportRequest r = request(10.0f, true);
    hub.Send("StartTeleport", &r);
    EXPECT_NEAR(position().x, 10.0f, 1e-4f);

    box({10, 0, 0, 1}, "obj_rock");
    r = request(10.0f, true);
    hub.Send("StartTeleport", &r);
    // The target at 10 lies in "obj_rock", so its offset from the base at 0 is reversed, giving
    // -10.
    EXPECT_NEAR(position().x, -10.0f, 1e-4f);
    EXPECT_NEAR(position().z, 0.0f, 1e-4f);
    // Facing the base plus pi: away from it.
    const float y = character->getLocalRotation().y;
    // Comparing cosine and sine accepts angles that differ by full turns, such as 3 pi / 2 and -pi
    // / 2.
    EXPECT_NEAR(std::cos(y), std::cos(-kPi / 2.0f), 1e-4f);
    EXPECT_NEAR(std::sin(y), std::sin(-kPi / 2.0f), 1e-4f);
}

} // namespace
