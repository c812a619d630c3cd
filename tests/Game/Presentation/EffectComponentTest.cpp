/*
 * Checks how a requested effect name becomes the played one, how effects obey their hub and
 * parent, and how the blood option selects colours from the start settings. The blood option is
 * global state set through SetBloodColor, and both the name rewriting and the colour getters
 * depend on it, so it is set before each play or lookup. Effects made here are deleted by the
 * tests themselves.
 */
#include "Game/Presentation/EffectComponent.h"

#include "Common/StartSettingsReader.h"
#include "Game/Presentation/EffectNameVariants.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <stdexcept>
#include <string>

namespace {

XelEngine::EffectPlayParam named(const char* name) {
    XelEngine::EffectPlayParam param;
    param.name = name;
    return param;
}

using EffectComponentTest = EngineTest::EngineFixture;

TEST_F(EffectComponentTest, PlayedNamesTakeTheBloodAndLandingVariants) {
    // One row gives the blood option, the material, the requested name, and the name and landing
    // flag expected in the effect's request.
    struct Case {
        std::int32_t blood;
        std::int32_t material;
        const char* name;
        const char* played;
        bool landing;
    };
    // A blood option other than 0 turns the closing 0 of a blood effect into 1, for option 2 as
    // well. On material 4 a landing effect has its last three characters replaced by wtr, so
    // Smoke000 becomes Smokewtr. Names without the landing part stay as they are there, and
    // material 7 rewrites no landing name. In the last row both rules apply and the wtr ending
    // covers the blood digit.
    const Case cases[] = {
        {0, 7, "Ef_Bld_Hit00", "Ef_Bld_Hit00", false},
        {1, 7, "Ef_Bld_Hit00", "Ef_Bld_Hit01", false},
        {2, 7, "Ef_Bld_Hit00", "Ef_Bld_Hit01", false},
        {0, 4, "Ef_Land_Smoke000", "Ef_Land_Smokewtr", true},
        {0, 7, "Ef_Land_Smoke000", "Ef_Land_Smoke000", false},
        {0, 4, "Ef_Hit_Spark00", "Ef_Hit_Spark00", false},
        {1, 4, "Ef_Bld_Land_Splash0", "Ef_Bld_Land_Splawtr", true},
    };
    for (const Case& c : cases) {
        SetBloodColor(c.blood);
        CEffectComponent* effect = PlayEffectComponent(named(c.name), c.material);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->request().name, c.played) << c.name << " " << c.material;
        EXPECT_EQ(effect->request().landingVariant != 0, c.landing) << c.name << " " << c.material;
        EXPECT_EQ(effect->material, c.material);
        EXPECT_TRUE(effect->isStarted()) << "no resources to wait for";
        EXPECT_EQ(effect->getParent(), nullptr);
        delete effect;
    }
    SetBloodColor(1);
    CEffectComponent* kind7 = PlayEffectComponentKind7(named("Ef_Land_Bld_0"));
    EXPECT_EQ(kind7->request().name, "Ef_Land_Bld_1") << "no landing rewrite on material 7";
    EXPECT_STREQ(kind7->getClassName(), "CEffectComponent");
    delete kind7;
    // An empty name makes no component, so callers must expect null.
    EXPECT_EQ(PlayEffectComponentKind7(std::string()), nullptr);
}

