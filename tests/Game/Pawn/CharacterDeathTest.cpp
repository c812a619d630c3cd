/*
 * Checks what happens when a pawn dies: the tags it gets, the frames at which its fade-out and
 * removal events arrive, and what it leaves behind. Each test spawns a pawn under the stage's
 * manager, gives it a character part, an experience part or damage handlers, then steers it by
 * sending named events. "Dead" starts the death, but the drop tied to a killing hit waits for the
 * "HitResult" that follows, so the order of the two sends matters. Drops are read from the
 * manager's child list and the stage's records of scales and places.
 */
#include "Game/Character/AttackInfo.h"
#include "Game/Character/Buff.h"
#include "Game/Pawn/CharacterStates.h"
#include "Game/Pawn/Exp.h"
#include "Runtime/Private/System/WorldManager.h"
#include "tests/Game/Pawn/PawnStage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using TestSupport::PawnScriptWriter;

const Xellib::Vector4 kWhere{1.0f, 2.0f, 3.0f, 1.0f};

// A spawned pawn that answers "GetTrans" with kWhere, as its body part would.
class CharacterDeathTest : public TestSupport::PawnStage {
protected:
    TPawn* spawn() {
        TPawn* pawn = manager->SpawnChildPawn();
        pawn->Bind(CHashWrap("GetTrans"), [](void* block) {
            *static_cast<Xellib::Vector4*>(static_cast<PawnTransformBlock*>(block)->value) = kWhere;
            return false;
        });
        return pawn;
    }
    // Frame numbers at which the death events arrive.
    void watchDeath(TPawn* pawn) {
        for (const char* name : {"StartDeadFadeOut", "StartDeadEffect", "EndDeadEffect", "Disappear"}) {
            // The lambda keeps the name pointer by value, and it points at a string literal, so it
            // stays valid after the loop. If an event came twice, the later frame number would
            // replace the earlier one.
            pawn->Bind(CHashWrap(name), [this, name](void*) {
                arrivals[name] = frame;
                return false;
            });
        }
    }
    void run(int count) {
        for (int i = 0; i < count; ++i) {
            // The counter goes up before the frame runs, so an event in the first frame is noted
            // as 1. Frames run through frames() alone leave the counter where it is.
            ++frame;
            frames(1);
        }
    }
    static std::size_t partCount(const TPawn* pawn) {
        std::size_t count = 0;
        for (const Xellib::Task* t = pawn->firstChild(); t != nullptr; t = t->nextSibling()) {
            ++count;
        }
        return count;
    }
    static void hit(TPawn* pawn, const AttackInfo& info) {
        AttackInfo copy = info;
        pawn->Send(CHashWrap("UpdateDamage"), &copy);
    }
    // The pawn script with a character element (tag 1) and an experience element (tag 52): w = 5, cool
    // finish bonus 7, aura bonus 20.
    std::unique_ptr<CPawnScript> characterScript() {
        PawnScriptWriter doc;
        doc.text(doc.element(doc.root(), 1), 0, "body");
        const auto exp = doc.element(doc.root(), 52);
        doc.text(exp, 0, "exp").real(exp, 111, 10.0f).real(exp, 112, 20.0f).real(exp, 113, 30.0f);
        // These three are written in hundredths: 500 becomes w = 5, 700 the cool finish bonus of 7
        // and 2000 the aura bonus of 20.
        doc.real(exp, 114, 500.0f).real(exp, 117, 700.0f).real(exp, 118, 2000.0f);
        TestSupport::DataPackWriter writer;
        writer.add(PawnScriptWriter::documentName("em0100"), "bin", doc.build());
        _image = writer.build();
        _head.load(_image.data(), static_cast<std::uint32_t>(_image.size()));
        auto script = std::make_unique<CPawnScript>(nullptr);
        script->Load(_head, "em0100");
        return script;
    }

    int frame = 0;
    std::map<std::string, int> arrivals;

private:
    std::vector<std::uint8_t> _image;
    DataPack::Head _head;
};

