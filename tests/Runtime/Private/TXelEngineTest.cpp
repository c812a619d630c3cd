#include "Runtime/Private/TXelEngine.h"

#include "Platform/Sound/Testing.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Runtime/Private/Audio/AppAudioSetup.h"
#include "Runtime/Private/BrightnessTint.h"
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/Demo/DemoDataBase.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/CollisionOverlap.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAlert.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Runtime/Private/TShaderConstant.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/Writers/DemoPackageWriter.h"
#include "SampleGame/Writers/PackageWriter.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/DevTool/PerformanceTotal.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using XelEngine::ComponentManager;

std::vector<std::string> g_log;

// An effect texture whose binds are logged as "bind<slot>".
class LoggedTexture : public Xellib::Texture {
public:
    void bind(std::int32_t index, std::int32_t slot) const override {
        g_log.push_back("bind" + std::to_string(slot) + "/" + std::to_string(index));
    }
};
LoggedTexture g_dither;

class PostEffectTask : public CTask {
public:
    std::int32_t first() override { return Idle; }
};

XelEngine::PostEffectHooks loggingHooks() {
    return {
        .createTask = [](IEvent*) -> Xellib::Task* { return new PostEffectTask(); },
        .beginFrame = [](Xellib::Task*) { g_log.push_back("beginFrame"); },
        .drawScreenFilter = [](Xellib::Task*) { g_log.push_back("filter"); },
        .draw = [](Xellib::Task*) { g_log.push_back("postEffect"); },
        .drawScreenColorQuad =
            [](const float(*colours)[4], std::int32_t blendMode) {
                g_log.push_back("quad" + std::to_string(blendMode) + " alpha " +
                                std::to_string(colours[3][3]));
            },
        .findEffectTexture = [](const char* name) -> const Xellib::Texture* {
            return std::string(name) == "DitherTexture" ? &g_dither : nullptr;
        },
    };
}

int threadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(dir);
    }
    return count;
}

// The engine root under a running parent, on the application's hub; the sound kit has no ACF, so the
// engine falls back to its own audio root.
class EngineRoot : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        SoundKit::Testing::reset();
        SoundManager::ResetForTesting();
        Xellib::Memory::reset();
        XelEngine::setPostEffectHooks(loggingHooks());
        engine = new TXelEngine(&hub, 7);
        parent.appendChild(engine);
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        parent.destroyChildren();
        ::testing::internal::GetCapturedStdout();
        SoundManager::SetAudioRootSlot(nullptr);
        SoundKit::Testing::reset();
    }
    void start() {
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(engine->first(), Xellib::Task::Running);
        firstOutput = ::testing::internal::GetCapturedStdout();
    }

    TestSupport::TempDir dir{true};
    TestSupport::RecordingTask parent;
    IEvent hub;
    TXelEngine* engine = nullptr;
    std::string firstOutput;
};

TEST_F(EngineRoot, FirstBringsTheEngineUpAndReportsReady) {
    XelEngine::Component::collisionGridCellSize = 5.0f;
    // Without the keep limit (before start-up) three cutscenes stay registered.
    for (const char* name : {"a", "b", "c"}) {
        const std::vector<std::uint8_t> package = TestSupport::DemoPackageWriter().length(30.0f).build();
        XelEngine::registDemoData(XelEngine::DemoDataBase::getInstance(), package.data(), package.size(),
                                  name);
    }
    start();

    ASSERT_NE(engine->cpuBlock(), nullptr);
    ASSERT_NE(engine->gpuBlock(), nullptr);
    ComponentManager* manager = XelEngine::getComponentManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getDrawLayers(), (std::vector<int>{6, 7, 8, 1, 2, 9, 10, 3, 4, 11, 12}));
    // The engine memory lies over the two blocks.
    XelEngine::EngineMemory* memory = XelEngine::getEngineMemory();
    ASSERT_NE(memory, nullptr);
    auto* cpu = static_cast<char*>(memory->allocCpu(64, 16));
    auto* gpu = static_cast<char*>(memory->allocGpu(64, 16));
    EXPECT_TRUE(cpu >= engine->cpuBlock() &&
                cpu < static_cast<char*>(engine->cpuBlock()) + XelEngine::kCpuArenaBytes);
    EXPECT_TRUE(gpu >= engine->gpuBlock() &&
                gpu < static_cast<char*>(engine->gpuBlock()) + XelEngine::kGpuArenaBytes);
    memory->free(cpu);
    memory->free(gpu);

    EXPECT_TRUE(static_cast<bool>(XelEngine::audio3dPlayGenerator));
    EXPECT_TRUE(static_cast<bool>(XelEngine::effectPlayGenerator));
    EXPECT_EQ(XelEngine::Component::collisionGridCellSize, 0.0f);
    EXPECT_EQ(XelEngine::Component::collisionGridLimit, 0.0f);
    EXPECT_TRUE(static_cast<bool>(DataPack::engineHooks().createActManager));
    EXPECT_TRUE(static_cast<bool>(DataPack::engineHooks().createActCombo));
    EXPECT_TRUE(XelEngine::composeEngineAlert("old_virsion", "m").has_value());
    EXPECT_FALSE(XelEngine::composeEngineAlert("old_virsion_data", "m").has_value());
    EXPECT_TRUE(PerformanceTotal::getInstance().hasMarker("E_colMove"));
    EXPECT_FALSE(PerformanceTotal::getInstance().hasMarker("E_update "));
    EXPECT_EQ(XelEngine::DemoDataBase::getInstance()->keepLimit, 2);
    std::vector<std::string> kept;
    for (const XelEngine::DemoData& demo : XelEngine::DemoDataBase::getInstance()->demos()) {
        kept.push_back(demo.name);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"b", "c"}));

    // Children: the application audio, the shader constants, the post effects.
    const Xellib::Task* child = engine->firstChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child, engine->appAudioTask());
    ASSERT_EQ(child->nextSibling(), engine->shaderConstantTask());
    EXPECT_EQ(child->nextSibling()->nextSibling(), engine->postEffectTask());
    ASSERT_NE(engine->postEffectTask(), nullptr);
    EXPECT_EQ(engine->postEffectTask()->nextSibling(), nullptr);

    // The ready event reaches the parent at its next visit.
    EXPECT_TRUE(parent.eventPending());
    EXPECT_EQ(parent.eventArgument(), 7);
}

