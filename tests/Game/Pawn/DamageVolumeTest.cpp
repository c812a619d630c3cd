/*
 * Tests the volume that receives hits for a pawn: which attacks it accepts, how it reacts and
 * which effects it plays. The filter test calls the group check directly, and the state tests send
 * hub events and read the resulting flags. The hit tests put an attack sender through the
 * manager's pair test, so one call runs the whole way from overlap to the events sent and the
 * effects spawned. They share global start settings and a global effect grid, and effects stay
 * alive between hits, so counts add up within a test. The last test builds the volume from a
 * record on a pawn.
 */
#include "Game/Pawn/DamageVolume.h"

#include "Common/EffectGrid.h"
#include "Common/StartSettingsReader.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/BuildTable.h"
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Component/Logic/TimeDelete.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/Writers/PackageWriter.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"
#include "tests/support/RecordingTask.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Xellib::Vector4;

TEST(DamageVolumeFilterTest, GroupsAndFireFlagsDecide) {
    // Only the addresses matter: they tell one owner from another, and the values are not read.
    int owner = 0;
    int other = 0;
    struct Case {
        const char* what;
        GroupeInfo volume;
        GroupeFilter attack;
        bool accepted;
    };
    const auto volume = [&](std::uint32_t groups, const void* groupOwner, std::uint8_t coolDamage = 0) {
        GroupeInfo v;
        v.groupeMask = groups;
        v.groupOwner = groupOwner;
        v.coolFinishDamage = coolDamage;
        return v;
    };
    const auto attack = [&](std::uint32_t attacks, std::uint32_t groups, const void* groupOwner,
                            std::uint8_t enemy, std::uint8_t friendly, std::uint8_t self,
                            std::uint8_t cool = 0) {
        GroupeFilter a;
        a.attackGroupeMask = attacks;
        a.groupeMask = groups;
        a.groupOwner = groupOwner;
        a.enemyFire = enemy;
        a.friendlyFire = friendly;
        a.selfFire = self;
        a.coolFinishFire = cool;
        return a;
    };
    // With different owners, enemy fire compares the volume's groups with attackGroupeMask (2 & 2
    // hits, 4 & 2 does not), and friendly fire compares them with the attacker's own groups (1 &
    // 1). With the same owner the self-fire flag has to be set; a matching friendly-fire bit does
    // not help. A volume set to cool-finish damage refuses ordinary fire even with a shared bit,
    // and takes cool-finish fire though the masks are 0.
    const Case cases[] = {
        {"enemy fire, shared attack bit", volume(2, &other), attack(2, 1, &owner, 1, 0, 0), true},
        {"enemy fire, no shared bit", volume(4, &other), attack(2, 1, &owner, 1, 0, 0), false},
        {"same owner without self fire", volume(1, &owner), attack(2, 1, &owner, 1, 1, 0), false},
        {"same owner with self fire", volume(1, &owner), attack(2, 1, &owner, 1, 0, 1), true},
        {"friendly fire, shared group bit", volume(1, &other), attack(2, 1, &owner, 0, 1, 0), true},
        {"friendly fire off", volume(1, &other), attack(2, 1, &owner, 1, 0, 0), false},
        {"cool-finish damage, plain fire", volume(2, &other, 1), attack(2, 1, &owner, 1, 0, 0), false},
        {"cool-finish damage, cool fire", volume(0, &other, 1), attack(0, 0, &owner, 0, 0, 0, 1), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AcceptsAttack(c.volume, c.attack), c.accepted) << c.what;
    }
}

class DamageVolumeStateTest : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        CDamageVolumeSetting setting;
        setting.reactsToTension = 1;
        volume = XelEngine::createComponent<CDamageVolumeComponent>(false, &hub, setting);
        hub.ApplyRequests();
    }
    void TearDown() override {
        delete volume;
        EngineFixture::TearDown();
    }
    CEvent hub;
    CDamageVolumeComponent* volume = nullptr;
};

