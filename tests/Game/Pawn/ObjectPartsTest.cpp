#include "Game/Pawn/ObjectParts.h"

#include "Xellib/Source/System/Config.h"
#include "tests/Game/Pawn/PawnPartFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Xellib::Vector4;

class ObjectPartsTest : public PawnPartTest::PawnPartFixture {};

TEST_F(ObjectPartsTest, DeactiveSwitchesTheObjectOffAndActiveRestoresItsOwnWish) {
    TObject* part = CreateObjectPart(pawn, CStringHash("body"));
    CObjectComponent* object = part->GetObject();
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->getClassName(), "CObjectComponent");
    EXPECT_EQ(object->getParent(), nullptr);
    EXPECT_TRUE(object->isStarted());
    struct Case {
        bool wanted;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        object->setActive(c.wanted);
        pawn->Send(CHashWrap("Deactive"), nullptr);
        EXPECT_FALSE(object->isActive()) << c.wanted;
        pawn->Send(CHashWrap("Active"), nullptr);
        EXPECT_EQ(object->isActive(), c.wanted);
    }
    // The object is the pawn's body: it is placed through the pawn.
    pawn->SetTrans(Vector4{1.0f, 2.0f, 3.0f, 1.0f});
    EXPECT_FLOAT_EQ(pawn->GetTrans().y, 2.0f);
}

TEST_F(ObjectPartsTest, TheFirstSwitchSetDecidesThePartsModelEvents) {
    struct Case {
        std::array<std::uint8_t, 3> switches;
        const char* event;
        bool takes;
    };
    const Case cases[] = {{{1, 1, 1}, "SetBloodRate", true},
                          {{1, 1, 1}, "SetSubWeaponSharpnessRate", false},
                          {{1, 1, 1}, "SetMainWeaponSharpnessRate", false},
                          {{0, 0, 1}, "SetSubWeaponSharpnessRate", true},
                          {{0, 0, 1}, "SetBloodRate", false},
                          {{0, 1, 1}, "SetMainWeaponSharpnessRate", true},
                          {{0, 1, 1}, "SetSubWeaponSharpnessRate", false},
                          {{0, 0, 0}, "SetBloodRate", false}};
    for (const Case& c : cases) {
        CPartsSetting setting;
        setting.switches = c.switches;
        auto* part = AttachPart<TParts>(pawn, CStringHash("weapon"), setting);
        float rate = 0.5f;
        pawn->Send(CHashWrap(c.event), &rate);
        EXPECT_EQ(part->GetParts()->skinRate == 0.5f, c.takes) << c.event;
        EXPECT_STREQ(part->GetParts()->getClassName(), "CPartsComponent");
        part->setState(Xellib::Task::Finished);
        frames(1);
    }
}

TEST_F(ObjectPartsTest, EraseSubWeaponHidesOnlyTheNamedPart) {
    CPartsSetting setting;
    auto* first = AttachPart<TParts>(pawn, CStringHash("SubWeaponA"), setting);
    auto* second = AttachPart<TParts>(pawn, CStringHash("SubWeaponB"), setting);
    pawn->Send(CHashWrap("EraseSubWeapon"), nullptr);
    CHashWrap named("SubWeaponB");
    pawn->Send(CHashWrap("EraseSubWeapon"), &named);
    EXPECT_TRUE(first->GetParts()->isActive());
    EXPECT_FALSE(second->GetParts()->isActive());
    // It stays hidden.
    second->GetParts()->setActive(true);
    EXPECT_FALSE(second->GetParts()->isActive());
    // A part that has gone is left alone.
    second->setState(Xellib::Task::Finished);
    frames(1);
    manager->deleteQueued();
    pawn->Send(CHashWrap("EraseSubWeapon"), &named);
}

TEST_F(ObjectPartsTest, TheShakeOffsetMovesOnlyWhereThePartIsDrawn) {
    CPartsSetting setting;
    auto* part = AttachPart<TParts>(pawn, CStringHash("weapon"), setting);
    CPartsComponent* parts = part->GetParts();
    parts->setLocalPosition(Vector4{1.0f, 0.0f, 0.0f, 1.0f});
    parts->offset = Vector4{0.02f, 0.0f, 0.0f, 0.0f};
    Xellib::Matrix44 world;
    parts->getWorldMatrix(world);
    EXPECT_FLOAT_EQ(world.m[0][3], 1.02f);
    EXPECT_FLOAT_EQ(world.m[1][3], 0.0f);
    EXPECT_FLOAT_EQ(parts->getLocalPosition().x, 1.0f);
}

} // namespace

namespace {

TEST_F(ObjectPartsTest, RunningBodyPartsDrawShadowAndOutlineAsTheSettingsSay) {
    Xellib::Config::declare("System", "Shadow", 1, {0, 1});
    Xellib::Config::declare("System", "Outline", 0, {0, 1});
    TObject* part = CreateObjectPart(pawn, CStringHash("body"));
    const auto layers = [&] { return part->GetObject()->getDrawLayers(); };
    EXPECT_EQ(part->update(), Xellib::Task::Running);
    std::vector<int> drawn = layers();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 0), drawn.end());
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), 5), drawn.end());
    Xellib::Config::set("System", "Shadow", 0);
    Xellib::Config::set("System", "Outline", 1);
    part->update();
    drawn = layers();
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), 0), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 5), drawn.end());
}

} // namespace
