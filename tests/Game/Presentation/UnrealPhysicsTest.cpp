/*
 * Throws model bodies with random launch speeds and checks how they bounce, come to rest and
 * follow the player's time scale. An UnrealPhysics event on the hub puts a physics component under
 * the model; from then on the hub's StartGround events stand for landings. A landing scales the
 * velocity by a random 0.85 to 0.95 and by a factor k that depends on the model's size, and a
 * landing without speed ends the flight. Since launches are random, the tests compare bounds and
 * ratios, not exact speeds.
 */
#include "Game/Character/OrderMoveRecord.h"
#include "Game/Presentation/ModelComponent.h"
#include "Game/Presentation/UnrealPhysicsComponent.h"
#include "Platform/Rand.h"
#include "tests/Runtime/Private/Obj/Component/Model/ModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class UnrealPhysicsTest : public ModelTest::ModelFixture {
protected:
    // Deletes in reverse order of creation, and before the base fixture is torn down, so that
    // components go ahead of the ones they were made after.
    void TearDown() override {
        for (auto it = created.rbegin(); it != created.rend(); ++it) {
            delete *it;
        }
        created.clear();
        ModelFixture::TearDown();
    }
    // A model component showing a model whose bounding box has the given half size.
    CModelComponent* body(float half) {
        // The three vertices are all default ones, so the size comes from the bounds alone: a half
        // of 1 gives a box from -1 to 1 on each axis.
        TestSupport::Qmd2Writer w;
        w.flags(ModelTest::kSkinFlags);
        for (int i = 0; i < 3; ++i) {
            w.vertex(TestSupport::Qmd2Writer::Vertex{});
        }
        w.joint("root", {0.0f, 0.0f, 0.0f}, -1);
        w.material(TestSupport::Qmd2Writer::code("SKN0"));
        w.mesh({0, 1, 2});
        w.node(0, 0, {TestSupport::Qmd2Writer::attach(2, 0), TestSupport::Qmd2Writer::attach(3, 0)});
        w.bounds({-half, -half, -half}, {half, half, half});
        const std::vector<std::uint8_t> image = w.build();
        auto built = std::make_unique<Xellib::CQmd2>();
        EXPECT_EQ(built->construct(image.data(), image.size(), nullptr, nullptr), 1);
        // The component is handed a plain pointer, so this list keeps the model alive for it.
        models.push_back(std::move(built));
        auto* model = XelEngine::createComponent<CModelComponent>(false, &hub, CStringHash("body"));
        created.push_back(model);
        model->setModel(models.back().get(), nullptr, 1);
        return model;
    }
    // Sends the launch event and returns the physics component it produced under this model, or
    // null with a failed expectation if there is none.
    CUnrealPhysicsComponent* thrown(CModelComponent* model) {
        hub.Send(CHashWrap("UnrealPhysics"), nullptr);
        auto found = model->collectComponents<CUnrealPhysicsComponent>(CUnrealPhysicsComponent::kClassName);
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? nullptr : found[0];
    }
    static float length(const Xellib::Vector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

    CEvent hub;
};

TEST_F(UnrealPhysicsTest, LaunchGoesUpAndTellsTheMovement) {
    int fallMoves = 0;
    float gravity = 0.0f;
    hub.Bind(CHashWrap("FallMove"), [&](void*) { return ++fallMoves, false; });
    hub.Bind(CHashWrap("UpdateGravityScale"),
             [&](void* data) { return gravity = *static_cast<float*>(data), false; });
    CModelComponent* model = body(1.0f);
    // Seeds 1 to 39 each give one launch. The second Start in each round must send nothing, so 39
    // FallMove events are expected and not 78.
    for (unsigned seed = 1; seed < 40; ++seed) {
        Crt::srand(seed);
        CUnrealPhysicsComponent physics;
        physics.Start(model->EventObject());
        EXPECT_GE(physics.velocity.y, 0.009f - 1e-6f) << seed;
        EXPECT_EQ(physics.heading.y, 0.0f);
        physics.Start(model->EventObject()); // ignored
    }
    EXPECT_EQ(fallMoves, 39);
    EXPECT_FLOAT_EQ(gravity, 0.3f);
}

