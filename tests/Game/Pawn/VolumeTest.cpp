#include "Game/Pawn/Volume.h"

#include "Common/NameHashConstants.h"
#include "Game/Presentation/EventCollisionComponent.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "tests/Game/Pawn/PawnPartFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using XelEngine::Component::ComponentBase;
using Xellib::Vector4;

CPawnScriptShape sphere(float radius) {
    CPawnScriptShape shape;
    shape.shapeKind = NameHashConstants::Sphere;
    shape.size = Vector4{radius, 0.0f, 0.0f, 0.0f};
    return shape;
}

CSendVolumeSetting sender(const char* enter, const char* leave, std::uint64_t enterValue,
                          std::uint64_t leaveValue) {
    CSendVolumeSetting setting;
    static_cast<CPawnScriptShape&>(setting) = sphere(1.0f);
    setting.sendName = CHashWrap(enter);
    setting.sendKey = CHashWrap(leave);
    setting.sendValue[0] = enterValue;
    setting.sendValue[1] = leaveValue;
    return setting;
}

// The receiving pawn stands at the origin with its receive volume under its body root; send volumes
// stand on pawns of their own under the same stage.
class VolumeTest : public PawnPartTest::PawnPartFixture {
protected:
    void SetUp() override {
        PawnPartFixture::SetUp();
        XelEngine::GameObject* root = nullptr;
        XelEngine::createGameObject(manager.get(), root);
        body = root;
        receive = AttachPart<TReceiveVolume>(pawn, CStringHash("recv"), sphere(1.0f));
        body->attachChild(receive->GetComponent());
        senderPawn = CreatePawnTask(&stage, nullptr);
    }
    void TearDown() override {
        stage.destroyChildren();
        manager->deleteComponent(body);
        manager->deleteQueued();
        PawnPartFixture::TearDown();
    }
    TSendVolume* sendVolume(const CSendVolumeSetting& setting, float x) {
        auto* part = AttachPart<TSendVolume>(senderPawn, CStringHash("send"), setting);
        part->GetComponent()->setLocalPosition(Vector4{x, 0.0f, 0.0f, 1.0f});
        return part;
    }
    // World frames of the given step: tasks, then the engine (contacts and timers).
    void engineFrames(int count, float step = 1.0f) {
        for (int i = 0; i < count; ++i) {
            frames(1);
            manager->update(step);
            manager->sync();
        }
    }
    std::vector<std::string>& events(const char* name) {
        return watch(name, [name](void* data) {
            return std::string(name) + ":" + std::to_string(reinterpret_cast<std::uintptr_t>(data));
        });
    }

    ComponentBase* body = nullptr;
    TReceiveVolume* receive = nullptr;
    TPawn* senderPawn = nullptr;
};

TEST_F(VolumeTest, MasksAndGroupsPairSendWithReceiveVolumesOnly) {
    auto* send = sendVolume(sender("In", "Out", 1, 2), 50.0f)->GetSendVolume();
    EXPECT_EQ(send->mask, 0x8000u);
    EXPECT_EQ(send->group, 0u);
    EXPECT_STREQ(send->getClassName(), "CSendVolumeComponent");
    EXPECT_EQ(receive->GetReceiveVolume()->group, 0x8000u);
    EXPECT_EQ(receive->GetReceiveVolume()->mask, 0u);
    EXPECT_STREQ(receive->GetReceiveVolume()->getClassName(), "CReceiveVolumeComponent");
    EXPECT_STREQ(send->getRoot()->getClassName(), "GameObject");
    auto* other = sendVolume(sender("In", "Out", 1, 2), 50.0f)->GetSendVolume();
    EXPECT_EQ(other->GetRecord().serial, send->GetRecord().serial + 1);
}

TEST_F(VolumeTest, AThreeFrameTouchEntersOnceAndLeavesATenthOfASecondAfterItsLastFrame) {
    auto& enters = events("In");
    auto& leaves = events("Out");
    TSendVolume* send = sendVolume(sender("In", "Out", 11, 22), 0.5f);
    engineFrames(3);
    EXPECT_EQ(enters, std::vector<std::string>{"In:11"});
    send->GetComponent()->setLocalPosition(Vector4{50.0f, 0.0f, 0.0f, 1.0f});
    engineFrames(5);
    EXPECT_TRUE(leaves.empty());
    engineFrames(1);
    EXPECT_EQ(leaves, std::vector<std::string>{"Out:22"});
    EXPECT_EQ(receive->GetReceiveVolume()->ContactCount(), 0u);
    engineFrames(10);
    EXPECT_EQ(enters.size(), 1u);
    EXPECT_EQ(leaves.size(), 1u);
}

TEST_F(VolumeTest, TwoSendVolumesWithTheSameEventsEnterAndLeaveTwice) {
    auto& enters = events("In");
    auto& leaves = events("Out");
    TSendVolume* a = sendVolume(sender("In", "Out", 1, 2), 0.5f);
    TSendVolume* b = sendVolume(sender("In", "Out", 1, 2), -0.5f);
    engineFrames(2);
    EXPECT_EQ(enters.size(), 2u);
    a->GetComponent()->setLocalPosition(Vector4{50.0f, 0.0f, 0.0f, 1.0f});
    b->GetComponent()->setLocalPosition(Vector4{-50.0f, 0.0f, 0.0f, 1.0f});
    engineFrames(8);
    EXPECT_EQ(leaves.size(), 2u);
}

