/*
 * Checks what happens when an attack volume meets a character: which events go out, how the hit
 * record is completed, whether a guard or parry takes the hit, and when blood is left on the
 * walls. Attack senders carry the attacker's record into the victim's damage volume, either
 * through a full engine frame or through a direct test of the pair. The victim answers on its own
 * hub and the attacker is told on another, and handlers on both log what they hear. Most settings
 * persist from one hit to the next, so tests reset them between cases.
 */
#include "Game/Character/HitJudgement.h"

#include "Game/Character/CatchAttackComponent.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Pawn/DamageVolume.h"
#include "Game/Pawn/FieldComponent.h"
#include "Game/Presentation/DecalComponents.h"
#include "Game/Presentation/EffectNameVariants.h"
#include "Game/Presentation/EffectTextures.h"
#include "Platform/Rand.h"
#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "SampleGame/BootDataTree.h"
#include "SampleGame/Writers/PackageWriter.h"
#include "SampleGame/Writers/PolyDataWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"
#include "tests/support/GraphicsDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using XelEngine::Component::ComponentBase;
using XelEngine::Component::HitList;
using XelEngine::Component::Action::AttackParam;
using XelEngine::Component::Action::CollisionAttackSend;
using Xellib::Vector4;

// Where attacks land: inside the victim's damage volume (a sphere of radius 1 around (0, 1, 0)).
constexpr Vector4 kStrike{0.0f, 1.0f, 0.5f, 1.0f};

