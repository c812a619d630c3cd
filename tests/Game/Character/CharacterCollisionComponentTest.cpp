/*
 * Checks a character's collision body from three sides: how a setting shapes it, how pawn hub
 * events change its mask, group and activity, and what it sends on touching volumes or other
 * characters. Bodies sit on game objects and may be bound to a hub whose events are recorded. Some
 * tests collide one chosen pair directly; others run whole frames, which matters for goddess
 * recovery, because its end depends on frames passing without contact. Recovery also needs
 * StartPlayerControl: before that, contact is noticed but nothing starts.
 */
#include "Game/Character/CharacterCollisionComponent.h"

#include "Common/NameHashConstants.h"
#include "Common/StartSettingsReader.h"
#include "Game/Presentation/TransAmount.h"
#include "Runtime/Private/Obj/ActionGameObject.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using XelEngine::Component::CollisionBase;
using Xellib::Vector4;
using namespace CharacterContactBits;

// The script's collision element for a radius: a sphere lifted by its radius.
CCharacterCollisionSetting sized(float radius) {
    CCharacterCollisionSetting setting;
    setting.radius = radius;
    setting.sizeGiven = 1;
    setting.shapeKind = NameHashConstants::Sphere;
    // The x value carries the radius and is what the cell test overwrites to vary a body's size; y
    // is half of the setting's default height.
    setting.size = Vector4{radius, setting.height * 0.5f, 0.0f, 0.0f};
    return setting;
}

// Characters as game objects with one body each, on one pawn hub whose events are recorded; the
// start settings carry the goddess recovery rate.
class CharacterCollisionTest : public CollisionTest::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        CStartSettingsReader::SetGlobal(&settings);
        CStartSettingsReader::Group& root = settings.ObtainGroup(CHashWrap("Root"));
        root.texts[CHashWrap("HPName")] = "HP";
        // This table holds 32-bit words, so the float is stored as its bit pattern.
        root.secondNumbers[CHashWrap("GoddessAddHealth")] = std::bit_cast<std::uint32_t>(0.25f);
        for (const char* name :
             {"Pickup", "PickupRedOrb", "StartGoddessRevovery", "EndGoddessRevovery", "TryAuraFire"}) {
            pawn.Bind(name, [this, name](void*) {
                events.push_back(name);
                return false;
            });
        }
        pawn.Bind("TransHealth", [this](void* data) {
            events.push_back("TransHealth");
            // Copied here because the sender's object need not outlive the send, while the tests
            // look at it frames later.
            health = *static_cast<CTransAmountSetting*>(data);
            return false;
        });
    }
    void TearDown() override {
        pawn.RemoveAllHandlers();
        CStartSettingsReader::SetGlobal(nullptr);
        CollisionFixture::TearDown();
    }
    CCharacterCollisionComponent* character(const Vector4& at, const CCharacterCollisionSetting& setting,
                                            IEvent* hub) {
        XelEngine::GameObject* object = nullptr;
        XelEngine::createGameObject(manager.get(), object);
        object->setLocalPosition(at);
        created.push_back(object);
        return CreateCharacterCollision(object, setting, hub);
    }
    CEventCollisionComopnent* volume(std::uint32_t kinds) {
        // A sphere of radius 2 around the origin, whose group word tells a touching character what
        // kind of volume it is.
        auto* area = body<CEventCollisionComopnent>(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
        area->setSphere(2.0f);
        area->group = kinds;
        return area;
    }
    void frame() {
        manager->update(1.0f);
        manager->sync();
    }
    // Thirty units away, well clear of the volume's radius of 2 plus a body's 0.5.
    static constexpr Vector4 kFar{30.0f, 0.0f, 0.0f, 1.0f};

    CStartSettingsReader settings;
    CEvent pawn;
    std::vector<std::string> events;
    CTransAmountSetting health;
};

