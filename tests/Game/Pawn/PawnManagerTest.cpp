/*
 * Drives a pawn manager through drop rates, child pawns, orb drops, drop tests and pickups. The
 * pickup tests set mode, difficulty or counters on the shared game, spawn through the manager and
 * send events by hashed name to the spawned pawn. The effect is read back from experience, item
 * counts, sounds or the number of children. Where a test needs other rates, it changes the
 * settings first and then builds a new manager.
 */
#include "Game/Pawn/PawnManager.h"

#include "Common/StartSettingsReader.h"
#include "Game/Character/EventComponent.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/EquipSlots.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnScript.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/Game/Pawn/PawnStage.h"
#include "tests/support/ThrownText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::thrownText;

// A body collision of a character: its event object hangs below the character pawn's hub.
class TouchingBody : public CEventComponent<XelEngine::Component::ComponentBase> {
public:
    explicit TouchingBody(IEvent* owner) : CEventComponent(owner, CStringHash("Body")) {}
    void registerClassNames() override {
        ComponentBase::registerClassNames();
        registerClassName("CCharacterCollisionComponent");
    }
};

class PawnManagerTest : public TestSupport::PawnStage {};

TEST_F(PawnManagerTest, DropRatesComeFromTheStartSettings) {
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(manager->GetDropRate(i), 10.0f * static_cast<float>(i));
    }
    CStartSettingsReader missingKey;
    missingKey.ObtainGroup(CHashWrap("DropRate")).secondNumbers[CHashWrap("Easy")] = 0;
    CStartSettingsReader missingEntry;
    missingEntry.ObtainGroup(CHashWrap("Root"));
    // The readers fail one level apart: group present but four keys absent, group absent, no
    // reader at all. Null comes last, so the global is not left pointing at a local reader. Its
    // cast gives the braced list a single element type.
    for (CStartSettingsReader* reader :
         {&missingKey, &missingEntry, static_cast<CStartSettingsReader*>(nullptr)}) {
        // Without its rates the stage still runs; nothing drops.
        CStartSettingsReader::SetGlobal(reader);
        TPawnManager withoutRates(&game);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(withoutRates.GetDropRate(i), 0.0f);
        }
    }
}

TEST_F(PawnManagerTest, ChildPawnsAreOwnedTaggedAndVisited) {
    TPawn* pawn = manager->SpawnChildPawn();
    EXPECT_EQ(pawn->parent(), manager);
    EXPECT_EQ(pawn->GetOwner(), manager);
    EXPECT_EQ(pawn->GetSystemEvent(), game.eventObject);
    EXPECT_TRUE(pawn->HasTag(CHashWrap("Action")));
    CAnyOfTagPawn any(CHashWrap("Action"));
    // The visitor travels as the event's argument and keeps the tally itself, so this tests the
    // way through the manager to its children.
    manager->Send(CHashWrap("RunSelecter"), &any);
    EXPECT_EQ(any.found, 1);

    // A refused kind spawns nothing.
    const std::size_t before = childCount();
    // The exception must come before a child is attached, or a refused pawn would stay under the
    // manager.
    EXPECT_EQ(thrownText([this] { manager->SpawnDropPawn(10, 1); }), "invalid array<T, N> subscript");
    EXPECT_EQ(thrownText([this] { manager->SpawnDropPawn(-1, 1); }), "invalid array<T, N> subscript");
    EXPECT_EQ(childCount(), before);
}

