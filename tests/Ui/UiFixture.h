#pragma once

#include "Runtime/Private/System/SyncVariable.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/QmoWriter.h"
#include "SampleGame/Writers/UiScriptWriters.h"
#include "Ui/UiResources.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/Runtime/Private/Obj/Component/Model/ModelFixture.h"
#include "tests/support/TempDir.h"

#include <map>
#include <string>
#include <vector>

namespace UiTest {

// A screen's data in the UI's own packs: the resource packs of the four UI types and the screen's model
// and motion packs, loaded into a catalogue published as the UI's resource catalogue, with an engine,
// the stand-in device and the UI root.
class UiFixture : public ModelTest::ModelFixture {
protected:
    static constexpr const char* kModels = "ui_test_model";
    static constexpr const char* kMotions = "ui_test_motion";

    void SetUp() override {
        ModelFixture::SetUp();
        Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError |
                                                    Xellib::DebugLog::kChannelDebug);
        CreateUiRoot(manager.get());
    }
    void TearDown() override {
        SetUiResourceCatalog(nullptr);
        ReleaseUiRoot();
        ModelFixture::TearDown();
    }

    // An element model: joints "root", "j1", ... ("joints" in all), one drawn node per joint.
    void addModel(const std::string& element, int joints = 2, const std::vector<std::string>& names = {}) {
        std::vector<std::string> list = names;
        for (int i = static_cast<int>(list.size()); i < joints; ++i) {
            list.push_back(i == 0 ? "root" : "j" + std::to_string(i));
        }
        packs[kModels].add(element, "qmd2", ModelTest::modelImage(list, joints));
    }
    // A motion of one node with a few translation keys.
    void addMotion(const std::string& element, const std::string& joint = "root") {
        TestSupport::QmoWriter motion;
        motion.frames(30)
            .node(joint)
            .key(TestSupport::QmoWriter::kTx, 0, 0.0f)
            .key(TestSupport::QmoWriter::kTx, 29, 1.0f);
        packs[kMotions].add(element, "qmo2", motion.build());
    }
    void addResource(const char* type, const std::string& name, std::vector<std::uint8_t> bytes) {
        packs[type].add(name, "bin", std::move(bytes));
    }
    // The screen's scene script, with the model and motion packs named.
    void addScreen(const std::string& screen, TestSupport::UiSceneScriptWriter scene) {
        if (scene.packs[0].empty()) {
            scene.packs[0] = kModels;
        }
        if (scene.packs[1].empty()) {
            scene.packs[1] = kMotions;
        }
        addResource("ui_scene_script", screen, scene.build());
    }
    // Writes and loads every pack and publishes the catalogue.
    void load() {
        for (const char* type : {"ui_scene_script", "ui_script", "ui_behavior_script", "menu_script"}) {
            packs[type].add("unused", "bin", std::vector<std::uint8_t>(4, 0));
        }
        packs[kModels].add("unused", "bin", std::vector<std::uint8_t>(4, 0));
        packs[kMotions].add("unused", "bin", std::vector<std::uint8_t>(4, 0));
        catalog.Initialize(1u << 22);
        for (auto& [name, pack] : packs) {
            TestSupport::writeBytes("GameData/" + name + ".cat", pack.build());
            catalog.Request(CHashWrap(name.c_str()), CHashWrap("cat"), (name + ".cat").c_str(), true);
        }
        ASSERT_TRUE(TestSupport::pollUntilLoaded(catalog));
        SetUiResourceCatalog(&catalog);
    }
    // One frame of the engine: update with the step, then the sync phase and the copy of the records.
    void frame(float step = 1.0f) {
        manager->update(step);
        manager->sync();
        XelEngine::SyncVariableManager::getInstance()->sync();
    }

    TestSupport::TempDir folder{true};
    std::map<std::string, TestSupport::DataPackWriter> packs;
    CFileCatalog catalog;
};

} // namespace UiTest