TEST_F(CharacterCollisionTest, SmallBodiesMeetTheShapeTestOnlyInASharedCell) {
    struct Case {
        const char* what;
        float x;
        float measure; // size of the second body's sphere
        bool tested;
    };
    // The first body spans 3.5 to 4.5 on x. One at 2.0 spans 1.5 to 2.5 and shares no cell with
    // it; one at 3.2 spans 2.7 to 3.7 and does. A size of 1.5 is still decided by cells, while at
    // 1.6 they no longer count and even a body ten units away is passed on.
    const Case cases[] = {
        {"cells 1 and 0", 2.0f, 0.5f, false},
        {"both reach cell 1", 3.2f, 0.5f, true},
        {"ten units apart", -6.0f, 0.5f, false},
        {"a measure of exactly 1.5 is small", -6.0f, 1.5f, false},
        {"a larger body always goes to the shape test", -6.0f, 1.6f, true},
    };
    for (const Case& c : cases) {
        CCharacterCollisionComponent* a = character(Vector4{4.0f, 0.0f, 0.0f, 1.0f}, sized(0.5f), nullptr);
        CCharacterCollisionSetting other = sized(0.5f);
        other.size.x = c.measure;
        CCharacterCollisionComponent* b = character(Vector4{c.x, 0.0f, 0.0f, 1.0f}, other, nullptr);
        a->update(1.0f);
        b->update(1.0f);
        // Asked both ways, since the answer must not depend on which body comes first.
        EXPECT_EQ(a->canCollideWith(b), c.tested) << c.what;
        EXPECT_EQ(b->canCollideWith(a), c.tested) << c.what;
        EXPECT_TRUE(a->canCollideWith(volume(0))) << "anything else is always tested";
    }
}

TEST_F(CharacterCollisionTest, TheSettingShapesPlacesAndWeighsTheBody) {
    CCharacterCollisionSetting setting = sized(0.5f);
    // This value becomes the push power, value4 the push resistance and switch1 the static flag. A
    // zero has to arrive as zero.
    setting.value3 = 0.0f;
    setting.value4 = 3.0f;
    setting.switch1 = 1;
    setting.mask = 0x5;
    setting.group = 0x9;
    CCharacterCollisionComponent* body = character(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, setting, nullptr);
    EXPECT_FLOAT_EQ(body->getLocalPosition().y, 0.5f) << "lifted by its radius";
    EXPECT_FLOAT_EQ(body->blockData().pushPower, 0.0f);
    EXPECT_FLOAT_EQ(body->blockData().pushResistance, 3.0f);
    EXPECT_EQ(body->blockData().isStatic, 1);
    EXPECT_EQ(body->mask, 0x5u);
    EXPECT_EQ(body->group, 0x9u);
    EXPECT_FALSE(body->IsLarge());

    // A given transform wins over the lift; without a shape kind the radius is the measure.
    CCharacterCollisionSetting placed;
    // 2.0 lies above the limit of 1.5 for small bodies, which makes this one large.
    placed.radius = 2.0f;
    placed.SetTrans(Vector4{1.0f, 2.0f, 3.0f, 1.0f});
    CCharacterCollisionComponent* large = character(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, placed, nullptr);
    EXPECT_FLOAT_EQ(large->getLocalPosition().z, 3.0f);
    EXPECT_TRUE(large->IsLarge());
    // A null body must be accepted; the test passes by getting beyond this call.
    sized(1.0f).ApplyToCollision(nullptr);
}

TEST_F(CharacterCollisionTest, ABodyBoundToAJointHangsBelowTheModelAndIsNotLifted) {
    auto* object = new XelEngine::ActionGameObject();
    created.push_back(object);
    auto* model = XelEngine::createComponent<XelEngine::Component::ModelAnim>(true);
    // The model has to hang on the object before the setting is applied, since that is when the
    // body finds its new parent and moves from the object to the model.
    object->attachChild(model);
    CCharacterCollisionSetting setting = sized(0.5f);
    setting.bind.parentName = CStringHash("weapon");
    setting.bind.jointName = "hand_R";
    setting.bind.followRotation = 0;
    auto* collision = XelEngine::createComponent<CCharacterCollisionComponent>(true);
    object->attachChild(collision);
    collision->ApplySetting(setting);
    EXPECT_EQ(collision->getParent(), model);
    EXPECT_STREQ(collision->getParentJointName().c_str(), "hand_R");
    EXPECT_EQ(collision->impl().inheritanceMask, 5u);
    EXPECT_FLOAT_EQ(collision->getLocalPosition().y, 0.0f);
}

