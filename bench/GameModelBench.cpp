// 300 model components in whole engine frames on the stand-in device: the game's model component with
// a stun rim, the target flash asked for every frame and an alpha fade started every 18 frames (its
// looks set around each draw, its copy for the drawing thread taken in the sync), against the engine's
// own model component showing the same models, in the same run. Frames a real frame apart (16 ms sleep,
// untimed); wall time and the CPU time of every thread per frame, mean and median, and the ratio.
#include "Game/Presentation/ModelComponent.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "tests/support/ModelGraphics.h"
#include "tests/support/Qmd2Writer.h"

#include "bench/BenchMain.h"
#include "bench/EngineFrame.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using TestSupport::Qmd2Writer;
using XelEngine::GameObject;
using XelEngine::Component::ModelAnim;

constexpr int kObjects = 300;
constexpr int kJoints = 40;
constexpr int kMeshes = 4;
constexpr int kVertices = 400;
constexpr int kTrianglesPerMesh = 100;
constexpr std::uint32_t kSkinMask = 0x10127;
constexpr double kBudgetNs = kFrameBudgetNs;

std::string jointName(int j) {
    return j == 0 ? "ido" : "joint" + std::to_string(j);
}

// A skinned body: a chain of joints, its vertices spread over them, four meshes of one material.
std::vector<std::uint8_t> bodyImage() {
    Qmd2Writer w;
    w.flags(0x0497);
    for (int v = 0; v < kVertices; ++v) {
        Qmd2Writer::Vertex vertex;
        vertex.position = {static_cast<float>(v % 7) * 0.1f, static_cast<float>(v % 13) * 0.1f, 0.0f};
        vertex.indices = {static_cast<std::uint8_t>(v % kJoints), 0, 0, 0};
        w.vertex(vertex);
    }
    for (int j = 0; j < kJoints; ++j) {
        w.joint(jointName(j), {0.0f, j == 0 ? 0.0f : 0.05f, 0.0f}, j - 1);
    }
    w.material(Qmd2Writer::code("BNA0"));
    for (int m = 0; m < kMeshes; ++m) {
        std::vector<std::uint32_t> indices;
        for (int t = 0; t < kTrianglesPerMesh * 3; ++t) {
            indices.push_back(static_cast<std::uint32_t>((m * 97 + t) % kVertices));
        }
        w.mesh(indices);
        w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, static_cast<std::uint16_t>(m))});
    }
    w.bounds({-0.5f, 0.0f, -0.5f}, {0.5f, 2.0f, 0.5f});
    return w.build();
}

using Figures = FrameFigures;
Figures g_game;
Figures g_engine;

struct Scene {
    PhaseFramework framework;
    TestSupport::ModelGraphics gpu;
    Xellib::CQmd2Shader set;
    std::vector<unsigned char> arena;
    XelEngine::EngineMemory memory;
    XelEngine::ComponentManager manager;
    Xellib::Camera camera;
    std::vector<std::uint8_t> bodyBytes = bodyImage();
    Xellib::CQmd2 body;
    std::vector<GameObject*> roots;
    std::vector<std::unique_ptr<CEvent>> hubs;
    std::vector<CModelComponent*> models;
    int frames = 0;