TEST_F(DamageVolumeStateTest, StateEventsSwitchTheVolumeAndTheShakeOnlyReaction) {
    EXPECT_STREQ(volume->getClassName(), "CDamageVolumeComponent");
    EXPECT_TRUE(volume->IsAllowed());
    // The pairs run in turn on one volume, so a cause that was not fully lifted would keep the
    // volume shut in the pairs after it. A parry is lifted by "UpdateAction", not by an end event
    // of its own.
    for (const auto& [on, off] :
         {std::pair{"Dead", "Revive"}, std::pair{"StartSleep", "EndSleep"},
          std::pair{"StartParry", "UpdateAction"}, std::pair{"OffGadget", "OnGadget"}}) {
        SCOPED_TRACE(on);
        hub.Send(on, nullptr);
        EXPECT_FALSE(volume->IsAllowed());
        EXPECT_FALSE(volume->extensionFlags[CDamageVolumeComponent::kEffective]);
        hub.Send(off, nullptr);
        EXPECT_TRUE(volume->IsAllowed());
        EXPECT_TRUE(volume->extensionFlags[CDamageVolumeComponent::kEffective]);
    }
    hub.Send("PracticeInvincible", nullptr);
    EXPECT_FALSE(volume->IsAllowed());
    hub.Send("PracticeInvincible", nullptr);
    EXPECT_TRUE(volume->IsAllowed());

    EXPECT_FALSE(volume->IsShakeOnly());
    hub.Send("StartSuperArmor", nullptr);
    EXPECT_TRUE(volume->IsShakeOnly());
    // Each cause is lifted before the next is set, so every check sees one cause alone. Super
    // armor ends with "BreakArmor" here and over-berserk with "StartHigh".
    hub.Send("BreakArmor", nullptr);
    EXPECT_FALSE(volume->IsShakeOnly());
    hub.Send("StartStun", nullptr);
    EXPECT_TRUE(volume->IsShakeOnly());
    hub.Send("EndStun", nullptr);
    hub.Send("StartOverBerserk", nullptr);
    EXPECT_TRUE(volume->IsShakeOnly());
    hub.Send("StartHigh", nullptr);
    EXPECT_FALSE(volume->IsShakeOnly());
}

TEST_F(DamageVolumeStateTest, HitEffectOverrideAndHitStopFollowTheirEvents) {
    CStringHash name("SparkBig");
    hub.Send("ChangeHitEffect", &name);
    EXPECT_STREQ(volume->hitEffectOverride.GetString(), "SparkBig");
    EXPECT_EQ(volume->hitEffectOverride, CHashWrap("SparkBig"));

    HitStopRequest stop{0.25f, 8.0f};
    hub.Send("StartHitEffectHitStop", &stop);
    EXPECT_FLOAT_EQ(volume->hitEffectTimeScale, 0.25f);
    EXPECT_FLOAT_EQ(volume->hitEffectHitStopTime, 8.0f);
    // A time of 0 counts as no hit stop, and so does a null request: both put the scale back to 1
    // rather than taking the 0.5.
    HitStopRequest none{0.5f, 0.0f};
    for (HitStopRequest* request : {static_cast<HitStopRequest*>(nullptr), &none}) {
        hub.Send("StartHitEffectHitStop", &stop);
        hub.Send("StartHitEffectHitStop", request);
        EXPECT_FLOAT_EQ(volume->hitEffectTimeScale, 1.0f);
        EXPECT_FLOAT_EQ(volume->hitEffectHitStopTime, 0.0f);
    }
}

using XelEngine::Component::Action::AttackParam;
using XelEngine::Component::Action::CollisionAttackSend;