TEST_F(CharacterCollisionTest, WordsFollowControlDeathAndGadgets) {
    CCharacterCollisionSetting setting = sized(0.5f);
    setting.mask = 0x1;
    setting.group = 0x4;
    CCharacterCollisionComponent* body = character(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, setting, &pawn);
    // Player control adds 0x67000 to both script words: 0x1 becomes 0x67001 and 0x4 becomes
    // 0x67004.
    pawn.Send("StartPlayerControl", nullptr);
    EXPECT_EQ(body->mask, 0x67001u);
    EXPECT_EQ(body->group, 0x67004u);
    pawn.Send("Dead", nullptr);
    EXPECT_EQ(body->mask, 0u);
    EXPECT_EQ(body->group, kDisabledGroup);
    // Death and a gadget each keep the body disabled, so Revive alone is not enough. Once OnGadget
    // lifts the second hold, the player words return, not the plain script ones.
    pawn.Send("StartGadget", nullptr);
    pawn.Send("Revive", nullptr);
    EXPECT_EQ(body->group, kDisabledGroup) << "still holding a gadget";
    pawn.Send("OnGadget", nullptr);
    EXPECT_EQ(body->mask, 0x67001u) << "the words of the moment of death";
    EXPECT_EQ(body->group, 0x67004u);
    pawn.Send("EndControl", nullptr);
    EXPECT_EQ(body->mask, 0x1u);
    EXPECT_EQ(body->group, 0x4u);

    // Touch and cool-finish damage overrule the owner; its last request comes back.
    pawn.Send("DisableTouch", nullptr);
    // This request has no effect yet but is remembered. It applies once both holds are gone, so
    // EnableTouch during the cool-finish damage does not wake the body.
    body->setActive(true);
    EXPECT_FALSE(body->isActive());
    pawn.Send("StartCoolFinishDamage", nullptr);
    pawn.Send("EnableTouch", nullptr);
    EXPECT_FALSE(body->isActive());
    pawn.Send("EndCoolFinishDamage", nullptr);
    EXPECT_TRUE(body->isActive());
    CEvent other;
    body->BindPawnEvents(&other);
    other.Send("Dead", nullptr);
    EXPECT_EQ(body->group, 0x4u) << "bound once, to the first pawn";
}

TEST_F(CharacterCollisionTest, VolumesBecomePickupsAndRedOrbs) {
    struct Case {
        std::uint32_t kinds;
        std::vector<std::string> sent;
    };
    // A red orb also counts as a pickup and reports both, the orb first. A goddess area that
    // carries the pickup bit starts recovery and sends no Pickup.
    const Case cases[] = {
        {kPickup, {"Pickup"}},
        {kRedOrb, {"PickupRedOrb", "Pickup"}},
        {kGoddessArea | kPickup, {"StartGoddessRevovery", "TransHealth"}},
        {0x40000, {}},
    };
    for (const Case& c : cases) {
        CEventCollisionComopnent* area = volume(c.kinds);
        CCharacterCollisionComponent* body = character(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, sized(0.5f), &pawn);
        pawn.Send("StartPlayerControl", nullptr);
        // Cleared after the control change, so the list holds only what this contact sends.
        events.clear();
        XelEngine::ComponentManager::testCollisionPair(body, area);
        EXPECT_EQ(events, c.sent) << c.kinds;
        area->setActive(false);
        body->setActive(false);
    }
}

TEST_F(CharacterCollisionTest, APlayerInAGoddessAreaRecoversUntilAFrameWithoutIt) {
    volume(kGoddessArea);
    CCharacterCollisionComponent* body = character(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, sized(0.5f), &pawn);
    pawn.Send("StartPlayerControl", nullptr);
    // Three frames of contact start recovery once, not once a frame.
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_EQ(events, (std::vector<std::string>{"StartGoddessRevovery", "TransHealth"}));
    EXPECT_TRUE(body->IsRecovering());
    // The request takes the health's name from HPName and its speed from GoddessAddHealth, and
    // endEvent names the event that marks the end of recovery.
    EXPECT_EQ(health.name.GetHash(), CHashWrap("HP").GetHash());
    EXPECT_EQ(health.endEvent, CHashWrap("EndGoddessRevovery"));
    EXPECT_EQ(health.hub, &pawn);
    EXPECT_EQ(health.target, FLT_MAX);
    EXPECT_FLOAT_EQ(health.speed, 0.25f);

    // Moving the root carries the body along. The first frame after it sends nothing new; the end
    // comes with the second and is not repeated by the third.
    body->getRoot()->setLocalPosition(kFar);
    frame();
    EXPECT_EQ(events.size(), 2u) << "the monitor waits a whole frame";
    frame();
    EXPECT_EQ(events.back(), "EndGoddessRevovery");
    EXPECT_EQ(body->GoddessMonitor(), nullptr);
    frame();
    EXPECT_EQ(events.size(), 3u);

    // Touching it again makes a new monitor and recovers again.
    body->getRoot()->setLocalPosition(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    frame();
    EXPECT_NE(body->GoddessMonitor(), nullptr);
    // Three events from the first visit plus a new start and a new health request make five.
    EXPECT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3], "StartGoddessRevovery");
}