TEST_F(EngineRoot, AudioHandlersBuildTheApplicationAudioOnce) {
    start();
    ASSERT_NE(engine->appAudioTask(), nullptr);
    EXPECT_EQ(engine->appAudioTask(), SoundManager::TAppAudio::Current());
    // The application's device already has the engine's tracks: the root adds none of its own.
    XelEngine::AudioRootObject* root = XelEngine::getAudioRootObject();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getDevice(), engine->appAudioTask()->device());
    EXPECT_EQ(root->getDevice()->tracks().size(), static_cast<std::size_t>(SoundManager::kTrackCount));
    EXPECT_STREQ(XelEngine::getAudioCategory(3), "engine_voice_2d");
    EXPECT_STREQ(XelEngine::getAudioCategory(6), "engine_bgm");

    // A second request while the audio task exists only prints.
    SoundManager::ConstructAppAudioArgs args{"GameData/Sound/ps4_QK7.acf", 50, 1920, 1080};
    ::testing::internal::CaptureStdout();
    hub.Send(CHashWrap("ConstructAppAudio"), &args);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Create TAppAudio, but already exist TAppAudio yet.\n");

    // "DestructAppAudio" lets the audio task finish at its next update and forgets it.
    SoundManager::TAppAudio* audio = engine->appAudioTask();
    hub.Send(CHashWrap("DestructAppAudio"), nullptr);
    EXPECT_EQ(engine->appAudioTask(), nullptr);
    ASSERT_NE(audio->firstChild(), nullptr) << "the timer that posts the event";
    audio->setState(Xellib::Task::Idle);
    setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
    for (int visit = 0; visit < 3 && audio->state() != Xellib::Task::Finished; ++visit)
        audio->updateTree();
    setTimerDeltaTimeSourceForTesting(nullptr);
    EXPECT_EQ(audio->state(), Xellib::Task::Finished);

    // Once reaped, a new request builds a new audio task.
    ::testing::internal::CaptureStdout();
    engine->firstChild()->reapTree();
    EXPECT_EQ(SoundManager::TAppAudio::Current(), nullptr);
    hub.Send(CHashWrap("ConstructAppAudio"), &args);
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(engine->appAudioTask(), nullptr);
}