// A volume on a pawn root hit by an attack sender through the collision pair test.
class DamageVolumeHitTest : public CollisionTest::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        // The first column is the ground action and the second the air action. "Empty" has a row
        // with blank cells, which is a different case from a name with no row at all.
        const std::string text = TestSupport::CsvTextWriter()
                                     .table({"grd_action0", "air_action0"})
                                     .row("Kick", {"Damage_f", "Damage_air"})
                                     .row("Empty", {"", ""})
                                     .build();
        XelEngine::Component::Action::ActAdjustDamageDataBase::getInstance()->loadTable(text.data(),
                                                                                        text.size());
        // The global points at a member of this fixture, so TearDown has to clear it before the
        // member is destroyed. The group made next is empty: effects without a cell size in it are
        // not held back.
        CStartSettingsReader::SetGlobal(&settings);
        settings.ObtainGroup(CHashWrap("EffectGrid"));
        // The attack event's hit-effect values.
        const std::string types =
            TestSupport::CsvTextWriter()
                .table({"type", "timing", "memo", "v_name0", "v_typetext0", "v_type0", "v_init0",
                        "v_arraynum0", "v_name1", "v_typetext1", "v_type1", "v_init1", "v_arraynum1",
                        "v_name2", "v_typetext2", "v_type2", "v_init2", "v_arraynum2"})
                .row("Plain", {"0", "0", "", "unused", "INT", "", "0", ""})
                .row("Turned",
                     {"0", "0", "", "hit_effect_rotate", "VECTOR3", "", "0;90;0", "", "hit_effect_scale",
                      "FLOAT", "", "2", "", "hit_effect2", "STRING", "", "Dust", ""})
                .build();
        events.loadFromText(types.data(), types.size(), nullptr, 2, true);
        plainEvent = XelEngine::sEvent(&events, "Plain", nullptr);
        turnedEvent = XelEngine::sEvent(&events, "Turned", nullptr);
        makeVolume(1.0f);
        for (const char* name : {"StartShake", "EndShake"}) {
            hub.Bind(name, [this, name](void*) {
                sent.emplace_back(name);
                return false;
            });
        }
        hub.Bind("StartDamageAction", [this](void* data) {
            // The action's name is logged instead of the event's, so "Damage_f" in the log stands
            // for a "StartDamageAction".
            sent.emplace_back(static_cast<const CStringHash*>(data)->GetString());
            return false;
        });
        hub.ApplyRequests();
    }
    void TearDown() override {
        // The grid is shared and remembers where effects played in recent frames, so one left over
        // could refuse effects in the next test.
        CEffectGrid::Release();
        CStartSettingsReader::SetGlobal(nullptr);
        CollisionFixture::TearDown();
    }
    // A sphere of the radius on a pawn root at (0.5, 0, 0).
    void makeVolume(float radius) {
        // A test may call this again: volume then points at the new one and hit() tests only that,
        // while the earlier one stays in created with the rest.
        XelEngine::GameObject* root = nullptr;
        XelEngine::createGameObject(manager.get(), root);
        root->setLocalPosition({0.5f, 0, 0, 1});
        CDamageVolumeSetting setting;
        setting.shapeKind = CHashWrap("Sphere");
        setting.size = {radius, 0.0f, 0.0f, 0.0f};
        volume = XelEngine::createComponent<CDamageVolumeComponent>(false, &hub, setting);
        root->attachChild(volume);
        created.push_back(root);
        created.push_back(volume);
    }
    AttackParam attack(const char* damageAction) {
        AttackParam param;
        param.damageAction = damageAction;
        param.teamId = 2; // the attacker's side
        param.event = &plainEvent;
        return param;
    }
    void hit(const char* damageAction) { hit(attack(damageAction)); }
    void hit(const AttackParam& param, const Vector4& from = {0, 0, 0, 1}) {
        auto* s = body<CollisionAttackSend>(from);
        s->setSphere(1.0f);
        // The volume sits in collision group 4, so the sender needs that bit in its mask for the
        // two to meet.
        s->mask |= 4;
        s->setAttackParam(param);
        ASSERT_TRUE(volume->isActive());
        ASSERT_TRUE(s->isActive());
        XelEngine::ComponentManager::testCollisionPair(s, volume);
    }
    // The effects of that name played so far; the test deletes them.
    std::vector<XelEngine::EffectObject*> effects(const char* name) {
        std::vector<XelEngine::EffectObject*> found;
        for (XelEngine::Component::ComponentBase* component : manager->searchUserName(name)) {
            if (auto* effect = dynamic_cast<XelEngine::EffectObject*>(component);
                effect != nullptr && effect->request().name == name) {
                found.push_back(effect);
                // Tests call this several times with the same effects still alive, and an effect
                // listed twice in created would be deleted twice.
                if (std::find(created.begin(), created.end(), effect) == created.end()) {
                    created.push_back(effect);
                }
            }
        }
        return found;
    }
    // An attack whose info passes the volume's groups, with the weak kind and cool byte given.
    AttackParam attackWithInfo(const char* weakKind, std::uint8_t cool = 0) {
        // The volume gets group 1 and the attack's mask has the same bit, so the filter lets the
        // hit through; a refused hit could show neither a critical nor a cool mark.
        GroupeInfo groups;
        groups.groupeMask = 1;
        hub.Send("UpdateGroupe", &groups);
        AttackInfo info;
        info.groups.attackGroupeMask = 1;
        info.weakKind = CHashWrap(weakKind).GetHash();
        info.cool = cool;
        AttackParam param = attack("Kick");
        info.AttachTo(param);
        return param;
    }

    CStartSettingsReader settings;
    XelEngine::EventDataBase events;
    XelEngine::sEvent plainEvent;
    XelEngine::sEvent turnedEvent;
    CEvent hub;
    CDamageVolumeComponent* volume = nullptr;
    std::vector<std::string> sent;
};