TEST_F(VolumeTest, AShortGapKeepsTheContactAndALongFrameAdvancesItOneFrameOnly) {
    auto& enters = events("In");
    auto& leaves = events("Out");
    TSendVolume* send = sendVolume(sender("In", "Out", 1, 2), 0.5f);
    engineFrames(1);
    send->GetComponent()->setLocalPosition(Vector4{50.0f, 0.0f, 0.0f, 1.0f});
    engineFrames(4);
    send->GetComponent()->setLocalPosition(Vector4{0.5f, 0.0f, 0.0f, 1.0f});
    engineFrames(1);
    EXPECT_EQ(enters.size(), 1u);
    EXPECT_TRUE(leaves.empty());
    send->GetComponent()->setLocalPosition(Vector4{50.0f, 0.0f, 0.0f, 1.0f});
    // Frames of five steps each: still one 60th of a second per update.
    engineFrames(5, 5.0f);
    EXPECT_TRUE(leaves.empty());
    engineFrames(1, 5.0f);
    EXPECT_EQ(leaves.size(), 1u);
}

TEST_F(VolumeTest, RemoveEventVolumeLetsEveryContactLeaveAtOnce) {
    auto& enters = events("In");
    auto& leaves = events("Out");
    sendVolume(sender("In", "Out", 1, 2), 0.5f);
    sendVolume(sender("In", "Out", 3, 4), -0.5f);
    engineFrames(1);
    pawn->Send(NameHashConstants::RemoveEventVolume, nullptr);
    std::vector<std::string> sorted = leaves;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"Out:2", "Out:4"}));
    // Still overlapping: they enter again at the next contact, and no late leave follows the clear.
    engineFrames(1);
    EXPECT_EQ(enters.size(), 4u);
    EXPECT_EQ(leaves.size(), 2u);
}

TEST_F(VolumeTest, AContactOutlivesItsSendVolumeAndStillLeaves) {
    auto& leaves = events("EndPostVolume");
    std::vector<float> looks;
    pawn->Bind(CHashWrap("StartPostVolume"), [&](void* data) {
        looks.push_back(static_cast<const CPostVolumeSetting*>(data)->postEffect.weight);
        return false;
    });
    pawn->Bind(CHashWrap("EndPostVolume"), [&](void* data) {
        looks.push_back(static_cast<const CPostVolumeSetting*>(data)->postEffect.weight);
        return false;
    });
    CPostVolumeSetting setting;
    static_cast<CPawnScriptShape&>(setting) = sphere(1.0f);
    setting.postEffect.name = CStringHash("no_such_look");
    setting.postEffect.weight = 0.75f;
    auto* post = AttachPart<TPostVolume>(senderPawn, CStringHash("post"), setting);
    post->GetComponent()->setLocalPosition(Vector4{0.5f, 0.0f, 0.0f, 1.0f});
    engineFrames(1);
    ASSERT_EQ(looks, std::vector<float>{0.75f});
    // The sending pawn and its volume go mid-contact.
    senderPawn->setState(Xellib::Task::Finished);
    engineFrames(8);
    EXPECT_EQ(leaves.size(), 1u);
    EXPECT_EQ(looks, (std::vector<float>{0.75f, 0.75f}));
}

TEST_F(VolumeTest, FinishEndsOnlyTheNamedReceiveVolume) {
    CStringHash other("other");
    pawn->Send(NameHashConstants::Finish, &other);
    frames(1);
    EXPECT_EQ(receive->state(), Xellib::Task::Idle);
    CStringHash named("recv");
    pawn->Send(NameHashConstants::Finish, &named);
    frames(1);
    EXPECT_EQ(pawn->firstChild(), nullptr);
    // Its handlers went with it.
    pawn->Send(NameHashConstants::RemoveEventVolume, nullptr);
}

TEST_F(VolumeTest, AnEventVolumeSendsItsEventsOnItsOwnPawn) {
    CVolumeSetting setting;
    static_cast<CPawnScriptShape&>(setting) = sphere(1.0f);
    setting.contactEvent = CHashWrap("AddItem");
    setting.plainEvent = CHashWrap("Touched");
    setting.cache.collisionBits = 0x2000;
    setting.mask = 0x8000;
    TVolume* volume = CreateVolumePart(senderPawn, CStringHash("pickup"), setting);
    auto* collision = static_cast<CEventCollisionComopnent*>(
        static_cast<CVolumeComponent*>(volume->GetComponent())->GetCollision());
    EXPECT_EQ(collision->group, 0x2000u);
    EXPECT_EQ(collision->eventHub, senderPawn);
    EXPECT_EQ(collision->name.GetHash(), CHashWrap("pickup").GetHash());
    std::vector<std::string> seen;
    senderPawn->Bind(CHashWrap("AddItem"), [&](void* data) {
        seen.push_back(data != nullptr ? "AddItem" : "AddItem?");
        return false;
    });
    senderPawn->Bind(CHashWrap("Touched"), [&](void* data) {
        seen.push_back(data == nullptr ? "Touched" : "Touched?");
        return false;
    });
    // The contact event begins the contacts; the plain event ends them a whole frame after the last.
    engineFrames(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"AddItem"}));
    body->setLocalPosition(Vector4{50.0f, 0.0f, 0.0f, 1.0f});
    engineFrames(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"AddItem", "Touched"}));
}

} // namespace
