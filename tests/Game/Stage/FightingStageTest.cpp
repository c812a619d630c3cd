#include "Game/Boot/InstallGameServices.h"
#include "Game/Character/Character.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Character/OrderMoveRecord.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Health.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Player/PlayerController.h"
#include "Game/Stage/StageServices.h"
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/AIDataWriter.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Game/Stage/FightingStageFixture.h"
#include "tests/support/ErrorLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using StageTest::actionOf;
using StageTest::distance;
using StageTest::FightingStage;
using StageTest::findPart;
using StageTest::kRLeft;
using StageTest::planar;

// The zombie's AI takes the heroine as its target and walks up to her over the field's floor; her
// combo, pressed on the logical pad, plays in her action manager and its one hit takes the zombie's
// health.
TEST_F(FightingStage, ThePlacedZombieWalksToTheHeroineAndHerComboHitsIt) {
    ASSERT_NE(fight(), nullptr);
    game().SetVar("Trigger", 6); // the story's checkpoint: play goes on
    TPawn* heroine = game().playerPawn;
    ASSERT_NE(heroine, nullptr);
    TPawn* zombie = placeZombie();
    ASSERT_NE(zombie, nullptr);
    EXPECT_STREQ(zombie->GetName().c_str(), "zk00_zmbman");

    float stick = 0.0f;
    zombie->Bind("OrderMove", [&stick](void* data) {
        stick = std::max(stick, static_cast<const OrderMoveRecord*>(data)->length);
        return false;
    });
    const float start = distance(heroine, zombie);
    EXPECT_TRUE(engineUntil([&] { return distance(heroine, zombie) < 2.0f; }))
        << "from " << start << " to " << distance(heroine, zombie);
    EXPECT_GT(stick, 0.5f) << "the AI's stick drives the zombie";
    for (TPawn* fighter : {heroine, zombie}) {
        EXPECT_NEAR(fighter->GetTrans().y, 0.0f, 0.05f)
            << fighter->GetName().c_str() << " stands on the floor";
    }

    THealth* health = findPart<THealth>(zombie);
    ASSERT_NE(health, nullptr);
    const float full = health->GetGauge().Get();
    int hits = 0;
    zombie->Bind("HitDamage", [&hits](void*) {
        ++hits;
        return false;
    });
    engineFrame(kRLeft);
    EXPECT_TRUE(engineUntil([&] { return actionOf(heroine) == "Slash"; }, 2));
    EXPECT_TRUE(engineUntil([&] { return hits > 0; }, 20)) << "the swing reaches the zombie";
    for (int i = 0; i < 20; ++i) {
        engineFrame();
    }
    EXPECT_EQ(hits, 1);
    EXPECT_FLOAT_EQ(health->GetGauge().Get(), full - TestSupport::kSlashDamage);
}

TEST_F(FightingStage, TheZombieStopsAtTheClear) {
    tree.clearSceneFlow = 1; // the success plays the clear sequence
    ASSERT_NE(fight(), nullptr);
    TPawn* zombie = placeZombie();
    ASSERT_NE(zombie, nullptr);
    int running = 0;
    zombie->Bind("SetMoveRotateEnable", [&running](void*) {
        ++running;
        return false;
    });
    EXPECT_TRUE(engineUntil([&] { return running > 5; }));
    EXPECT_TRUE(GetAISwitch());

    game().SetVar("Trigger", 1); // the flow's mission success
    EXPECT_TRUE(engineUntil([&] { return !GetAISwitch(); }, 200)) << "the clear stops the AI";
    const int before = running;
    for (int i = 0; i < 30; ++i) {
        engineFrame();
    }
    EXPECT_EQ(running, before) << "no AI step after the clear";
}

TEST_F(FightingStage, AnEventPointOfThePlacementIsWhereTheZombieWalks) {
    // Points 1 to 5 of the start point's area; the zombie's one behaviour walks to point 5.
    const Xellib::Vector4 five{-6.0f, 0.0f, 12.0f, 1.0f};
    for (int i = 1; i <= 5; ++i) {
        const float x = i == 5 ? five.x : 20.0f;
        tree.placements.push_back(
            TestSupport::PlacementEntryWriter().list(3).kind(0).eventType(1).position(x, 0.0f, five.z));
    }
    TestSupport::AIDataWriter ai;
    TestSupport::AIDataWriter::Behaviour go;
    go.key = 100;
    go.id = 1;
    go.action = 8;
    go.parameters = {5, 100, 0, 0, 0};
    ai.behaviours = {go};
    tree.zombieAI = ai.pack();
    ASSERT_NE(fight(), nullptr);
    TPawn* zombie = placeZombie();
    ASSERT_NE(zombie, nullptr);
    EXPECT_TRUE(engineUntil([&] { return planar(zombie->GetTrans(), five) < 0.5f; }))
        << "at " << zombie->GetTrans().x << ", " << zombie->GetTrans().z;
}

TEST_F(FightingStage, TwoHeroinesWithUnlistedAIDataAreBothBuilt) {
    beforeStage = [this] { game().SetPlayerCharacter(game().player2, 1); };
    ASSERT_NE(fight(), nullptr);
    for (const char* name : {"pl00_eko", "pl01_venn"}) {
        SCOPED_TRACE(name);
        TPawn* heroine = action()->GetPlayerController()->FindPlayerByName(name);
        ASSERT_NE(heroine, nullptr);
        EXPECT_STREQ(heroine->GetName().c_str(), name);
        EXPECT_NE(findPart<TCharacter>(heroine), nullptr);
        EXPECT_NE(findPart<THealth>(heroine), nullptr);
    }
}

TEST_F(FightingStage, ARefusedEnemyDocumentBuildsNoPawn) {
    // A group part, then a stun part whose name lies past the end: the document is refused there.
    TestSupport::PawnScriptWriter doc;
    doc.text(doc.element(doc.root(), 21), 0, "Groupe");
    const auto stun = doc.element(doc.root(), 19);
    doc.text(stun, 0, "Stun");
    tree.zombieScript = doc.build();
    const std::uint32_t pastTheEnd = 0x00100000u;
    std::memcpy(tree.zombieScript.data() + doc.offsetOf(stun) + 16, &pastTheEnd, 4);
    ASSERT_NE(fight(), nullptr);
    CEnemyManager* enemies = CEnemyManager::GetCurrent();
    ASSERT_NE(enemies, nullptr);
    EXPECT_EQ(enemies->FindPawnScript(TestSupport::StageDataTree::kZombieKind), nullptr);
    enemies->AppearChara(0);
    for (int i = 0; i < 10; ++i) {
        engineFrame();
    }
    EXPECT_TRUE(enemies->LivePawns(-1).empty());
}

// The heroine's group element is reported once and builds nothing; she is built and the practice runs.
TEST_F(FightingStage, APracticeWithoutThePlayerGroupRuns) {
    tree.groups = {{"Enemy", 0x2}};
    TestSupport::captureErrorLines();
    TGameScene* scene = play(4);
    const std::string printed = TestSupport::capturedErrorLines();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(game().playerPawn, nullptr);
    EXPECT_NE(findPart<TCharacter>(game().playerPawn), nullptr);
    char report[64];
    std::snprintf(report, sizeof report, "event %08x with %08x refused", Xellib::hashName("NewGroupe"),
                  Xellib::hashName("Player"));
    const std::size_t first = printed.find(report);
    EXPECT_NE(first, std::string::npos) << printed;
    EXPECT_EQ(printed.find(report, first + 1), std::string::npos) << "reported once";
    EXPECT_TRUE(runUntil([&] { return action()->PracticeSpawned() > 0; }, 2000));
}

} // namespace