// A victim character at the origin facing +z, with a damage volume, on its pawn hub; an attacker
// character on another hub; and attack senders carrying the attacker's hit record that reach the victim
// through the engine's frame. What both hubs hear is recorded.
class HitJudgementTest : public CollisionTest::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        // An event table with a single type, Hit, whose one float variable starts at 0.5. It has
        // to be loaded before the event below can be made from it.
        const std::string types = TestSupport::CsvTextWriter()
                                      .table({"type", "timing", "memo", "v_name0", "v_typetext0", "v_type0",
                                              "v_init0", "v_arraynum0"})
                                      .row("Hit", {"0", "0", "", "hitstop_scale", "FLOAT", "", "0.5", ""})
                                      .build();
        events.loadFromText(types.data(), types.size(), nullptr, 2, true);
        hitEvent = XelEngine::sEvent(&events, "Hit", nullptr);

        victimSetting.damageVolume.shapeKind = CHashWrap("Sphere");
        // For the sphere only the first component is set, and it is the radius.
        victimSetting.damageVolume.size = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
        victim = character(hub, "Victim", victimSetting);
        attacker = character(attackerHub, "Enemy", CCharacterSetting());
        // The victim looks along +z, so by default the attacker stands three units in front of it.
        attacker->setLocalPosition(Vector4{0.0f, 0.0f, 3.0f, 1.0f});
        // The victim's side meets the attacker's enemy mask.
        GroupeRecord side;
        // Bit 0, the same bit that attack() puts into its mask; without a shared bit the attack
        // would not count as enemy fire for this victim.
        side.groupeMask = 1;
        hub.Send("UpdateGroupe", &side);

        for (const char* name : {"UpdateDamage", "HitDamage", "HitResult", "SuccessGuard", "FailedGuard"}) {
            hub.Bind(name, [this, name](void* data) {
                heard.emplace_back(name);
                // Each event overwrites the copy, so after a hit this holds the record as the
                // final event carried it, with the guard result filled in.
                last = *static_cast<const HitRecord*>(data);
                return false;
            });
        }
        hub.Bind("BlendMasterDefenseScale", [this](void* data) {
            *static_cast<float*>(data) += defense;
            return false;
        });
        for (const char* name : {"HitAttack", "DefeatEnemy", "StartHitStop"}) {
            attackerHub.Bind(name, [this, name](void*) {
                attackerHeard.emplace_back(name);
                return false;
            });
        }
        // Makes the handlers bound above live before the first hit.
        hub.ApplyRequests();
        attackerHub.ApplyRequests();
    }
    void TearDown() override {
        // The handlers capture the fixture, so they are removed before the base teardown, where
        // characters could still send events.
        hub.RemoveAllHandlers();
        attackerHub.RemoveAllHandlers();
        manager->clearLayerCamera(8);
        ReleaseEffectTextures();
        CollisionFixture::TearDown();
    }
    CCharacterComponent* character(CEvent& on, const char* name, const CCharacterSetting& setting) {
        auto* made = XelEngine::createComponent<CCharacterComponent>(true, &on, CStringHash(name), setting);
        made->requestStart(true);
        on.ApplyRequests();
        created.push_back(made);
        return made;
    }
    // The attacker's record of a plain enemy-fire attack of power 1.
    HitRecord attack() const {
        HitRecord record;
        record.attacker = attacker;
        record.groups.attackGroupeMask = 1;
        record.weakKind = CHashWrap("All").GetHash();
        record.masterMeleeScale = 1.0f;
        return record;
    }
    AttackParam param(const HitRecord* record) {
        AttackParam made;
        made.ownerRoot = attacker;
        made.event = &hitEvent;
        made.hitStopTime = 6.0f;
        // Without a record nothing is attached, which gives an attack that the judgement has to
        // ignore.
        if (record != nullptr) {
            record->AttachTo(made);
        }
        return made;
    }
    // A sender at the strike point carrying the record (none for null); it hits once per frame at most.
    CollisionAttackSend* sender(const HitRecord* record, std::int32_t hitCount = 1) {
        AttackParam made = param(record);
        made.hitCount = hitCount;
        auto* s = body<CollisionAttackSend>(kStrike);
        s->setSphere(0.25f);
        s->setAttackParam(made);
        return s;
    }
    void frame() {
        // Contacts are judged during the update; sync completes the frame before a test looks at
        // the results.
        manager->update(1.0f);
        manager->sync();
    }
    // One attack in one frame; its sender is switched off afterwards.
    void hit(const HitRecord& record) {
        CollisionAttackSend* s = sender(&record);
        frame();
        // Left active, this sender would take part in the frame of the next hit as well and mix
        // two records in the log.
        s->setActive(false);
    }
    // Guarded or not, as the last guard result said.
    bool lastGuarded() const {
        // Searches from the newest entry back, so results of earlier hits in the same test do not
        // matter. A missing result fails the test instead of passing as unguarded.
        for (auto it = heard.rbegin(); it != heard.rend(); ++it) {
            if (*it == "SuccessGuard" || *it == "FailedGuard") {
                return *it == "SuccessGuard";
            }
        }
        ADD_FAILURE() << "no guard result";
        return false;
    }
    XelEngine::Component::CollisionBase* damageVolume() {
        // front() needs at least one volume, which the shape set in SetUp provides.
        return victim->collectComponents<CDamageVolumeComponent>(CDamageVolumeComponent::kClassName).front();
    }
    std::vector<CFieldDecalComponent*> liveDecals() {
        std::vector<CFieldDecalComponent*> out;
        for (ComponentBase* component : manager->getComponents(CFieldDecalComponent::kClassName)) {
            // The manager can still list components already marked as deleted, so those are left
            // out.
            if (!manager->isDeleted(component)) {
                out.push_back(static_cast<CFieldDecalComponent*>(component));
            }
        }
        return out;
    }
    // Blood decal textures, and a field that closes a box of half size 2 around the strike point: every
    // ray of 4 units from there meets it. Each face is written both ways, as the field is one-sided.
    void bloodWorld() {
        ASSERT_TRUE(TestSupport::loadEffectTexturePack(catalog));
        LoadEffectTextures(&catalog);
        ASSERT_NE(BloodDecalRenderer(), nullptr);
        auto* field = XelEngine::createComponent<CFieldComponent>(false);
        field->requestStart(true);
        TestSupport::PolyDataSpec spec;
        spec.names.push_back({"wall", 0});
        const float h = kBoxHalf;
        const Vector4 c = kStrike;
        const std::array<std::array<float, 3>, 8> v{{{c.x - h, c.y - h, c.z - h},
                                                     {c.x + h, c.y - h, c.z - h},
                                                     {c.x + h, c.y + h, c.z - h},
                                                     {c.x - h, c.y + h, c.z - h},
                                                     {c.x - h, c.y - h, c.z + h},
                                                     {c.x + h, c.y - h, c.z + h},
                                                     {c.x + h, c.y + h, c.z + h},
                                                     {c.x - h, c.y + h, c.z + h}}};
        // Indices into the corner array: 0 to 3 lie on the low z side and 4 to 7 are the same
        // corners on the high z side.
        const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                 {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
        for (const auto& face : faces) {
            spec.addFace(0, {v[face[0]], v[face[1]], v[face[2]], v[face[3]]});
            // The same four corners in reverse order, which turns the face towards the other side.
            spec.addFace(0, {v[face[3]], v[face[2]], v[face[1]], v[face[0]]});
        }
        // Kept in a member, so the bytes stay alive for as long as the field may use them.
        fieldImage = TestSupport::writePolyData(spec);
        ASSERT_NE(field->addCollision(fieldImage.data(), fieldImage.size(), "touch0"), nullptr);
        created.push_back(field);
    }

    static constexpr float kBoxHalf = 2.0f;
    XelEngine::EventDataBase events;
    XelEngine::sEvent hitEvent;
    CEvent hub;
    CEvent attackerHub;
    CCharacterSetting victimSetting;
    CCharacterComponent* victim = nullptr;
    CCharacterComponent* attacker = nullptr;
    std::vector<std::string> heard;
    std::vector<std::string> attackerHeard;
    HitRecord last;
    float defense = 0.0f;
    TestSupport::GraphicsDevice gpu;
    CFileCatalog catalog;
    std::vector<std::uint8_t> fieldImage;
};

