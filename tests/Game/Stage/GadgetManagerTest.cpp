#include "Game/Stage/GadgetManager.h"

#include "Game/Character/ActionOrder.h"
#include "Game/Context/GameCom.h"
#include "Game/Movie/PlayMovie.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Pawn/PawnScript.h"
#include "Game/Stage/StageServices.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/NameListWriter.h"
#include "SampleGame/Writers/PlacementWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/Resource/XmlReader.h"
#include "tests/Game/Placement/PlacementStage.h"
#include "tests/Game/Script/FlowMachine.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TestSupport::PlacementEntryWriter;

enum ObjectCommand : int {
    kEnableObject = 13,
    kDisableObject = 14,
    kStartObjectAnim = 15,
};

PlacementEntryWriter gadget(std::int32_t kind, std::int16_t damageKind = -1) {
    PlacementEntryWriter entry;
    entry.list(1).kind(kind).i16(0x32, damageKind).position(static_cast<float>(kind), 0.0f, 3.0f);
    return entry;
}

// The log of what the gadget commands send to a pawn: the events by name, each order as
// "Order:<slot 0>/<slot 1>" with "+selecter" when it goes through the selecter.
struct GadgetLog {
    explicit GadgetLog(TPawn* watched) : pawn(watched) {
        for (const char* name : {"OnGadget", "OffGadget", "StartGadget"}) {
            const std::string text(name);
            pawn->Bind(CHashWrap(name), [this, text](void*) {
                log.push_back(text);
                return false;
            });
        }
        pawn->Bind(CHashWrap("OrderImmediateAction"), [this](void* data) {
            const auto* order = static_cast<const ActionOrder*>(data);
            log.push_back(std::string("Order:") + order->slots[0].action.GetString() + "/" +
                          order->slots[1].action.GetString() +
                          (order->resolveThroughSelecter ? "+selecter" : ""));
            return false;
        });
    }
    TPawn* pawn;
    std::vector<std::string> log;
};

// A stage whose "Gadget" name list holds "obj_door" (kind 0), "obj_lift" (kind 1) and "obj_missing"
// (kind 2, no document), with the pawn documents of the first two, a game context and a pawn manager.
class GadgetManagerTest : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        TestSupport::BinaryXmlWriter pawnDocument;
        pawnDocument.element(pawnDocument.root(), 0);
        TestSupport::DataPackWriter documents;
        documents.addDocument("obj_door", "Pawn", pawnDocument.build());
        documents.addDocument("obj_lift", "Pawn", pawnDocument.build());
        TestSupport::writeBytes("GameData/XmlScript.cat", documents.build());
        catalog.Initialize(0x200000);
        CFileCatalog::Entry* xml = catalog.Request("XmlScript", "cat", "XmlScript.cat", true);
        ASSERT_TRUE(TestSupport::pollUntilLoaded(catalog));
        CXmlReader::SetSystemDocumentPack(xml);
        const auto names =
            TestSupport::nameListDocument({{"Gadget", {"obj_door", "obj_lift", "obj_missing"}}});
        game->nameLists.Walk(names.data(), static_cast<std::uint32_t>(names.size()));
        pawnManager = TPawnManager::Create(root, game.get());
    }
    void TearDown() override {
        root->deleteSubtree();
        CXmlReader::SetSystemDocumentPack(nullptr);
        EngineFixture::TearDown();
    }

    // Gadget manager over one area of list 1 holding the entries, with kinds 0 and 1 loaded.
    std::unique_ptr<CGadgetManager> managerFor(const std::vector<PlacementEntryWriter>& entries) {
        placement = std::make_unique<PlacementTest::PlacementStage>(
            std::vector<std::vector<std::uint8_t>>{TestSupport::placementBlock(entries)});
        auto manager = std::make_unique<CGadgetManager>(&placement->lists, game.get(), &catalog);
        manager->LoadGadgetScript(0);
        manager->LoadGadgetScript(1);
        return manager;
    }

    TestSupport::TempDir dir{true};
    CFileCatalog catalog;
    std::unique_ptr<CGameCom> game = std::make_unique<CGameCom>();
    std::unique_ptr<PlacementTest::PlacementStage> placement;
    CTask* root = new CTask();
    TPawnManager* pawnManager = nullptr;
};

} // namespace