TEST_F(UnrealPhysicsTest, BounceDampingFollowsTheModelSize) {
    int airs = 0;
    hub.Bind(CHashWrap("StartAir"), [&](void*) { return ++airs, false; });
    // Large: k 0, the first landing stops it and the next one lands it.
    CUnrealPhysicsComponent* large = thrown(body(1.0f));
    hub.Send(CHashWrap("StartGround"), nullptr);
    EXPECT_EQ(length(large->velocity), 0.0f);
    EXPECT_FALSE(large->landed);
    // The first landing still counts as a bounce: StartAir goes out although the speed is already
    // 0, and landed is set only by the next StartGround.
    EXPECT_EQ(airs, 1);
    hub.Send(CHashWrap("StartGround"), nullptr);
    EXPECT_TRUE(large->landed);
    std::vector<OrderMoveRecord> orders;
    hub.Bind(CHashWrap("OrderMove"),
             [&](void* data) { return orders.push_back(*static_cast<OrderMoveRecord*>(data)), false; });
    large->update(1.0f);
    large->update(1.0f);
    ASSERT_EQ(orders.size(), 2u);
    // After landing, the ordered moves may shrink or stay equal but must not grow.
    EXPECT_LE(orders[1].length, orders[0].length);

    // Small: k 1, only the random 0.85 to 0.95.
    CUnrealPhysicsComponent* small = thrown(body(0.1f));
    // The launch speed is random, so it is noted here and the bounce is judged by the ratio.
    const float before = length(small->velocity);
    hub.Send(CHashWrap("StartGround"), nullptr);
    const float ratio = length(small->velocity) / before;
    EXPECT_GE(ratio, 0.85f - 1e-4f);
    EXPECT_LE(ratio, 0.95f + 1e-4f);

    // No model parent: k 0.4.
    auto* plain = XelEngine::createComponent<XelEngine::Component::ComponentBase>(false);
    created.push_back(plain);
    CEvent owner;
    // Makes StartGround events sent to the hub reach the owner, the event object the loose
    // component is started on.
    hub.AddChild(&owner);
    auto* loose = XelEngine::createComponent<CUnrealPhysicsComponent>(false);
    created.push_back(loose);
    plain->attachChild(loose);
    loose->Start(&owner);
    // A plain upward speed of 1 makes the result readable directly: 0.85 * 0.4 = 0.34 up to 0.95 *
    // 0.4 = 0.38.
    loose->velocity = {0.0f, 1.0f, 0.0f, 1.0f};
    for (CUnrealPhysicsComponent* other : {large, small}) {
        other->velocity = {0.0f, 0.0f, 0.0f, 1.0f}; // lands quietly
    }
    hub.Send(CHashWrap("StartGround"), nullptr);
    EXPECT_GE(loose->velocity.y, 0.85f * 0.4f - 1e-5f);
    EXPECT_LE(loose->velocity.y, 0.95f * 0.4f + 1e-5f);
    // Taken off the list first, or TearDown would delete it a second time. It also has to go
    // before owner, which is local to this test.
    std::erase(created, loose);
    delete loose;
    hub.RemoveChild(&owner);
}

TEST_F(UnrealPhysicsTest, FollowsThePlayersTimeScaleWhileThePlayerLives) {
    // Kept out of the created list because the test deletes it halfway through.
    auto* player = XelEngine::createComponent<XelEngine::Component::ComponentBase>(false);
    player->setUniqueName("player_control", false);
    player->setTimeScale(0.5f);
    CModelComponent* model = body(1.0f);
    CUnrealPhysicsComponent* physics = thrown(model);
    physics->update(1.0f);
    EXPECT_FLOAT_EQ(model->getRoot()->getTimeScale(), 0.5f);
    delete player; // only the weak reference is kept
    // With the player gone nothing overwrites this 1; a leftover scale would bring back 0.5.
    model->setTimeScale(1.0f);
    physics->update(1.0f);
    EXPECT_FLOAT_EQ(model->getRoot()->getTimeScale(), 1.0f);
}

} // namespace