TEST_F(DamageVolumeHitTest, ADamageRowStartsTheActionElseAShake) {
    hit("Kick");
    // The volume counts as on the ground, so the ground cell is used, and the action is followed
    // by "EndShake". A blank cell and a missing row end the same way, in a shake.
    EXPECT_EQ(sent, (std::vector<std::string>{"Damage_f", "EndShake"}));
    sent.clear();
    hit("Empty");
    hit("Unknown");
    EXPECT_EQ(sent, (std::vector<std::string>{"StartShake", "StartShake"}));
}

TEST_F(DamageVolumeHitTest, ShakeOnlyAndGuardingSkipTheDamageAction) {
    AttackParam param = attack("Kick");
    param.hitEffects = {"Spark"};
    hub.Send("StartSuperArmor", nullptr);
    hit(param);
    EXPECT_EQ(sent, (std::vector<std::string>{"StartShake"}));
    // The effects still play.
    EXPECT_EQ(effects("Spark").size(), 1u);
    sent.clear();
    hub.Send("EndSuperArmor", nullptr);
    // A guard stops more than super armor does: no action, no shake and no effect, so the count of
    // sparks stays at 1 until the guard fails.
    hub.Send("SuccessGuard", nullptr);
    hit(param);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(effects("Spark").size(), 1u);
    hub.Send("FailedGuard", nullptr);
    hit(param);
    EXPECT_EQ(sent, (std::vector<std::string>{"Damage_f", "EndShake"}));
    EXPECT_EQ(effects("Spark").size(), 2u);
}

