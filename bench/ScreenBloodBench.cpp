// Blood on the screen: one frame of 150 sticker blots and 40 running dew drops, updated and drawn
// through the component manager on the stand-in device, against an engine frame of as many components
// that do nothing (started game objects on the same screen layer, with no update or draw of their own):
// what the blood's own work adds to the engine's frame. Medians of frames, by wall clock and by the CPU
// of every thread (the manager's workers do part of a frame). Then as many bare indexed draws of one
// screen mesh, each with the constants a blot sets (state, shader, matrices, colour).
#include "Game/Presentation/BloodSettings.h"
#include "Game/Presentation/DewBlood.h"
#include "Game/Presentation/EffectTextures.h"
#include "Game/Presentation/ScreenBlood.h"
#include "Platform/D3D11/D3D11.h"
#include "Platform/Rand.h"
#include "PostEffect/ScreenMesh.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/GraphicsDevice.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBlots = 150;
constexpr int kDrops = 40;
constexpr int kDraws = kBlots + kDrops;

double g_bloodNs = 0.0;
double g_bloodCpuNs = 0.0;
double g_drawNs = 0.0;
double g_idleNs = 0.0;
double g_idleCpuNs = 0.0;
double g_bareNs = 0.0;

double nanoseconds(Clock::time_point begin) {
    return std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
}