TEST_F(CharacterCollisionTest, AnAICharacterNeverRecoversUntilThePlayerTakesIt) {
    CEventCollisionComopnent* area = volume(kGoddessArea);
    CCharacterCollisionSetting setting = sized(0.5f);
    // With the goddess bit in its own mask the body meets the area even without player control, so
    // a monitor appears although no event is sent.
    setting.mask = kGoddessArea;
    CCharacterCollisionComponent* body = character(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, setting, &pawn);
    // Not player controlled, with the goddess bit of its own script ("StartAIControl" would clear it).
    pawn.Bind("StartGoddessRevovery", [](void* data) {
        // This handler runs besides the recording one from SetUp, which is why the list below
        // still gets its entry.
        EXPECT_EQ(data, nullptr) << "started by the control change: no volume";
        return false;
    });
    frame();
    frame();
    EXPECT_TRUE(events.empty());
    EXPECT_NE(body->GoddessMonitor(), nullptr);
    // Taking control while the monitor exists starts recovery at once, without another frame or a
    // new contact.
    pawn.Send("StartPlayerControl", nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"StartGoddessRevovery", "TransHealth"}));
    (void)area;
}

TEST_F(CharacterCollisionTest, WithoutTheRecoveryRateNothingStarts) {
    settings.ObtainGroup(CHashWrap("Root")).secondNumbers.clear();
    CCharacterCollisionComponent* body = character(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, sized(0.5f), &pawn);
    pawn.Send("StartPlayerControl", nullptr);
    // The missing rate throws before an event is sent or the recovery state changes, so the list
    // stays empty and the body is not recovering.
    EXPECT_THROW(XelEngine::ComponentManager::testCollisionPair(body, volume(kGoddessArea)),
                 std::out_of_range);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(body->IsRecovering());
}

TEST_F(CharacterCollisionTest, AuraFireSpreadsToTouchedCharactersAndBodiesPushApart) {
    CEvent other;
    std::vector<std::string> otherEvents;
    other.Bind("TryAuraFire", [&otherEvents](void*) {
        otherEvents.push_back("TryAuraFire");
        return false;
    });
    CCharacterCollisionSetting setting = sized(0.5f);
    // Mask and group share a bit, so each body accepts the other. At 0.5 apart with radii of 0.5
    // they overlap by half a unit.
    setting.mask = 0x1;
    setting.group = 0x1;
    CCharacterCollisionComponent* burning = character(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, setting, &pawn);
    CCharacterCollisionComponent* touched = character(Vector4{0.5f, 0.0f, 0.0f, 1.0f}, setting, &other);
    burning->update(1.0f);
    touched->update(1.0f);
    // Only the first pawn burns, so contact sends a try to the other's hub and none comes back.
    pawn.Send("StartAuraFire", nullptr);
    XelEngine::ComponentManager::testCollisionPair(burning, touched);
    EXPECT_EQ(otherEvents, (std::vector<std::string>{"TryAuraFire"}));
    EXPECT_TRUE(events.empty()) << "the touched one is not burning";
    // The other body lies at positive x, so being pushed away means a negative move.
    EXPECT_LT(burning->getMove().x, 0.0f) << "pushed out of the other";
    // This hub is local while the body bound to it belongs to the fixture, so the handlers are
    // removed before the hub goes.
    other.RemoveAllHandlers();
}

} // namespace