TEST_F(EngineRoot, AdjustDataBaseLoadsWhenPresentAndIsLoggedWhenMissing) {
    Xellib::DebugLog& log = Xellib::DebugLog::getInstance();
    const std::uint32_t channels = log.channels();
    log.setChannels(Xellib::DebugLog::kChannelError);
    start();
    log.setChannels(channels);
    EXPECT_NE(firstOutput.find("\"GameData/adjdatabase.qadjdbpkg\" could not be read"), std::string::npos)
        << firstOutput;

    std::filesystem::create_directories("GameData");
    const std::vector<std::uint8_t> image =
        TestSupport::PackageWriter("AdjDataBase")
            .add("list", TestSupport::CsvTextWriter().table({"type"}).row("X", {"0"}).build())
            .build();
    std::ofstream("GameData/adjdatabase.qadjdbpkg", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    TXelEngine second(nullptr, 0);
    ::testing::internal::CaptureStdout();
    second.first();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(XelEngine::Component::Action::ActAdjustListDataBase::getInstance()->getListNames(),
              (std::vector<std::string>{"X"}));
    second.destroyChildren();
}

TEST_F(EngineRoot, FrameDrawingDrawsTheLayersAroundThePostEffectSteps) {
    start();
    ComponentManager* manager = XelEngine::getComponentManager();
    for (int layer = 0; layer <= 12; ++layer) {
        manager->addDrawCallback(
            [](Xellib::Camera*, void* data) {
                g_log.push_back("layer" + std::to_string(reinterpret_cast<intptr_t>(data)));
            },
            layer, reinterpret_cast<void*>(static_cast<intptr_t>(layer)));
    }
    const std::vector<std::string> withoutCamera{"layer0",   "beginFrame", "layer6",  "layer7",     "layer8",
                                                 "bind12/0", "layer1",     "layer2",  "postEffect", "layer9",
                                                 "layer3",   "layer4",     "layer11", "layer12"};
    engine->drawFrame();
    EXPECT_EQ(g_log, withoutCamera);

    // A layer-1 camera adds a capture and the screen filter; the brightness overlay adds its quad once
    // a sync has handed the level set in the update to the draw side.
    Xellib::Camera camera;
    manager->setLayerCamera(&camera, 1, true);
    XelEngine::setBrightnessLevel(0);
    g_log.clear();
    engine->drawFrame();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "quad0 alpha 0.480000"), 0) << "not synced yet";
    engine->sync();
    g_log.clear();
    engine->drawFrame();
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"layer0", "beginFrame", "layer6", "layer7", "filter", "layer8",
                                        "bind12/0", "layer1", "layer2", "postEffect", "layer9",
                                        "quad0 alpha 0.480000", "layer3", "layer4", "layer11", "layer12"}));
    XelEngine::setBrightnessLevel(4);
    g_log.clear();
    engine->drawFrame();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "quad0 alpha 0.480000"), 1) << "not synced yet";
    engine->sync();
    g_log.clear();
    engine->drawFrame();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "quad0 alpha 0.480000"), 0);
    manager->removeLayerCamera(&camera, 1, true);
}

TEST_F(EngineRoot, ShaderConstantsCarryTimeSharedColourAndTheLayerCamera) {
    start();
    TShaderConstant* constants = engine->shaderConstantTask();
    setTimerDeltaTimeSourceForTesting([] { return 2.0f; });
    constants->update();
    constants->update();
    setTimerDeltaTimeSourceForTesting(nullptr);
    EXPECT_FLOAT_EQ(constants->time(), 4.0f / 60.0f);

    Xellib::ConstantEngine* engineConstants = Xellib::ConstantEngine::getInstance();
    const auto value = [&](const char* name, std::int32_t type) {
        return static_cast<const float*>(
            engineConstants->valueOf(engineConstants->indexOf(Xellib::hashName(name), type)));
    };
    XelEngine::setEngineSharedColour(0.5f, 0.25f, 0.0f);
    Xellib::Camera camera;
    camera.setPosition({1.0f, 2.0f, 3.0f, 1.0f});
    camera.setTarget({0.0f, 0.0f, -5.0f, 1.0f});
    camera.update(1.0f);
    XelEngine::getComponentManager()->setLayerCamera(&camera, 1, true);
    constants->setConstants();
    const float* sas = value("SasParameter", Xellib::ConstantEngine::kFloat4);
    ASSERT_NE(sas, nullptr);
    EXPECT_EQ((std::vector<float>(sas, sas + 4)), (std::vector<float>{0.5f, 0.25f, 0.0f, 4.0f / 60.0f}));
    const float* eye = value("EyePos", Xellib::ConstantEngine::kFloat4);
    EXPECT_EQ((std::vector<float>(eye, eye + 3)), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    const float* focus = value("CameraFocus", Xellib::ConstantEngine::kFloat4);
    EXPECT_FLOAT_EQ(focus[2], -5.0f);
    const float* viewInverse = value("ViewInv", Xellib::ConstantEngine::kMatrix);
    EXPECT_NEAR(viewInverse[3], 1.0f, 1e-5f) << "the inverse view carries the eye in its last column";
    XelEngine::getComponentManager()->removeLayerCamera(&camera, 1, true);
}

TEST_F(EngineRoot, NoThreadOutlivesTheEngineRoot) {
    XelEngine::SyncVariableManager::getInstance(); // its pool lives until exit, as the manager does
    const int before = threadCount();
    start();
    engine->update();
    engine->sync(); // starts the sync worker
    engine->update();
    engine->sync();
    EXPECT_GT(threadCount(), before + 3) << "three workers, the pool and the audio server";
    ::testing::internal::CaptureStdout();
    parent.destroyChildren();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(threadCount(), before);
    // The manager is kept, stopped: a late frame does nothing.
    XelEngine::getComponentManager()->update(1.0f);
    XelEngine::getComponentManager()->sync();
}

} // namespace