TEST_F(CharacterDeathTest, CharacterStatesFollowTheirEvents) {
    TPawn* pawn = spawn();
    TBuff* buff = CreateCharacterPart(pawn, CStringHash("body"), CCharacterSetting{});
    ASSERT_NE(buff, nullptr);
    EXPECT_EQ(buff->parent(), pawn);
    EXPECT_EQ(buff->nextSibling(), nullptr);
    ASSERT_NE(pawn->firstChild(), nullptr);
    EXPECT_EQ(pawn->firstChild()->nextSibling(), buff) << "after the character part";

    struct Step {
        const char* event;
        std::uint8_t TPawn::*field;
        std::uint8_t value;
    };
    const Step steps[] = {{"StartAir", &TPawn::grounded, 0},
                          {"StartGround", &TPawn::grounded, 1},
                          {"StartBerserk", &TPawn::berserk, 1},
                          {"StartHigh", &TPawn::berserk, 0},
                          {"DisableAutoDisappear", &TPawn::autoDisappear, 0},
                          {"EnableAutoDisappear", &TPawn::autoDisappear, 1}};
    // The rows come in pairs on one field, and the second row has to undo the first, so a handler
    // that did nothing would fail there.
    for (const Step& step : steps) {
        pawn->Send(CHashWrap(step.event), nullptr);
        EXPECT_EQ(pawn->*step.field, step.value) << step.event;
    }
    std::uint32_t material = 3;
    pawn->Send(CHashWrap("UpdateMaterial"), &material);
    EXPECT_EQ(pawn->materialId, 3u);
    AttackInfo berserk;
    berserk.berserk = 1;
    hit(pawn, berserk);
    EXPECT_EQ(pawn->berserkHit, 1);

    // Without auto-disappear: tagged "Dead", no corpse, no timers; "Revive" clears the tag.
    pawn->Send(CHashWrap("DisableAutoDisappear"), nullptr);
    const std::size_t parts = partCount(pawn);
    pawn->Send(CHashWrap("Dead"), nullptr);
    EXPECT_TRUE(pawn->HasTag(CHashWrap("Dead")));
    EXPECT_FALSE(pawn->HasTag(CHashWrap("Corpse")));
    EXPECT_EQ(partCount(pawn), parts);
    pawn->Send(CHashWrap("Revive"), nullptr);
    EXPECT_FALSE(pawn->HasTag(CHashWrap("Dead")));
}

TEST_F(CharacterDeathTest, ABerserkKillFadesFasterAndTheWorldsPauseHoldsTheTimers) {
    TPawn* pawn = spawn();
    CreateCharacterPart(pawn, CStringHash("body"), CCharacterSetting{});
    watchDeath(pawn);
    // "Corpse" is set by the death sequence, which runs before the "Dead" tag's handler.
    bool corpseBeforeDead = false;
    pawn->Bind(CHashWrap("StartDeadFadeOut"), [&corpseBeforeDead, pawn](void*) {
        corpseBeforeDead = pawn->HasTag(CHashWrap("Corpse"));
        return false;
    });
    AttackInfo berserk;
    berserk.berserk = 1;
    // The berserk hit has to land before "Dead", because the death takes its timing from it: the
    // fade starts at frame 12 here, against about frame 120 at the earliest in an ordinary death.
    hit(pawn, berserk);
    pawn->Send(CHashWrap("Dead"), nullptr);
    EXPECT_TRUE(pawn->HasTag(CHashWrap("Corpse")));
    EXPECT_TRUE(pawn->HasTag(CHashWrap("Dead")));

    auto* world = XelEngine::WorldManager::getInstance();
    world->setPause(true);
    // 300 frames are more than the 180 the whole sequence takes, so timers that ignored the pause
    // would have filled the map. The call goes round run(), so the frame counter is still 0 when
    // the pause ends.
    frames(300);
    world->setPause(false);
    EXPECT_TRUE(arrivals.empty());
    run(200);
    const std::map<std::string, int> expected = {
        {"StartDeadFadeOut", 12}, {"StartDeadEffect", 36}, {"EndDeadEffect", 60}, {"Disappear", 180}};
    // Only four names are watched, so four entries mean that each event came. Without this check,
    // arrivals[name] would quietly add a missing name at frame 0.
    ASSERT_EQ(arrivals.size(), expected.size());
    for (const auto& [name, at] : expected) {
        EXPECT_NEAR(arrivals[name], at, 1) << name;
    }
    EXPECT_TRUE(corpseBeforeDead);
    EXPECT_EQ(childCount(), 0u) << "the pawn disappeared with its parts";
}

TEST_F(CharacterDeathTest, AnOrdinaryDeathDisappearsSixToNineSecondsLaterEveryTime) {
    TPawn* pawn = spawn();
    CreateCharacterPart(pawn, CStringHash("body"), CCharacterSetting{});
    watchDeath(pawn);
    pawn->Send(CHashWrap("Dead"), nullptr);
    // The latest fade starts at about frame 300 and the pawn goes 240 frames after it, so 540
    // frames cover the slowest roll and one more covers rounding.
    run(541);
    ASSERT_EQ(arrivals.size(), 4u);
    const int fade = arrivals["StartDeadFadeOut"];
    // The start of the fade is rolled between 2 and 5 seconds at 60 frames a second, with a frame
    // of slack at each end; adding the fixed 240 frames gives the 6 to 9 seconds.
    EXPECT_GE(fade, 119);
    EXPECT_LE(fade, 301);
    EXPECT_NEAR(arrivals["StartDeadEffect"] - fade, 60, 1);
    EXPECT_NEAR(arrivals["EndDeadEffect"] - fade, 120, 1);
    EXPECT_NEAR(arrivals["Disappear"] - fade, 240, 1) << "the timing is rolled on a fresh copy";
}