TEST_F(PawnManagerTest, OrbKindAndWorthFollowModeAndDifficulty) {
    const Xellib::Vector4 values{10.0f, 20.0f, 30.0f, 40.0f};
    struct Case {
        std::int32_t mode;
        std::int32_t difficulty;
        bool red;
        const char* script; // null: no orb
        std::int32_t worth;
    };
    // The worth includes the scale of 2. In mode 1, difficulty 0 takes the first value, 10 * 2 =
    // 20, and difficulty 3 the third, 30 * 2 = 60. In mode 2, difficulty 1 already takes the
    // second, 20 * 2 = 40.
    const Case cases[] = {
        {1, 0, false, "orb00_yellow", 20}, {1, 1, false, "orb00_yellow", 20},
        {1, 2, false, "orb00_yellow", 40}, {1, 3, false, "orb00_yellow", 60},
        {1, 4, false, "orb01_red", 40},    {5, 2, true, "orb01_red", 40},
        {2, 0, false, "orb00_yellow", 0},  {2, 1, false, "orb00_yellow", 40},
        {2, 2, false, "orb00_yellow", 60}, {2, 3, false, "orb00_yellow", 0},
        {3, 1, false, "orb00_yellow", 60}, {4, 2, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.difficulty));
        game.gameMode = c.mode;
        game.difficulty = c.difficulty;
        // Experience and recorded scales carry over between cases, so both are reset to show this
        // orb alone.
        setExp(0);
        scales.clear();
        TPawn* orb = manager->DropOrb(values, 2.0f, c.red);
        if (c.script == nullptr) {
            EXPECT_EQ(orb, nullptr);
            continue;
        }
        ASSERT_NE(orb, nullptr);
        EXPECT_EQ(orb->GetName(), c.script);
        EXPECT_EQ(scales, std::vector<float>{2.0f});
        EXPECT_TRUE(manager->GetOrbCollector().Contains(orb));
        orb->Send(CHashWrap("CollectItem"), nullptr);
        EXPECT_EQ(exp(), c.worth);
    }
}

TEST_F(PawnManagerTest, DropTestAddsTheBonusToTheDifficultysRate) {
    struct Case {
        std::int32_t mode;
        std::int32_t difficulty;
        float bonus;
        bool drops;
    };
    // Rates 0, 10, 20, 30, 40 by difficulty; a chance above 100 always passes, 0 or below never.
    const Case cases[] = {{1, 0, 0.0f, false}, {1, 0, -5.0f, false},  {1, 1, 91.0f, true},
                          {2, 4, 61.0f, true}, {3, 4, 500.0f, false}, {4, 4, 500.0f, false}};
    // Sums just above 100 take the random draw out of play: 10 + 91 = 101 and 40 + 61 = 101. Modes
    // 3 and 4 refuse even 40 + 500.
    for (const Case& c : cases) {
        game.gameMode = c.mode;
        game.difficulty = c.difficulty;
        EXPECT_EQ(manager->TestDrop(c.bonus), c.drops) << c.mode << "/" << c.difficulty << " " << c.bonus;
    }
    // A rate of -50 eats a bonus of 50 whatever the draw.
    setRates({-50.0f, -50.0f, -50.0f, -50.0f, -50.0f});
    TPawnManager stingy(&game);
    // The loop above ended in mode 4, where nothing drops; mode 1 makes the refusal depend on the
    // rate. The rates are all equal, so the leftover difficulty does not matter.
    game.gameMode = 1;
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(stingy.TestDrop(50.0f));
    }
    // Five rates have indices 0 to 4, so 5 is the first one out of range.
    game.difficulty = 5;
    EXPECT_EQ(thrownText([this] { manager->TestDrop(0.0f); }), "invalid array<T, N> subscript");
}

TEST_F(PawnManagerTest, OrbPickupAddsToResultExpUpToTheCap) {
    game.gameMode = 1;
    game.difficulty = 1;
    // Worth nothing: still spawned and picked up, adding nothing.
    setExp(5);
    TPawn* empty = manager->DropOrb(Xellib::Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, true);
    ASSERT_NE(empty, nullptr);
    empty->Send(CHashWrap("AddItem"), nullptr);
    EXPECT_EQ(exp(), 5);
    EXPECT_EQ(audio.playingOn(8), "item_red_orb_get");

    setExp(9999989);
    const std::size_t before = audio.startsOn(8);
    // Only 10 is left below the cap: 9999989 + 20 = 10000009, held at 9999999. The sound still
    // starts once.
    TPawn* orb = manager->DropOrb(Xellib::Vector4{20.0f, 0.0f, 0.0f, 0.0f}, 1.0f, false);
    orb->Send(CHashWrap("AddItem"), nullptr);
    EXPECT_EQ(exp(), 9999999);
    EXPECT_EQ(audio.startsOn(8), before + 1);
}

