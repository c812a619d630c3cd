#include "Game/Pawn/LocalParts.h"

#include "Common/NameHashConstants.h"
#include "Game/Pawn/BuildHandler.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Pawn/PawnScript.h"
#include "tests/Game/Pawn/PawnPartFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Xellib::Vector4;

class LocalPartsTest : public PawnPartTest::PawnPartFixture {
protected:
    void SetUp() override {
        PawnPartFixture::SetUp();
        owner = TPawnManager::Create(&stage, nullptr);
    }
    // The child's script: its pawn answers its mask and records the damage and the mask it is given.
    void childScript(float childMask) {
        RegisterBuild(&script, [this, childMask](TPawn* child) {
            child->Bind(CHashWrap("GetVertexMask"), [childMask](void* data) {
                static_cast<VertexMaskBlock*>(data)->mask[0] = childMask;
                return false;
            });
            child->Bind(CHashWrap("SetVertexMask"), [this](void* data) {
                given.push_back(static_cast<const VertexMaskBlock*>(data)->mask[0]);
                return false;
            });
            child->Bind(NameHashConstants::UpdateDamage, [this](void* data) {
                damage.push_back(*static_cast<const AttackInfo*>(data));
                return false;
            });
        });
    }
    TLocalPawn* localPawn(float ownMask, std::uint8_t berserk) {
        pawn->Bind(CHashWrap("GetVertexMask"), [ownMask](void* data) {
            static_cast<VertexMaskBlock*>(data)->mask[0] = ownMask;
            return false;
        });
        CLocalPawnSetting setting;
        setting.script = &script;
        setting.cache.vertexMaskFrom = CStringHash("Body");
        setting.cache.vertexMaskTo = CStringHash("Body");
        return CreateLocalPawnPart(pawn, CStringHash("rider"), setting, berserk, owner);
    }

    TPawnManager* owner = nullptr;
    CPawnScript script{nullptr};
    std::vector<float> given;
    std::vector<AttackInfo> damage;
};

TEST_F(LocalPartsTest, TheChildTakesTheLargerVertexMask) {
    struct Case {
        float own;
        float child;
        float expected;
    };
    for (const Case c : {Case{0.3f, 0.7f, 0.7f}, Case{0.9f, 0.2f, 0.9f}}) {
        given.clear();
        script.RemoveAllHandlers();
        childScript(c.child);
        TLocalPawn* part = localPawn(c.own, 0);
        frames(1);
        ASSERT_NE(part->GetChild(), nullptr);
        EXPECT_EQ(given, std::vector<float>{c.expected});
        part->setState(Xellib::Task::Finished);
        pawn->RemoveAllHandlers();
        frames(1);
    }
}

TEST_F(LocalPartsTest, TheChildIsBuiltPlacedAndHandedTheAttackRecordOnce) {
    childScript(0.0f);
    pawn->textureIndex = 2;
    TLocalPawn* part = localPawn(0.0f, 1);
    part->GetComponent()->setLocalPosition(Vector4{4.0f, 0.0f, 1.0f, 1.0f});
    frames(1);
    TPawn* child = part->GetChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent(), owner);
    EXPECT_EQ(child->GetOwner(), owner);
    EXPECT_TRUE(child->HasTag(CHashWrap("Action")));
    EXPECT_EQ(child->textureIndex, 2);
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0].berserk, 1);
    EXPECT_FLOAT_EQ(damage[0].berserkScale, 2.5f);
    EXPECT_EQ(damage[0].groups.enemyFire, 1);
    EXPECT_FLOAT_EQ(damage[0].balanceMeleeScale, 1.0f);
    EXPECT_FLOAT_EQ(damage[0].hitPosition[3], 1.0f);
    child->Send(NameHashConstants::EndBuild, nullptr);
    EXPECT_EQ(damage.size(), 1u);
    EXPECT_EQ(part->state(), Xellib::Task::Idle);

    TLocalPawn* plain = localPawn(0.0f, 0);
    EXPECT_EQ(plain->GetAttackInfo().berserk, 0);
    EXPECT_FLOAT_EQ(plain->GetAttackInfo().berserkScale, 1.0f);
}

TEST_F(LocalPartsTest, WithoutAnOwnerTheLocalPawnEnds) {
    CLocalPawnSetting setting;
    setting.script = &script;
    CreateLocalPawnPart(pawn, CStringHash("rider"), setting, 0, nullptr);
    frames(1);
    EXPECT_EQ(pawn->firstChild(), nullptr);
}

TEST_F(LocalPartsTest, ALocalPostEffectStaysRegisteredUntilAFinishNamesIt) {
    CEvent system;
    TPawn* lit = CreatePawnTask(&stage, &system);
    std::vector<std::string> seen;
    for (const char* event : {"RegisterPostEffect", "UnregisterPostEffect"}) {
        system.Bind(CHashWrap(event), [&seen, event](void* data) {
            const auto* handle = static_cast<const CPostEffectHandle*>(data);
            seen.push_back(std::string(event) + ":" + handle->name.GetString() + ":" +
                           std::to_string(handle->priority));
            return false;
        });
    }
    CPostEffectHandle handle;
    handle.name = CStringHash("CaveGlow");
    handle.priority = 1;
    CreateLocalPostPart(lit, CStringHash("glow"), handle);
    frames(2);
    EXPECT_EQ(seen, std::vector<std::string>{"RegisterPostEffect:CaveGlow:1"});
    CStringHash other("other");
    lit->Send(NameHashConstants::Finish, &other);
    frames(2);
    EXPECT_EQ(seen.size(), 1u);
    CStringHash glow("glow");
    lit->Send(NameHashConstants::Finish, &glow);
    frames(2);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"RegisterPostEffect:CaveGlow:1", "UnregisterPostEffect:CaveGlow:1"}));
}

} // namespace