TEST_F(HitJudgementTest, AnUnguardedHitSendsItsEventsInOrderAndTellsTheAttacker) {
    const HitRecord record = attack();
    sender(&record);
    frame();
    // The order matters: the damage is announced before it is dealt, and the guard result comes
    // last.
    EXPECT_EQ(heard, (std::vector<std::string>{"UpdateDamage", "HitDamage", "HitResult", "FailedGuard"}));
    EXPECT_EQ(attackerHeard, (std::vector<std::string>{"HitAttack", "StartHitStop"}));
    // The record as completed by the victim: where the sender was, who received it.
    EXPECT_FLOAT_EQ(last.hitPosition[0], kStrike.x);
    EXPECT_FLOAT_EQ(last.hitPosition[1], kStrike.y);
    EXPECT_FLOAT_EQ(last.hitPosition[2], kStrike.z);
    // The casts turn both characters into pointers of the base type the record stores, so that
    // equal addresses are compared.
    EXPECT_EQ(last.receiver, static_cast<IEvent*>(victim));
    EXPECT_EQ(last.attacker, static_cast<IEvent*>(attacker));
    EXPECT_EQ(last.attackEvent, &hitEvent);
    EXPECT_EQ(last.guarded, 0);
}

TEST_F(HitJudgementTest, AnAttackWithoutAHitRecordIsIgnored) {
    sender(nullptr);
    frame();
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(attackerHeard.empty());
}

TEST_F(HitJudgementTest, TheWeakTypeDecidesWhetherTheHitKeepsItsBalanceScale) {
    // The scale that a hit gets in place of its own when it misses the weak type.
    float unweak = 0.25f;
    hub.Send("UpdateUnweakBalanceScale", &unweak);
    struct Case {
        const char* attackType;
        const char* weakType;
        float balance;
    };
    // The record keeps 0.75 if both types are equal or one of them is All, but None on either side
    // always loses it, even against All. Kick against Kickup shows that a common beginning is no
    // match.
    const Case cases[] = {
        {"Kick", "Kick", 0.75f}, {"Kick", "Kickup", 0.25f}, {"All", "Kickup", 0.75f},
        {"Kick", "All", 0.75f},  {"All", "None", 0.25f},    {"None", "Kick", 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attackType) + " on weak " + c.weakType);
        CHashWrap weak(c.weakType);
        hub.Send("UpdateWeakType", &weak);
        HitRecord record = attack();
        record.weakKind = CHashWrap(c.attackType).GetHash();
        record.balanceMeleeScale = 0.75f;
        hit(record);
        EXPECT_FLOAT_EQ(last.balanceMeleeScale, c.balance);
    }
}