TEST_F(DamageVolumeHitTest, HitEffectsShowWhereTheBlowLandsOnTheShape) {
    AttackParam param = attack("Kick");
    param.hitEffects = {"Spark"};
    // A small sphere: its centre at the attack's height.
    makeVolume(0.5f);
    // The effect takes x and z from the sphere's centre (0.5, 0, 0) and its height from the
    // attack, which gives (0.5, 0.8, 0).
    hit(param, {0.0f, 0.8f, 0.0f, 1.0f});
    auto found = effects("Spark");
    ASSERT_EQ(found.size(), 1u);
    Vector4 at;
    found[0]->getWorldPosition(at);
    EXPECT_NEAR(at.x, 0.5f, 1e-5f);
    EXPECT_NEAR(at.y, 0.8f, 1e-5f);
    EXPECT_NEAR(at.z, 0.0f, 1e-5f);

    // A large one: its surface towards the attack.
    makeVolume(2.0f);
    hit(param, {0.0f, 0.8f, 0.0f, 1.0f});
    found = effects("Spark");
    ASSERT_EQ(found.size(), 2u);
    found[1]->getWorldPosition(at);
    // The attack is sqrt(0.89), about 0.943, from the centre, so it lies inside the sphere of
    // radius 2. The effect still goes out to the surface along the line from centre to attack: x =
    // 0.5 - 2 * 0.53 = -0.56 and y = 2 * 0.848 = 1.70.
    const float length = std::sqrt(0.25f + 0.64f);
    EXPECT_NEAR(at.x, 0.5f - 2.0f * 0.5f / length, 1e-4f);
    EXPECT_NEAR(at.y, 2.0f * 0.8f / length, 1e-4f);
    EXPECT_NEAR(at.z, 0.0f, 1e-5f);
}

TEST_F(DamageVolumeHitTest, TheEventTurnsAndScalesTheEffectsAndAddsItsSecondEffect) {
    AttackParam param = attack("Kick");
    param.hitEffects = {"Spark", "", "Flash"};
    param.event = &turnedEvent;
    hit(param);
    const auto spark = effects("Spark");
    ASSERT_EQ(spark.size(), 1u);
    EXPECT_EQ(effects("Flash").size(), 1u);
    EXPECT_EQ(effects("Dust").size(), 1u);
    Xellib::Matrix44 m;
    spark[0]->getWorldMatrix(m);
    // Turned a quarter about y and scaled 2: the x axis now points along -z.
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-4f);
    // The first column holds the effect's x axis: (1, 0, 0) turned 90 degrees about y is (0, 0,
    // -1), and the scale of 2 makes it (0, 0, -2).
    EXPECT_NEAR(m.m[2][0], -2.0f, 1e-4f);
    EXPECT_NEAR(m.m[1][1], 2.0f, 1e-4f);
    EXPECT_EQ(spark[0]->getRotateOrder(), XelEngine::Component::ComponentBase::rotateXZY);

    // An override replaces the attack's list, not the event's second effect.
    CStringHash override("Burst");
    hub.Send("ChangeHitEffect", &override);
    hit(param);
    EXPECT_EQ(effects("Burst").size(), 1u);
    EXPECT_EQ(effects("Spark").size(), 1u);
    EXPECT_EQ(effects("Dust").size(), 2u);
}

TEST_F(DamageVolumeHitTest, CriticalAndCoolMarksFollowTheWeakKinds) {
    struct Case {
        const char* volumeWeak;
        const char* attackWeak;
        bool critical;
    };
    // A mark needs a volume with a weak kind of its own, not "All" or "None", and an attack of
    // that kind or of "All". "Kickup" against "Kick" shows that whole names are compared, not
    // their beginnings.
    const Case cases[] = {
        {"All", "All", false},     {"All", "Kick", false},  {"Kick", "All", true},  {"Kick", "Kick", true},
        {"Kickup", "Kick", false}, {"Kick", "None", false}, {"None", "All", false},
    };
    std::size_t criticals = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.volumeWeak) + " hit by " + c.attackWeak);
        CHashWrap weak(c.volumeWeak);
        hub.Send("UpdateWeakType", &weak);
        hit(attackWithInfo(c.attackWeak));
        criticals += c.critical ? 1 : 0;
        EXPECT_EQ(effects("ComHitCritical00").size(), criticals);
    }
    EXPECT_TRUE(effects("ComHitCool00").empty());
    // The cool mark does not depend on a weak kind: it comes from the cool byte, with "None" on
    // both sides by now.
    hit(attackWithInfo("None", 1));
    EXPECT_EQ(effects("ComHitCool00").size(), 1u);
}

