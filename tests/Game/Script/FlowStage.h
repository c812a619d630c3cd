#pragma once

#include "Game/Context/GameCom.h"
#include "Game/Context/ScriptVariable.h"
#include "Game/Placement/Placement.h"
#include "Game/Script/FlowIndex.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/FlowIndexWriter.h"
#include "SampleGame/Writers/PlacementWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/Resource/FileManager.h"
#include "Xellib/Source/Resource/FileRequest.h"
#include "tests/Game/Script/FlowTestVariables.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace FlowTest {

// A game folder with "flow_index", "flow_data" and a stage pack of placement blocks, the file list
// naming them, a loaded catalogue and a game context whose store declares the flow's variables.
struct FlowStage {
    TestSupport::TempDir dir{true};
    CFileManager fileList;
    CFileCatalog catalog;
    std::unique_ptr<CGameCom> context = std::make_unique<CGameCom>();
    CGameCom& game = *context;
    ScriptVariable& store = game.GetVariables();
    Variables variables;
    CFlowIndex index;
    PlacementLists lists;

    FlowStage() {
        variables.declare(store, {"FlowStep", "MissionSuccess", "EnableCountFlowCommandFrame",
                                  "FlowCommandFrame", "TutorialEvent", "ReturnValue", "ComboNum",
                                  "BestComboNum", "BeatNum", "PlayingDemo", "OpenTutorial03", "Counter",
                                  "GlobalRuns", "EntryRuns", "StepRuns", "Trigger"});
        catalog.Initialize(0x200000);
    }
    ~FlowStage() { CFileManager::SetGlobal(nullptr); }

    // Writes the three packs and the file list; the stage file is listed as `stageFile`.
    void write(const TestSupport::FlowIndexWriter& flowIndex, TestSupport::FlowDataWriter& flowData,
               const std::vector<std::vector<std::uint8_t>>& placementBlocks,
               const std::string& stageFile = "stage01") {
        TestSupport::writeBytes("GameData/Flow/flow_index.cat", flowIndex.build());
        TestSupport::writeBytes("GameData/Flow/flow_data.cat", flowData.build());
        TestSupport::writeBytes("GameData/Stage/" + stageFile + ".cat",
                                TestSupport::placementPack(placementBlocks));

        TestSupport::BinaryXmlWriter list;
        listed(list, "flow_index", "Flow/flow_index.cat");
        listed(list, "flow_data", "Flow/flow_data.cat");
        listed(list, stageFile.c_str(), ("Stage/" + stageFile + ".cat").c_str());
        const auto image = list.build();
        fileList.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
        CFileManager::SetGlobal(&fileList);
    }

    // Loads "flow_index" and builds the global index from it.
    bool loadIndex() {
        CFileRequest(CHashWrap("flow_index"), &catalog).Issue();
        return TestSupport::pollUntilLoaded(catalog) && LoadFlowIndex(&index, catalog);
    }

    static void listed(TestSupport::BinaryXmlWriter& doc, const char* name, const char* path) {
        const auto node = doc.element(doc.root(), 0);
        doc.hashOf(node, 0, name).string(node, 1, path).hashOf(node, 2, "cat").value(node, 3, 1);
    }
};

} // namespace FlowTest