TEST_F(CharacterDeathTest, APlacedPawnDropsWhereItStandsAfterTheKillingHit) {
    game.gameMode = 1;
    game.difficulty = 0; // rate 0: only the bonus counts
    TPawn* pawn = spawn();
    pawn->BindDamageHandlers(3);
    AttackInfo generous;
    generous.itemDropScale = 1.5f;
    hit(pawn, generous);
    // The bonus is the scale's excess over 1 in percent: (1.5 - 1) * 100 = 50. The 2.5 sent next
    // gives 150 in the same way.
    EXPECT_FLOAT_EQ(pawn->dropBonus, 50.0f);
    generous.itemDropScale = 2.5f; // a chance of 150 always passes
    hit(pawn, generous);
    pawn->Send(CHashWrap("Dead"), nullptr);
    EXPECT_EQ(childCount(), 1u) << "nothing drops before the hit's result";
    pawn->Send(CHashWrap("HitResult"), nullptr);
    ASSERT_EQ(childCount(), 2u);
    auto* drop = static_cast<TPawn*>(pawn->nextSibling());
    EXPECT_EQ(drop->GetName(), "prop_item03_maga");
    ASSERT_EQ(places.size(), 1u);
    EXPECT_FLOAT_EQ(places[0].z, kWhere.z);
    pawn->Send(CHashWrap("Dead"), nullptr);
    pawn->Send(CHashWrap("HitResult"), nullptr);
    EXPECT_EQ(childCount(), 2u) << "one drop in a life";

    // A failed test arms nothing.
    TPawn* plain = spawn();
    plain->BindDamageHandlers(3);
    plain->Send(CHashWrap("Dead"), nullptr);
    plain->Send(CHashWrap("HitResult"), nullptr);
    // Pawn, first drop and this second pawn make 3. With a rate of 0 and no bonus from a hit the
    // chance is 0, so "HitResult" finds nothing to drop.
    EXPECT_EQ(childCount(), 3u);
}

TEST_F(CharacterDeathTest, ExperienceCollectsBonusesAndDropsOnTheKillingHit) {
    game.gameMode = 3; // the orb is worth z = 30 per unit of multiplier
    const auto script = characterScript();
    TPawn* pawn = BuildPawnFromScript(script.get(), manager->SpawnChildPawn());
    pawn->SetTrans(kWhere); // the character part carries the pawn's place
    watchDeath(pawn);
    // Each broken part adds w = 5 and the aura adds 20 to the base multiplier of 1: 1 + 5 + 5 + 20
    // = 31, the scale expected below.
    for (const char* event : {"BreakNeck", "BreakLArm", "StartAuraFire"}) {
        pawn->Send(CHashWrap(event), nullptr);
    }
    pawn->Send(CHashWrap("Dead"), nullptr);
    EXPECT_TRUE(pawn->HasTag(CHashWrap("Corpse"))) << "the character element bound the death";
    EXPECT_TRUE(scales.empty());
    AttackInfo last;
    pawn->Send(CHashWrap("HitResult"), &last);
    ASSERT_EQ(scales, std::vector<float>{31.0f});
    ASSERT_EQ(places.size(), 1u);
    EXPECT_FLOAT_EQ(places[0].x, kWhere.x);
    TPawn* orb = static_cast<TPawn*>(pawn->nextSibling());
    EXPECT_EQ(orb->GetName(), "orb00_yellow");
    // The count is cleared so that exp() shows the orb's pay alone: 31 * 30 = 930.
    setExp(0);
    orb->Send(CHashWrap("AddItem"), nullptr);
    EXPECT_EQ(exp(), 930);
    pawn->Send(CHashWrap("HitResult"), &last);
    EXPECT_EQ(scales.size(), 1u) << "one drop for one death";
}

TEST_F(CharacterDeathTest, DropOrbAndDeathDropIndependentlyAndACoolFinishPaysRed) {
    game.gameMode = 1;
    game.difficulty = 0;
    CExpSetting setting;
    // The seventh value, 2.0, is the cool finish bonus; it is added to the hit's orb scale, so the
    // second drop is 1.5 + 2 = 3.5.
    setting.values = {10.0f, 20.0f, 30.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f};
    TPawn* pawn = spawn();
    CreateExpPart(pawn, CStringHash("exp"), setting, manager);
    AttackInfo info;
    info.yellowOrbScoreScale = 1.5f;
    hit(pawn, info);
    pawn->Send(CHashWrap("DropOrb"), nullptr);
    pawn->Send(CHashWrap("DropOrb"), nullptr);
    EXPECT_EQ(scales, std::vector<float>{1.5f}) << "once";
    pawn->Send(CHashWrap("StartCoolFinishDamage"), nullptr);
    pawn->Send(CHashWrap("Dead"), nullptr);
    pawn->Send(CHashWrap("HitResult"), nullptr);
    EXPECT_EQ(scales, (std::vector<float>{1.5f, 3.5f}));
    TPawn* last = nullptr;
    for (Xellib::Task* t = manager->firstChild(); t != nullptr; t = t->nextSibling()) {
        last = static_cast<TPawn*>(t);
    }
    EXPECT_EQ(last->GetName(), "orb01_red");

    // Without an owner there is nobody to drop for.
    TPawn lone(nullptr);
    CreateExpPart(&lone, CStringHash("exp"), setting, nullptr);
    lone.Send(CHashWrap("DropOrb"), nullptr);
    EXPECT_EQ(scales.size(), 2u);
    lone.destroyChildren();
}

} // namespace