    explicit Scene(bool game) {
        gpu.context()->setRecording(false);
        set.setInUse(true);
        gpu.shaders(Xellib::shaderCode("BNA0"), kSkinMask);
        Xellib::registerModelShader(&set, Xellib::shaderCode("BNA0"), ~0u, kSkinMask, 0, {-1, -1, -1, -1});
        arena.resize(96u << 20);
        memory.setCpuArena(arena.data(), static_cast<std::uint32_t>(arena.size()));
        XelEngine::setEngineMemory(&memory);
        XelEngine::setComponentManager(&manager);
        manager.setDrawLayers({0, 6, 7, 8, 1, 2, 9, 3, 4, 11, 12});
        camera.update(1.0f);
        manager.setLayerCamera(&camera, 1, true);
        if (body.construct(bodyBytes.data(), bodyBytes.size(), nullptr, nullptr) != 1) {
            std::fprintf(stderr, "model not built\n");
        }
        for (int i = 0; i < kObjects; ++i) {
            GameObject* root = nullptr;
            XelEngine::createGameObject(&manager, root);
            // A grid in front of the camera, so every model is drawn.
            root->setLocalPosition(
                {static_cast<float>(i % 20) * 0.6f - 6.0f, -1.0f, -static_cast<float>(i / 20) * 0.8f, 1.0f});
            ModelAnim* anim = nullptr;
            if (game) {
                hubs.push_back(std::make_unique<CEvent>());
                auto* model =
                    XelEngine::createComponent<CModelComponent>(true, hubs.back().get(), CStringHash("body"));
                models.push_back(model);
                anim = model;
            } else {
                anim = XelEngine::createComponent<ModelAnim>(true);
            }
            root->attachChild(anim);
            anim->setModel(&body, nullptr, 0);
            if (game) {
                hubs.back()->Send(CHashWrap("StartStun"), nullptr);
            }
            root->requestStart(true);
            roots.push_back(root);
        }
        frame();
        frame(); // started, snapshotted and drawn once
    }
    ~Scene() {
        manager.removeLayerCamera(&camera, 1, true);
        for (GameObject* root : roots) {
            manager.deleteComponent(root);
        }
        frame();
        XelEngine::setComponentManager(nullptr);
        XelEngine::setEngineMemory(nullptr);
    }
    // The looks' requests as the characters' parts send them: the flash every frame, a fade now and then.
    void frame(double* phaseNs = nullptr) {
        for (std::size_t i = 0; i < hubs.size(); ++i) {
            hubs[i]->Send(CHashWrap("BeingTargeted"), nullptr);
            if ((frames + static_cast<int>(i)) % 18 == 0) {
                hubs[i]->Send(CHashWrap("AlphaFadeIn"), nullptr);
            }
        }
        ++frames;
        runEngineFrame(framework, manager, phaseNs);
    }
};

void run(benchmark::State& state, bool game, Figures& figures) {
    Scene scene(game);
    figures = timeEngineFrames(state, [&](double* phaseNs) { scene.frame(phaseNs); });
}

void BM_GameModels(benchmark::State& state) {
    run(state, true, g_game);
}
BENCHMARK(BM_GameModels)->Iterations(120)->Unit(benchmark::kMillisecond);

void BM_EngineModels(benchmark::State& state) {
    run(state, false, g_engine);
}
BENCHMARK(BM_EngineModels)->Iterations(120)->Unit(benchmark::kMillisecond);

void report(const char* what, const Figures& f) {
    std::printf("  %s: %7.3f ms wall (%5.2f%% of 16.67 ms), %7.3f ms CPU of all threads (%5.2f%%); median "
                "%.3f ms wall (%5.2f%%), %.3f ms CPU (%5.2f%%); phases (wall) update %.3f ms, draw %.3f ms, "
                "sync %.3f ms\n",
                what, f.wallNs / 1e6, 100.0 * f.wallNs / kBudgetNs, f.cpuNs / 1e6,
                100.0 * f.cpuNs / kBudgetNs, f.medianWallNs / 1e6, 100.0 * f.medianWallNs / kBudgetNs,
                f.medianCpuNs / 1e6, 100.0 * f.medianCpuNs / kBudgetNs, f.phaseNs[0] / 1e6,
                f.phaseNs[1] / 1e6, f.phaseNs[2] / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        std::printf("\n%d models of %d joints and %d meshes, whole engine frames:\n", kObjects, kJoints,
                    kMeshes);
        report("game model component  ", g_game);
        report("engine model component", g_engine);
        std::printf("Ratio (CPU of all threads, mean): %.2f; median %.2f (goal <= 1.5)\n",
                    g_engine.cpuNs > 0.0 ? g_game.cpuNs / g_engine.cpuNs : 0.0,
                    g_engine.medianCpuNs > 0.0 ? g_game.medianCpuNs / g_engine.medianCpuNs : 0.0);
    });
}