TEST_F(PawnManagerTest, TouchedItemPlaysItsSoundAndACollectAllIsSilent) {
    game.SetItemNum(2, 1);
    TPawn character(nullptr);
    std::vector<std::string> heard;
    for (const char* name : {"Pickup", "TryRecovery"}) {
        // heard is captured by reference so that both handlers append to one list, which then
        // shows their call order.
        character.Bind(CHashWrap(name), [&heard, name](void*) {
            heard.emplace_back(name);
            return false;
        });
    }
    auto* body = XelEngine::createComponent<TouchingBody>(false, &character);
    TPawn* item = manager->SpawnDropPawn(2, 3);
    PickupContact contact{body};
    // The contact names the body, and the body its owner, which links the item to the handlers
    // bound on character. The count goes 1 + 3 = 4.
    item->Send(CHashWrap("AddItem"), &contact);
    EXPECT_EQ(game.GetItemNum(2), 4);
    EXPECT_EQ(heard, (std::vector<std::string>{"Pickup", "TryRecovery"}));
    EXPECT_EQ(audio.playingOn(8), "item_get");
    item->Send(CHashWrap("CollectItem"), nullptr); // the pawn is going: its other pickup still counts once
    EXPECT_EQ(game.GetItemNum(2), 7);
    frames(3);
    EXPECT_EQ(childCount(), 0u);

    // Dropped orbs collected all at once: each counts, nothing plays, the set is emptied.
    game.gameMode = 1;
    game.difficulty = 0;
    setExp(0);
    const std::size_t before = audio.startsOn(8);
    // At scale 1 and difficulty 0 the first value counts as it is: 3 + 4 = 7.
    manager->DropOrb(Xellib::Vector4{3.0f, 0.0f, 0.0f, 0.0f}, 1.0f, false);
    manager->DropOrb(Xellib::Vector4{4.0f, 0.0f, 0.0f, 0.0f}, 1.0f, false);
    manager->CollectOrbs();
    EXPECT_EQ(exp(), 7);
    EXPECT_EQ(audio.startsOn(8), before);
    EXPECT_EQ(manager->GetOrbCollector().Size(), 0u);
    // Deleted by hand while character, its owner, still exists; the locals go only after this
    // line.
    delete body;
}

TEST_F(PawnManagerTest, ARainbowItemHasNoPickupAndAVanishedOrbIsForgotten) {
    game.SetItemNum(6, 0);
    TPawn* rainbow = manager->SpawnDropPawn(7, 1);
    EXPECT_EQ(rainbow->GetName(), "prop_item07_rainbow");
    rainbow->Send(CHashWrap("AddItem"), nullptr);
    // A pawn that was picked up may stay a child until frames have run, so counting at once would
    // prove nothing.
    frames(3);
    EXPECT_EQ(childCount(), 1u) << "nothing picked it up";

    game.gameMode = 1;
    TPawn* orb = manager->DropOrb(Xellib::Vector4{1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, false);
    orb->Send(CHashWrap("AddItem"), nullptr);
    EXPECT_FALSE(manager->GetOrbCollector().Contains(orb));
    frames(3);
    // A pawn spawned later, maybe at the same address, is not a dropped orb.
    setExp(0);
    // Unlike DropOrb, SpawnDropPawn does not enter the orb in the collector. CollectOrbs therefore
    // passes it over, while a direct AddItem still pays its 9.
    TPawn* later = manager->SpawnDropPawn(TPawnManager::kYellowOrb, 9);
    manager->CollectOrbs();
    EXPECT_EQ(exp(), 0);
    later->Send(CHashWrap("AddItem"), nullptr);
    EXPECT_EQ(exp(), 9);
}

} // namespace