TEST_F(DamageVolumeHitTest, EffectsRunUnderTheHitEffectHitStopAndTheGridGate) {
    // The settings keep numbers as 32-bit words, so the cell size of 10 is stored as the bits of
    // the float; memcpy copies them unchanged, where a plain conversion would store the integer
    // 10.
    settings.ObtainGroup(CHashWrap("EffectGrid")).firstNumbers[CHashWrap("Spark")] = [] {
        const float cell = 10.0f;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &cell, sizeof bits);
        return bits;
    }();
    AttackParam param = attack("Kick");
    param.hitEffects = {"Spark"};
    HitStopRequest stop{0.25f, 12.0f};
    hub.Send("StartHitEffectHitStop", &stop);
    hit(param);
    const auto found = effects("Spark");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FLOAT_EQ(found[0]->getTimeScale(), 0.25f);
    const auto timers = found[0]->collectComponents<XelEngine::Component::TimeDelete>("TimeDelete");
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_FLOAT_EQ(timers[0]->getRemainingTime(), 12.0f);
    // The timer keeps full speed while its effect runs at a quarter, so the 12 frames pass as 12;
    // slowed with the effect they would take 48.
    EXPECT_FLOAT_EQ(timers[0]->getTimeScale(), 1.0f);
    // The same cell again within its five frames: refused.
    hit(param, {0, 0.5f, 0, 1});
    EXPECT_EQ(effects("Spark").size(), 1u);

    // Start settings without the grid: the effect plays ungated and the hit goes on.
    CStartSettingsReader bare;
    CStartSettingsReader::SetGlobal(&bare);
    hit(param);
    EXPECT_EQ(effects("Spark").size(), 2u);
    EXPECT_EQ(sent.back(), "EndShake");
}

// A pawn with a damage volume part built from its record.
class DamageVolumePartTest : public EngineTest::ArenaFixture {
protected:
    void SetUp() override {
        ArenaFixture::SetUp();
        pawn = CreatePawnTask(&stage, nullptr);
    }
    void TearDown() override {
        stage.destroyChildren();
        stage.setState(Xellib::Task::Finished);
        ArenaFixture::TearDown();
    }
    TestSupport::RecordingTask stage;
    TPawn* pawn = nullptr;
};

TEST_F(DamageVolumePartTest, ThePartOwnsAShapedVolumeThatFollowsThePawn) {
    CDamageVolumeSetting setting;
    setting.shapeKind = CHashWrap("Capsule");
    setting.size = {0.5f, 1.0f, 0.0f, 0.0f};
    setting.position = {0.0f, 1.0f, 0.0f, 1.0f};
    setting.reactsToTension = 1;
    // As the pawn script's build attaches and places it.
    BuildDamageVolume(pawn, CStringHash("body"), setting);
    TDamageVolume* part = nullptr;
    for (Xellib::Task* task = pawn->firstChild(); task != nullptr; task = task->nextSibling()) {
        part = part != nullptr ? part : dynamic_cast<TDamageVolume*>(task);
    }
    ASSERT_NE(part, nullptr);
    CDamageVolumeComponent* volume = part->GetVolume();
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->shape().kind, XelEngine::Component::CollCapsule);
    // Group 4 is the bit that the senders in the hit tests add to their mask. The volume's own
    // mask is 0: it looks for nothing itself and is found by the attacks.
    EXPECT_EQ(volume->group, 4u);
    EXPECT_EQ(volume->mask, 0u);
    Vector4 local = volume->getLocalPosition();
    EXPECT_FLOAT_EQ(local.y, 1.0f);

    // The events go to the pawn, not to a hub given by the test, which shows that the volume built
    // by the part listens to its pawn.
    pawn->Send("Dead", nullptr);
    EXPECT_FALSE(volume->IsAllowed());
    pawn->Send("Revive", nullptr);
    EXPECT_TRUE(volume->IsAllowed());
    pawn->Send("StartOverBerserk", nullptr);
    EXPECT_TRUE(volume->IsShakeOnly());
}

} // namespace