TEST_F(GadgetManagerTest, ScriptsLoadByTheGadgetListAndRefusedKindsFileNothing) {
    auto manager = managerFor({});
    CPawnScript* door = manager->FindGadgetScript(0);
    ASSERT_NE(door, nullptr);
    EXPECT_STREQ(door->GetName().GetString(), "obj_door");
    EXPECT_EQ(door->GetCacheResource(), &catalog);
    manager->LoadGadgetScript(0);
    EXPECT_NE(manager->FindGadgetScript(0), nullptr) << "a kind loaded again takes the new script";

    testing::internal::CaptureStdout();
    manager->LoadGadgetScript(2);
    manager->LoadGadgetScript(7);
    manager->LoadGadgetScript(-1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(manager->FindGadgetScript(2), nullptr) << "its document is missing";
    EXPECT_EQ(manager->FindGadgetScript(7), nullptr) << "beyond the name list";
    EXPECT_EQ(manager->FindGadgetScript(-1), nullptr);
}

TEST_F(GadgetManagerTest, GadgetsArePlacedInOrderAndAKindWithoutScriptKeepsItsIndex) {
    auto manager = managerFor({gadget(1), gadget(7), gadget(0, 2)});
    manager->SpawnGadgets(pawnManager);
    ASSERT_EQ(manager->ObjectCount(), 3u);
    EXPECT_EQ(manager->LiveCount(), 2u);
    ASSERT_NE(manager->GetObject(0), nullptr);
    EXPECT_EQ(manager->GetObject(1), nullptr) << "kind 7 has no script";
    ASSERT_NE(manager->GetObject(2), nullptr);
    EXPECT_STREQ(manager->GetObject(0)->GetName().c_str(), "obj_lift");
    EXPECT_STREQ(manager->GetObject(2)->GetName().c_str(), "obj_door");
    EXPECT_EQ(manager->GetObject(0)->GetOwner(), pawnManager);
    EXPECT_EQ(manager->GetObject(3), nullptr);
    EXPECT_EQ(manager->GetObject(-1), nullptr);
}

TEST_F(GadgetManagerTest, AnAreaWithoutGadgetsStillLeavesTheTestamentTask) {
    auto manager = managerFor({gadget(0)});
    game->currentArea = 1;
    manager->SpawnGadgets(pawnManager);
    EXPECT_EQ(manager->ObjectCount(), 0u);
    ASSERT_NE(pawnManager->firstChild(), nullptr);
    EXPECT_NE(dynamic_cast<TTestamentTask*>(pawnManager->firstChild()), nullptr);
    EXPECT_EQ(pawnManager->firstChild()->nextSibling(), nullptr) << "no pawn";
}

// The flow's object commands, through the published gadget manager.
TEST_F(GadgetManagerTest, ObjectCommandsSwitchAndAnimateTheGadgetOfAnIndex) {
    auto manager = managerFor({gadget(0), gadget(1)});
    manager->SpawnGadgets(pawnManager);
    GadgetLog first(manager->GetObject(0));
    GadgetLog second(manager->GetObject(1));
    FlowTest::FlowMachine flow;
    flow.ask(kEnableObject, {1});
    EXPECT_TRUE(second.log.empty()) << "no stage published";

    PublishStageServices({.gadgets = manager.get()});
    flow.ask(kEnableObject, {1});
    flow.ask(kDisableObject, {0});
    flow.ask(kStartObjectAnim, {1});
    EXPECT_EQ(first.log, (std::vector<std::string>{"OffGadget", "Order:Off/"}));
    EXPECT_EQ(second.log,
              (std::vector<std::string>{"OnGadget", "Order:On/", "StartGadget", "Order:Start/Off"}));

    for (const std::int32_t index : {-1, 2, 99}) {
        flow.ask(kEnableObject, {index});
        flow.ask(kStartObjectAnim, {index});
    }
    EXPECT_EQ(first.log.size() + second.log.size(), 6u) << "indices outside the gadgets do nothing";
    ClearStageServices();
}

TEST_F(GadgetManagerTest, AGoneGadgetLeavesAnEmptySlotThatCommandsSkip) {
    auto manager = managerFor({gadget(0), gadget(1), gadget(0)});
    manager->SpawnGadgets(pawnManager);
    TPawn* gone = manager->GetObject(1);
    GadgetLog log(gone);
    gone->Send("Disappear", nullptr);
    EXPECT_EQ(manager->ObjectCount(), 3u);
    EXPECT_EQ(manager->GetObject(1), nullptr);
    EXPECT_EQ(manager->LiveCount(), 2u);
    manager->SetObjectEnable(1, true);
    manager->StartObjectAnim(1);
    EXPECT_TRUE(log.log.empty());

    std::vector<std::string> disappeared;
    for (const std::int32_t index : {0, 2}) {
        manager->GetObject(index)->Bind(CHashWrap("Disappear"), [&disappeared, index](void*) {
            disappeared.push_back("gadget " + std::to_string(index));
            return false;
        });
    }
    manager->DisappearAll();
    EXPECT_EQ(disappeared.size(), 2u) << "every gadget still there, and only those";
    EXPECT_EQ(manager->ObjectCount(), 0u);
    EXPECT_EQ(manager->LiveCount(), 0u);
    manager->StartObjectAnim(0);
}

TEST_F(GadgetManagerTest, ThePawnManagersEndForgetsTheGadgetsAndOutlivesTheManager) {
    auto manager = managerFor({gadget(0), gadget(1)});
    manager->SpawnGadgets(pawnManager);
    ASSERT_EQ(manager->ObjectCount(), 2u);
    pawnManager->killTree();
    root->reapTree();
    EXPECT_EQ(manager->ObjectCount(), 0u);
    EXPECT_EQ(manager->LiveCount(), 0u);

    // A manager that goes first leaves its gadgets' handlers and the task with nothing to reach.
    pawnManager = TPawnManager::Create(root, game.get());
    manager->SpawnGadgets(pawnManager);
    TPawn* door = manager->GetObject(0);
    manager.reset();
    door->Send("Disappear", nullptr);
}