// The effect textures the blood reads, in a pack under a scratch folder.
bool loadTextures(CFileCatalog& catalog) {
    TestSupport::DataPackWriter pack;
    std::vector<std::string> names = {"DitherTexture", "Ef_DieDissolve00", "blood_dew_white",
                                      "blood_dew_nml"};
    for (int i = 0; i < 4; ++i) {
        names.push_back("blood_decal0" + std::to_string(i) + "_white");
        names.push_back("blood_screen0" + std::to_string(i) + "_white");
        names.push_back("blood_screen0" + std::to_string(i) + "_nml");
    }
    for (const std::string& name : names) {
        pack.add(name, "qmt2", TestSupport::dataTextureImage(1));
    }
    std::filesystem::create_directories("GameData");
    const std::vector<std::uint8_t> bytes = pack.build();
    std::ofstream("GameData/effect_texture.cat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    catalog.Initialize(0x100000);
    catalog.Request("effect_texture", "cat", "effect_texture.cat", true);
    for (int pass = 0; pass < 20000 && !catalog.IsLoaded(); ++pass) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return catalog.IsLoaded();
}

// An engine with the screen layer, the blood shader and the textures, in a scratch folder.
struct BloodStage {
    BloodStage() : folder(std::filesystem::temp_directory_path() / "screen_blood_bench") {
        std::filesystem::create_directories(folder);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        gpu.context()->setRecording(false);
        manager = std::make_unique<XelEngine::ComponentManager>();
        XelEngine::setComponentManager(manager.get());
        XelEngine::WorldManager::resetForTesting();
        CreateScreenMeshArena();
        TestSupport::registerShaderPair(Xellib::shaderCode("SCB0"), CScreenMesh::kVariant);
        manager->setLayerCamera(&camera, 9, true);
        InitDewBloodSetting();
        loaded = loadTextures(catalog);
        LoadEffectTextures(&catalog);
    }
    ~BloodStage() {
        ClearScreenBloodComponents();
        manager->sync();
        manager->clearLayerCamera(9);
        ReleaseEffectTextures();
        manager->deleteQueued();
        XelEngine::setComponentManager(nullptr);
        manager.reset();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    std::size_t live(const char* kind) const {
        std::size_t count = 0;
        for (auto* component : manager->getComponents(kind)) {
            count += manager->isDeleted(component) ? 0 : 1;
        }
        return count;
    }

    // Spawns until the screen holds the blots and drops; they fade and run slowly enough to last.
    void fill() {
        StickerBloodSetting().fadeRange = {1e-6f, 1e-6f, 1e-6f};
        DewBloodSetting().fadeRange = {1e-6f, 1e-6f, 1e-6f};
        DewBloodSetting().speedRange = {1e-4f, 1e-4f, 1e-4f};
        for (unsigned seed = 1; live(CStickerBloodComponent::kClassName) < kBlots; ++seed) {
            Crt::srand(seed);
            SpawnStickerBlood();
        }
        for (unsigned seed = 1; live(CDewBloodComponent::kClassName) < kDrops; ++seed) {
            Crt::srand(seed);
            SpawnDewBlood();
        }
    }

    // Returns the time the screen layer's draw took.
    double frame() {
        manager->update(1.0f);
        const auto begin = Clock::now();
        manager->draw(9);
        const double drawn = nanoseconds(begin);
        manager->sync();
        return drawn;
    }

    std::filesystem::path folder;
    std::filesystem::path previous;
    TestSupport::GraphicsDevice gpu;
    std::unique_ptr<XelEngine::ComponentManager> manager;
    Xellib::Camera camera;
    CFileCatalog catalog;
    bool loaded = false;
};

// Times stage.frame() once per pass: the median wall and all threads' CPU, and the mean of the draw.
struct FrameTimes {
    double wallNs = 0.0;
    double cpuNs = 0.0;
    double drawNs = 0.0;
};
FrameTimes timeFrames(benchmark::State& state, BloodStage& stage) {
    std::vector<double> walls, cpus;
    double drawn = 0.0;
    for (auto _ : state) {
        const std::int64_t cpuBegin = processCpuNanoseconds();
        const auto begin = Clock::now();
        drawn += stage.frame();
        walls.push_back(nanoseconds(begin));
        cpus.push_back(static_cast<double>(processCpuNanoseconds() - cpuBegin));
    }
    if (walls.empty()) {
        return {};
    }
    return {median(walls), median(cpus), drawn / static_cast<double>(walls.size())};
}

void BM_BloodFrame(benchmark::State& state) {
    BloodStage stage;
    if (!stage.loaded) {
        state.SkipWithError("the effect textures did not load");
        return;
    }
    stage.fill();
    // The meshes are built on the first frames.
    for (int i = 0; i < 4; ++i) {
        stage.frame();
    }
    const FrameTimes times = timeFrames(state, stage);
    if (stage.live(CStickerBloodComponent::kClassName) != kBlots ||
        stage.live(CDewBloodComponent::kClassName) != kDrops) {
        state.SkipWithError("blood left the screen during the run");
        return;
    }
    g_bloodNs = times.wallNs;
    g_bloodCpuNs = times.cpuNs;
    g_drawNs = times.drawNs;
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_BloodFrame)->Unit(benchmark::kMicrosecond);

void BM_IdleComponentFrame(benchmark::State& state) {
    BloodStage stage;
    for (int i = 0; i < kDraws; ++i) {
        XelEngine::GameObject* idle = nullptr;
        XelEngine::createGameObject(stage.manager.get(), idle);
        idle->setDrawLayer(9, true);
        idle->requestStart(true);
    }
    for (int i = 0; i < 4; ++i) {
        stage.frame();
    }
    const FrameTimes times = timeFrames(state, stage);
    g_idleNs = times.wallNs;
    g_idleCpuNs = times.cpuNs;
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_IdleComponentFrame)->Unit(benchmark::kMicrosecond);

void BM_BareIndexedDraws(benchmark::State& state) {
    BloodStage stage;
    CScreenMesh mesh;
    mesh.Build();
    double total = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        for (int i = 0; i < kDraws; ++i) {
            mesh.Draw();
            mesh.Submit();
        }
        total += nanoseconds(begin);
        ++frames;
    }
    g_bareNs = total / static_cast<double>(frames);
    state.SetItemsProcessed(frames * kDraws);
}
BENCHMARK(BM_BareIndexedDraws)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        const auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
        std::printf(
            "%d blots and %d drops (medians): %.1f us a frame, %.1f us CPU of all threads (%.1f us of the "
            "wall the screen layer's draw)\n",
            kBlots, kDrops, g_bloodNs / 1000.0, g_bloodCpuNs / 1000.0, g_drawNs / 1000.0);
        std::printf(
            "%d components that do nothing: %.1f us a frame, %.1f us CPU; blood against them %.2f wall, "
            "%.2f CPU (goal <= 1.5)\n",
            kDraws, g_idleNs / 1000.0, g_idleCpuNs / 1000.0, ratio(g_bloodNs, g_idleNs),
            ratio(g_bloodCpuNs, g_idleCpuNs));
        std::printf("%d bare indexed draws: %.1f us; blood against them %.2f, draw alone %.2f\n", kDraws,
                    g_bareNs / 1000.0, ratio(g_bloodNs, g_bareNs), ratio(g_drawNs, g_bareNs));
    });
}
