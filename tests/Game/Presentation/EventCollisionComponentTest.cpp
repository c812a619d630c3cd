/*
 * Checks that a collision volume turns a stream of contacts into one begin event and one end event
 * on its hub. The fixture moves a probe in and out of the volume, and each call of frame runs one
 * update and one sync, after which the recorded events are compared. While a contact period lasts
 * the volume has a monitor, and the end comes only after a whole frame without contacts.
 */
#include "Game/Presentation/EventCollisionComponent.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using XelEngine::Component::CollisionBase;
using XelEngine::Component::HitList;
using Xellib::Vector4;

constexpr std::uint32_t kVolumeGroup = 0x1000;

// A volume at the origin and a probe that moves in and out of it; the volume's events are recorded with
// the number of contacts each begin carried.
class EventCollisionTest : public CollisionTest::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        volume = body<CEventCollisionComopnent>(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
        volume->setSphere(1.0f);
        // The probe's mask below holds the same bit, which is what lets the two meet.
        volume->group = kVolumeGroup;
        volume->eventHub = &hub;
        volume->contactEvent = CHashWrap("EnterArea");
        volume->plainEvent = CHashWrap("LeaveArea");
        probe = body<CollisionBase>(kFar);
        probe->setSphere(0.5f);
        probe->mask = kVolumeGroup;
        hub.Bind("EnterArea", [this](void* data) {
            events.push_back("begin");
            // The begin event carries the hit list, while the end event carries null, so a handler
            // shared by both would have to test its data.
            EXPECT_NE(static_cast<HitList*>(data)->partner, nullptr);
            return false;
        });
        hub.Bind("LeaveArea", [this](void* data) {
            EXPECT_EQ(data, nullptr);
            events.push_back("end");
            return false;
        });
    }
    void TearDown() override {
        // The handlers capture this fixture, so they go before the base teardown, which could
        // otherwise still reach them.
        hub.RemoveAllHandlers();
        CollisionFixture::TearDown();
    }
    void frame(bool inside) {
        // At 0.5 from the origin the spheres overlap, since their radii add up to 1.5; at 20 they
        // are far apart. The root is moved, not the probe itself.
        probe->getRoot()->setLocalPosition(inside ? Vector4{0.5f, 0.0f, 0.0f, 1.0f} : kFar);
        manager->update(1.0f);
        manager->sync();
    }

    static constexpr Vector4 kFar{20.0f, 0.0f, 0.0f, 1.0f};
    CEvent hub;
    CEventCollisionComopnent* volume = nullptr;
    CollisionBase* probe = nullptr;
    std::vector<std::string> events;
};

TEST_F(EventCollisionTest, OneBeginWhileContactsLastAndOneEndAfterAWholeFrameWithout) {
    frame(true);
    EXPECT_EQ(events, (std::vector<std::string>{"begin"}));
    ASSERT_NE(volume->Monitor(), nullptr);
    for (int i = 0; i < 4; ++i) {
        frame(true);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"begin"})) << "contacts every frame add nothing";
    frame(false); // the monitor clears the flag the last contacts set
    EXPECT_EQ(events.size(), 1u);
    frame(false); // a whole frame without contacts
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(volume->Monitor(), nullptr);
    frame(false);
    EXPECT_EQ(events.size(), 2u) << "one end";
    frame(true);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end", "begin"})) << "re-entering begins again";
}

TEST_F(EventCollisionTest, TwoBatchesInOneFrameGiveOneBegin) {
    // Touches the volume from the side opposite the first probe, so one frame brings contacts from
    // two partners.
    CollisionBase* second = body<CollisionBase>(Vector4{-0.5f, 0.0f, 0.0f, 1.0f});
    second->setSphere(0.5f);
    second->mask = kVolumeGroup;
    frame(true);
    EXPECT_EQ(events, (std::vector<std::string>{"begin"}));
}

TEST_F(EventCollisionTest, ASubclassThatRefusesTheBeginStartsNoPeriod) {
    // Counts the begins it is offered and refuses each one. With no period ever started, the next
    // frame's contacts count as a new begin.
    struct Refusing : CEventCollisionComopnent {
        bool OnContactBegin(HitList&) override {
            ++offered;
            return false;
        }
        int offered = 0;
    };
    auto* refusing = body<Refusing>(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    refusing->setSphere(1.0f);
    refusing->group = kVolumeGroup;
    frame(true);
    frame(true);
    EXPECT_EQ(refusing->offered, 2) << "every batch is offered again";
    EXPECT_EQ(refusing->Monitor(), nullptr);
    // The subclass does not name itself, so the base's class name is reported.
    EXPECT_STREQ(refusing->getClassName(), "CEventCollisionComopnent");
}

} // namespace