TEST_F(HitJudgementTest, DefenseDividesThePowerAndTheDamageRulesLetOnlyTheirAttacksHurt) {
    // Only a positive sum divides: 2 gives 1 / 2 = 0.5, while 0 and -1 leave the power at 1.
    for (const auto& [answer, power] :
         {std::pair{2.0f, 0.5f}, std::pair{0.0f, 1.0f}, std::pair{-1.0f, 1.0f}}) {
        defense = answer;
        hit(attack());
        EXPECT_FLOAT_EQ(last.masterMeleeScale, power) << "defense " << answer;
    }
    // Back to 0, so that the rules below are judged on undivided power.
    defense = 0.0f;
    enum Kind { kPlain, kCool, kBerserk, kEcstasy, kCoolFinish };
    // A refused attack still produces a record, but with its power set to 0, so the power tells
    // whether it hurts. Exactly one flag is set per kind, and none for the plain attack.
    const auto hurts = [&](Kind kind) {
        HitRecord record = attack();
        record.cool = kind == kCool ? 1 : 0;
        record.berserk = kind == kBerserk ? 1 : 0;
        record.ecstasy = kind == kEcstasy ? 1 : 0;
        record.coolFinishAttack = kind == kCoolFinish ? 1 : 0;
        hit(record);
        return last.masterMeleeScale > 0.0f;
    };
    hub.Send("EnableOnlyBerserkDamage", nullptr);
    EXPECT_FALSE(hurts(kPlain));
    EXPECT_FALSE(hurts(kCool));
    EXPECT_TRUE(hurts(kBerserk));
    EXPECT_TRUE(hurts(kEcstasy));
    EXPECT_TRUE(hurts(kCoolFinish));
    // The berserk rule has to be off before the next one starts, or the two would apply together.
    // The plain attack hurting again proves that it is.
    hub.Send("DisableOnlyBerserkDamage", nullptr);
    EXPECT_TRUE(hurts(kPlain));
    hub.Send("StartAuraBlue", nullptr);
    EXPECT_FALSE(hurts(kPlain));
    // Berserk attacks pass the first rule but not this one, and cool attacks the reverse; ecstasy
    // and cool finish pass both.
    EXPECT_FALSE(hurts(kBerserk));
    EXPECT_TRUE(hurts(kCool));
    EXPECT_TRUE(hurts(kEcstasy));
    EXPECT_TRUE(hurts(kCoolFinish));
}