TEST_F(EffectComponentTest, ANamedEffectHidesAndShowsByItsNameOnTheParentsHub) {
    // Declared before the effect and still alive after its deletion, so the last send can show
    // that no handler is left behind.
    CEvent hub;
    CEffectComponent* effect = SpawnEffectComponent(named("Ef_Aura00"), &hub, CStringHash("aura"), 4);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->material, 4);
    EXPECT_EQ(effect->Hub(), &hub);
    CHashWrap other("other");
    CHashWrap own("aura");
    // The payload is the hash of the effect addressed; a hash other than the effect's own is
    // ignored.
    hub.Send("Hide", &other);
    EXPECT_TRUE(effect->isRendered());
    hub.Send("Hide", &own);
    EXPECT_FALSE(effect->isRendered());
    hub.Send("Show", &own);
    EXPECT_TRUE(effect->isRendered());

    // "Show" brings it back only while rendering is still requested.
    effect->setRender(false, true);
    hub.Send("Hide", &own);
    hub.Send("Show", &own);
    EXPECT_FALSE(effect->isRendered());
    delete effect;
    hub.Send("Show", &own); // the handlers went with it

    CEffectComponent* unnamed = SpawnEffectComponent(named("Ef_Aura00"), nullptr, CStringHash("aura"), 7);
    ASSERT_NE(unnamed, nullptr);
    // Without a hub the name passed in is dropped, and the component keeps the hash 0.
    EXPECT_EQ(unnamed->GetComponentName().GetHash(), 0u);
    delete unnamed;
}

TEST_F(EffectComponentTest, AChildHangsBelowItsParentAtAJointAndAResourceWaitDelaysTheStart) {
    XelEngine::GameObject* owner = nullptr;
    XelEngine::createGameObject(manager.get(), owner);
    CEffectComponent::ChildOptions options;
    options.parent = owner;
    options.joint = "hand_L";
    CEffectComponent* child = CEffectComponent::CreateChild(options);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getParent(), owner);
    EXPECT_STREQ(child->getParentJointName().c_str(), "hand_L");
    delete child;
    delete owner;

    CEffectComponent* held = CEffectComponent::CreateUnnamed(nullptr, false, true, true);
    EXPECT_FALSE(held->isStarted()) << "no start was asked";
    delete held;
}

TEST(EffectBloodColors, TheOptionPicksTheBlackOrRedEntries) {
    CStartSettingsReader settings;
    CStartSettingsReader::SetGlobal(&settings);
    const auto color = [&](const char* entry, float r) {
        CStartSettingsReader::Group& group = settings.ObtainGroup(CHashWrap(entry));
        for (const char* channel : {"R", "G", "B", "A"}) {
            // The settings hold numbers as 32-bit words, so the float goes in as its bit pattern,
            // not converted to an integer. Only R differs between entries, so reading index 0
            // tells which entry was picked.
            group.secondNumbers[CHashWrap(channel)] =
                std::bit_cast<std::uint32_t>(channel[0] == 'R' ? r : 1.0f);
        }
    };
    color("ScreenBloodBlack", 0.1f);
    color("DecalBloodBlack", 0.2f);
    color("SkinBloodBlack", 0.3f);
    color("ScreenBloodRed", 0.6f);
    color("DecalBloodRed", 0.7f);
    color("SkinBloodRed", 0.8f);
    // Option 1 reads the three Black entries and option 2 the Red ones. All six red values differ,
    // so a mixed-up entry would show.
    SetBloodColor(1);
    EXPECT_FLOAT_EQ(ScreenBloodColor()[0], 0.1f);
    EXPECT_FLOAT_EQ(DecalBloodColor()[0], 0.2f);
    EXPECT_FLOAT_EQ(SkinBloodColor()[0], 0.3f);
    SetBloodColor(2);
    EXPECT_FLOAT_EQ(ScreenBloodColor()[0], 0.6f);
    EXPECT_FLOAT_EQ(DecalBloodColor()[0], 0.7f);
    EXPECT_FLOAT_EQ(SkinBloodColor()[0], 0.8f);
    EXPECT_EQ(GetBloodColor(), 2);

    CStartSettingsReader empty;
    CStartSettingsReader::SetGlobal(&empty);
    // The colour entries are required: with settings that lack them even option 0 throws.
    EXPECT_THROW(SetBloodColor(0), std::out_of_range);
    // The global pointer refers to a local object and must be cleared before that object goes out
    // of scope.
    CStartSettingsReader::SetGlobal(nullptr);
}

} // namespace
