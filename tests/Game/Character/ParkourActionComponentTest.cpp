/*
 * Sets a character with an action manager over a small collision field and checks what its parkour
 * probe finds ahead and below. A test builds the field from named faces, sends OnDash so that the
 * manager creates the probe, and then calls the probe's update itself, one call per frame. A
 * usable hit disarms the probe and posts an order under SelectImmediateAction. The reader leaves
 * orders in place, so the counts cover everything posted since the test began.
 */
#include "Game/Character/ParkourActionComponent.h"

#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/ActionOrder.h"
#include "Game/Character/ParkourJump.h"
#include "Game/Pawn/FieldComponent.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/PolyDataWriter.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "tests/Runtime/Private/Obj/Component/Action/ActManagerFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using Xellib::Vector4;
using Corners = std::vector<std::array<float, 3>>;

// Reads the orders posted under "SelectImmediateAction" without taking them.
class ParkourOrderReader : public COrderVisitor {
public:
    // Returning false leaves the order in the list; OrderTaker in OrderReaders.h returns true for
    // an order it wants removed.
    bool visit(const CActionOrder& order) override {
        seen.push_back(order);
        return false;
    }
    std::vector<CActionOrder> seen;
};

// A character at the origin facing +z with its action manager, over a field of the given faces.
class ParkourProbeTest : public EngineTest::ActManagerFixture {
protected:
    void SetUp() override {
        ActManagerFixture::SetUp();
        gpuArena.resize(1u << 16);
        // The arena size is passed in bytes, not in Vector4 elements.
        memory.setGpuArena(gpuArena.data(), static_cast<std::uint32_t>(gpuArena.size() * sizeof(Vector4)));
        XelEngine::createGameObject(EngineFixture::manager.get(), character);
        actions = XelEngine::createComponent<CActionManagerComponent>(
            false, &hub, CStringHash("ActionManager"), CActionManagerSetting{});
        // The probe becomes a child of the manager, so attaching the manager here places the probe
        // under the character too.
        character->attachChild(actions);
        hub.ApplyRequests();
    }
    void TearDown() override {
        // The field is null in a test that never built one, and deleting null does nothing. The
        // manager goes before the character it is attached to.
        delete field;
        delete actions;
        delete character;
        ActManagerFixture::TearDown();
    }

    // One touch mesh, each face its own entry under the attribute name.
    void buildField(const std::vector<std::pair<const char*, Corners>>& faces) {
        TestSupport::PolyDataSpec spec;
        for (std::size_t i = 0; i < faces.size(); ++i) {
            // Name, face and entry share the index i, so nameIndex ties each face to its own
            // attribute.
            spec.names.push_back({faces[i].first, 0});
            spec.addFace(static_cast<std::int32_t>(i), faces[i].second);
            spec.entries[i].nameIndex = static_cast<std::int32_t>(i);
        }
        TestSupport::DataPackWriter writer;
        writer.add("ground", "qch", TestSupport::writePolyData(spec));
        // The image and the pack are members so that both outlive this call.
        image = writer.build();
        pack = std::make_unique<DataPack::Head>();
        pack->load(image.data(), static_cast<std::uint32_t>(image.size()));
        // A test may call this again to change the ground under a living probe; the old field goes
        // first.
        delete field;
        field = XelEngine::createComponent<CFieldComponent>(false);
        field->requestStart(true);
        field->LoadFieldEntry(*pack);
    }
    CParkourActionComponent* dash() {
        hub.Send(CHashWrap("OnDash"), nullptr);
        return actions->GetParkourProbe();
    }
    std::vector<CActionOrder> posted() {
        ParkourOrderReader reader;
        hub.Send(CHashWrap("SelectImmediateAction"), &reader);
        return reader.seen;
    }

    CEvent hub;
    XelEngine::GameObject* character = nullptr;
    CActionManagerComponent* actions = nullptr;
    CFieldComponent* field = nullptr;
    std::vector<Vector4> gpuArena;
    std::vector<std::uint8_t> image;
    std::unique_ptr<DataPack::Head> pack;
};

// A wall across the way at distance z, looking back at the character.
Corners wall(float z) {
    // The corner order decides which way the face looks. The first edge runs along +y and the
    // second along +x, and their cross product points along -z, back at a character who looks
    // along +z.
    return {{-5, -5, z}, {-5, 5, z}, {5, 5, z}, {5, -5, z}};
}

Corners floorAt(float y) {
    // Here the edges run along +z and then +x, so the cross product points along +y and the floor
    // faces up.
    return {{-5, y, -5}, {-5, y, 5}, {5, y, 5}, {5, y, -5}};
}

TEST_F(ParkourProbeTest, AWallAheadIsFoundInTheFirstFrameAndTheProbeDisarms) {
    buildField({{"gstone_pl3", wall(1.5f)}});
    CParkourActionComponent* probe = dash();
    ASSERT_NE(probe, nullptr);
    EXPECT_STREQ(probe->getClassName(), "CParkourAction");
    probe->update(1.0f);
    EXPECT_FALSE(probe->armed);
    const std::vector<CActionOrder> orders = posted();
    ASSERT_EQ(orders.size(), 1u);
    const CActionOrder& order = orders[0];
    EXPECT_EQ(order.startEvent, ParkourJumps::BigJump.event);
    EXPECT_EQ(order.slots[0].action, ParkourJumps::BigJump.entry);
    // The parkour jump names SafeLanding as the event for the end of its motion.
    EXPECT_EQ(order.motionFinishedEvent, CHashWrap("SafeLanding"));
    EXPECT_EQ(order.priority, 6);
    EXPECT_EQ(order.runningPriority, 17);
    EXPECT_TRUE(order.resolveThroughSelecter);
    EXPECT_FALSE(order.selectNow);
    probe->update(1.0f); // one jump per arming
    EXPECT_EQ(posted().size(), 1u);
}

TEST_F(ParkourProbeTest, WithNothingAheadTheDownwardProbeLooksBelow) {
    // The probe sits 0.5 above the character, so the floor at -1.3 is 1.8 below it. The wall at
    // 2.6 is too far ahead to be found and has another attribute than the floor, so the BigJump
    // expected below points to the floor.
    buildField({{"gstone_pl3", floorAt(0.5f - 1.8f)}, {"gsoil_pl1", wall(2.6f)}});
    CParkourActionComponent* probe = dash();
    probe->update(1.0f);
    EXPECT_FALSE(probe->armed);
    const std::vector<CActionOrder> orders = posted();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].startEvent, ParkourJumps::BigJump.event);
}

TEST_F(ParkourProbeTest, OutOfReachTheProbeTriesAgainEveryFrame) {
    // The marked floor is 2.1 below the probe and out of reach. The one at -1.0 is near enough, as
    // the second half of the test shows, but plain gsoil gives no jump.
    buildField({{"gstone_pl3", floorAt(-1.6f)}, {"gsoil", floorAt(-1.0f)}});
    CParkourActionComponent* probe = dash();
    // A frame without a usable hit must leave the probe armed, or the later change of ground would
    // go unnoticed.
    for (int frame = 0; frame < 3; ++frame) {
        probe->update(1.0f);
        EXPECT_TRUE(probe->armed);
    }
    EXPECT_TRUE(posted().empty());
    // The same height now carries a parkour attribute, and the probe jumps without a new dash.
    buildField({{"gstone_pl3", floorAt(-1.0f)}});
    probe->update(1.0f);
    EXPECT_FALSE(probe->armed);
    EXPECT_EQ(posted().size(), 1u);
}

} // namespace