TEST_F(HitJudgementTest, AGuardHoldsAgainstAnAttackerInFrontOrBesideButNotBehind) {
    hub.Send("EnableGuard", nullptr);
    struct Case {
        const char* what;
        Vector4 attackerAt;
        std::uint8_t ecstasy;
        std::uint8_t coolFinish;
        bool guarded;
    };
    // The victim faces +z, so the attacker's direction has a forward part of 1 in front, 0 beside
    // and -1 behind. The case beside pins the limit: 0 still guards. Ecstasy and cool finish break
    // the guard even from the front.
    const Case cases[] = {
        {"in front", {0.0f, 0.0f, 3.0f, 1.0f}, 0, 0, true},
        {"exactly beside", {3.0f, 0.0f, 0.0f, 1.0f}, 0, 0, true},
        {"behind", {0.0f, 0.0f, -3.0f, 1.0f}, 0, 0, false},
        {"in front, in ecstasy", {0.0f, 0.0f, 3.0f, 1.0f}, 1, 0, false},
        {"in front, in a cool finish", {0.0f, 0.0f, 3.0f, 1.0f}, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        attacker->setLocalPosition(c.attackerAt);
        // Cleared for each case, because events from an earlier unguarded hit would make a guarded
        // one look as if it had told the attacker.
        attackerHeard.clear();
        HitRecord record = attack();
        record.ecstasy = c.ecstasy;
        record.coolFinishAttack = c.coolFinish;
        hit(record);
        EXPECT_EQ(lastGuarded(), c.guarded);
        EXPECT_EQ(last.guarded, c.guarded ? 1 : 0);
        // A guarded hit tells the attacker nothing.
        EXPECT_EQ(attackerHeard.empty(), c.guarded);
    }
    // In the air no guard holds.
    attacker->setLocalPosition(Vector4{0.0f, 0.0f, 3.0f, 1.0f});
    // The guard itself stays enabled; being in the air only suspends it, and it holds again after
    // landing without another EnableGuard.
    hub.Send("StartAir", nullptr);
    hit(attack());
    EXPECT_FALSE(lastGuarded());
    hub.Send("StartGround", nullptr);
    hit(attack());
    EXPECT_TRUE(lastGuarded());
}

TEST_F(HitJudgementTest, TheKillingHitTellsItsAttackerOncePerDeath) {
    // The number of death reports the next hit sends. The handler counts it down to 0, so a later
    // hit does not kill unless the test sets it again.
    int deaths = 0;
    hub.Bind("HitDamage", [&deaths, this](void*) {
        // As the health part reports the death while the killing hit is handled.
        for (; deaths > 0; --deaths) {
            hub.Send("Dead", nullptr);
        }
        return false;
    });
    const auto defeats = [this] {
        // Counts over the whole test, so the expected numbers below are running totals.
        return std::count(attackerHeard.begin(), attackerHeard.end(), std::string("DefeatEnemy"));
    };
    deaths = 1;
    hit(attack());
    EXPECT_EQ(defeats(), 1);
    // Revived, a hit that does not kill tells nothing.
    hub.Send("Revive", nullptr);
    hit(attack());
    EXPECT_EQ(defeats(), 1);
    // Two death reports for one kill still tell once.
    deaths = 2;
    hit(attack());
    // Two reports arrived during one hit, yet the total rises only from 1 to 2.
    EXPECT_EQ(defeats(), 2);
}

TEST_F(HitJudgementTest, OneUnguardedHitInFiveLeavesAFadingBloodDecalNearIt) {
    bloodWorld();
    int expected = 0;
    // Records that the seeds gave at least one hit with blood and one without; otherwise the count
    // could match while one branch was never tried.
    bool sawBoth[2] = {false, false};
    for (unsigned seed = 1; seed <= 30; ++seed) {
        Crt::srand(seed);
        // Predicts the judgement's decision from the first draw after seeding: a remainder of 0
        // modulo 5 bleeds.
        const bool bleeds = Crt::rand() % 5 == 0;
        sawBoth[bleeds ? 1 : 0] = true;
        expected += bleeds ? 1 : 0;
        // Nothing else draws between the seed and the judgement.
        const HitRecord record = attack();
        CollisionAttackSend* s = sender(&record);
        // Seeded again, because the prediction has used up the first number. The pair is then
        // tested directly, since a whole frame could draw from the same sequence first.
        Crt::srand(seed);
        XelEngine::ComponentManager::testCollisionPair(s, damageVolume());
        s->setActive(false);
        // No frame runs inside the loop, so decals do not age and the count keeps growing with
        // each hit that bleeds.
        EXPECT_EQ(static_cast<int>(liveDecals().size()), expected) << "seed " << seed;
    }
    ASSERT_TRUE(sawBoth[0] && sawBoth[1]);
    ASSERT_GT(expected, 0);
    frame(); // placed by their first update
    for (CFieldDecalComponent* decal : liveDecals()) {
        EXPECT_EQ(decal->lifeTime, 20.0f);
        EXPECT_TRUE(decal->fade);
        EXPECT_EQ(decal->ownColor, DecalBloodColor());
        Vector4 scale;
        decal->getWorldScale(scale);
        // Width and height lie in [0.8, 1.2) and depth in [3, 4), with the upper ends excluded.
        EXPECT_GE(scale.x, 0.8f);
        EXPECT_LT(scale.x, 1.2f);
        EXPECT_GE(scale.y, 0.8f);
        EXPECT_LT(scale.y, 1.2f);
        EXPECT_GE(scale.z, 3.0f);
        EXPECT_LT(scale.z, 4.0f);
        // On a wall of the box around the strike point.
        Vector4 at;
        decal->getWorldPosition(at);
        // The largest distance along one axis is the half size on any wall: a point offset by (2,
        // 0.3, -0.4) gives 2.
        const float reach =
            std::max({std::fabs(at.x - kStrike.x), std::fabs(at.y - kStrike.y), std::fabs(at.z - kStrike.z)});
        EXPECT_NEAR(reach, kBoxHalf, 1e-3f);
    }
}

TEST_F(HitJudgementTest, AGuardedHitOrOneWithoutAFieldLeavesNoBlood) {
    // A seed whose first draw bleeds.
    unsigned seed = 1;
    // Finds a seed that would bleed, so that a missing decal below cannot be put down to chance.
    for (;; ++seed) {
        Crt::srand(seed);
        if (Crt::rand() % 5 == 0) {
            break;
        }
    }
    ASSERT_TRUE(TestSupport::loadEffectTexturePack(catalog));
    // The textures are loaded before the first strike, so the field is the only thing it lacks.
    LoadEffectTextures(&catalog);
    const auto strike = [&] {
        const HitRecord record = attack();
        CollisionAttackSend* s = sender(&record);
        Crt::srand(seed);
        XelEngine::ComponentManager::testCollisionPair(s, damageVolume());
        s->setActive(false);
    };
    strike();
    EXPECT_FALSE(lastGuarded());
    EXPECT_TRUE(liveDecals().empty()) << "no field";
    bloodWorld();
    hub.Send("EnableGuard", nullptr);
    strike();
    EXPECT_TRUE(lastGuarded());
    EXPECT_TRUE(liveDecals().empty());
    hub.Send("DisableGuard", nullptr);
    strike();
    // The same seed leaves a decal once there is a field and no guard, which shows that those two
    // conditions stopped it before.
    EXPECT_EQ(liveDecals().size(), 1u);
}

// The victim with one body, parrying: its sensor stands where the body is.
class CatchSensorTest : public HitJudgementTest {
protected:
    void SetUp() override {
        HitJudgementTest::SetUp();
        CCharacterCollisionSetting body;
        body.shapeKind = CHashWrap("Sphere");
        body.size = Vector4{1.0f, 1.0f, 0.0f, 0.0f};
        body.radius = 1.0f;
        body.sizeGiven = 1;
        // Set only after the base SetUp has made its victim, so the body belongs to the parrier
        // alone. The parrier also inherits the damage volume from the same setting.
        victimSetting.characterCollisions = {body};
        parrier = character(parryHub, "Parrier", victimSetting);
        for (const char* name : {"UpdateDamage", "SuccessParry", "HitDamage"}) {
            parryHub.Bind(name, [this, name](void* data) {
                parryHeard.emplace_back(name);
                // Only this event is read as a hit list here; the others are logged without
                // touching their data.
                if (std::string(name) == "SuccessParry") {
                    parriedBy = static_cast<const HitList*>(data)->partner;
                }
                return false;
            });
        }
        parryHub.ApplyRequests();
        // The victim of the base fixture stands aside.
        victim->setLocalPosition(Vector4{40.0f, 0.0f, 0.0f, 1.0f});
    }
    void TearDown() override {
        // The lambdas on this hub capture the fixture too, so they go before the base teardown.
        parryHub.RemoveAllHandlers();
        HitJudgementTest::TearDown();
    }
    void parry(std::uint32_t sides, std::uint8_t coolFinishOnly) {
        GroupeRecord side;
        side.groupeMask = sides;
        side.coolFinishDamage = coolFinishOnly;
        // The side is sent before the parry starts, so the sensor has its mask from the beginning.
        parryHub.Send("UpdateGroupe", &side);
        parryHub.Send("StartParry", nullptr);
    }

    CEvent parryHub;
    CCharacterComponent* parrier = nullptr;
    std::vector<std::string> parryHeard;
    ComponentBase* parriedBy = nullptr;
};

TEST_F(CatchSensorTest, ASensorCatchesEnemyFireMeetingItsSideOnceWhileTheOverlapLasts) {
    parry(1, 0);
    HitRecord record = attack();
    CollisionAttackSend* s = sender(&record, -1);
    // The sender stays on the sensor for three frames, but the log holds a single pair of events.
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_EQ(parryHeard, (std::vector<std::string>{"UpdateDamage", "SuccessParry"}));
    EXPECT_EQ(parriedBy, s);
    s->setActive(false);
    // A frame without the attack ends the contact period; the next attack is caught again.
    frame();
    frame();
    hit(record);
    // The second catch adds another UpdateDamage and SuccessParry to the two already logged.
    EXPECT_EQ(parryHeard.size(), 4u);
    // Parrying, the character takes no damage.
    EXPECT_EQ(std::count(parryHeard.begin(), parryHeard.end(), std::string("HitDamage")), 0);
}

TEST_F(CatchSensorTest, WhatASensorCatches) {
    struct Case {
        const char* what;
        std::uint32_t sides;
        std::uint8_t coolFinishOnly;
        std::uint32_t enemyMask;
        std::uint8_t coolFinishFire;
        bool caught;
    };
    // The first two rows compare masks: 1 & 1 meets and 2 & 1 is 0. With cool-finish-only set,
    // plain fire is let through although its mask meets the side, and cool-finish fire is caught
    // although its enemy mask is 0.
    const Case cases[] = {
        {"enemy fire meeting the side", 1, 0, 1, 0, true},
        {"enemy fire missing the side", 2, 0, 1, 0, false},
        {"cool-finish-only, plain fire", 1, 1, 1, 0, false},
        {"cool-finish-only, cool-finish fire", 1, 1, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        parry(c.sides, c.coolFinishOnly);
        // Cleared after the parry has started, so the count below covers only this case's hit.
        parryHeard.clear();
        HitRecord record = attack();
        record.groups.attackGroupeMask = c.enemyMask;
        record.groups.coolFinishFire = c.coolFinishFire;
        hit(record);
        frame(); // ends any contact period
        frame();
        EXPECT_EQ(std::count(parryHeard.begin(), parryHeard.end(), std::string("SuccessParry")),
                  c.caught ? 1 : 0);
        // Ends the parry so that the next case starts a new one with its own side and flag.
        parryHub.Send("EndParry", nullptr);
    }
}

} // namespace
