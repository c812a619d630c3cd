// One frame of the action HUD on the stand-in device: the controller's refresh (display switches, the
// player gauge sets, the reload prompt), the engine's update of its 98 widgets (each reading its
// variables by formatted name), the draw of every element and the sync. Against it, in the same run,
// the same 98 elements built as plain script elements by a screen controller, updated, drawn and
// synchronised by the same engine frame, so the difference is what the HUD's own logic costs. Frames
// a real frame apart (16 ms sleep, untimed); CPU of every thread of the process per frame, and the heap
// allocations made inside the timed frames. Goal: the HUD frame within twice the plain one, no
// allocation per frame.
#include "Game/Context/GameCom.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "SampleGame/ActionSceneScript.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiResources.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/support/TempDir.h"

#include "bench/BenchMain.h"
#include "bench/CountingNew.h"
#include "bench/EngineFrame.h"
#include "bench/SkinnedBodyStage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using TestSupport::ActionElementName;

constexpr int kWidgets = 98;
constexpr int kElementJoints = 6;

// An element model: six joints, one node each, the body's material.
std::vector<std::uint8_t> elementImage() {
    using TestSupport::Qmd2Writer;
    Qmd2Writer w;
    w.flags(0x0497);
    for (int v = 0; v < 3; ++v) {
        w.vertex(Qmd2Writer::Vertex{});
    }
    for (int j = 0; j < kElementJoints; ++j) {
        w.joint(j == 0 ? "root" : "j" + std::to_string(j), {j == 0 ? 0.0f : 1.0f, 0.0f, 0.0f}, j - 1);
    }
    w.material(Qmd2Writer::code("BNA0"));
    w.mesh({0, 1, 2});
    for (int j = 0; j < kElementJoints; ++j) {
        w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
    }
    w.bounds({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    return w.build();
}

struct Figures {
    FrameFigures frame;
    double allocationsPerFrame = 0.0;
    double updateAllocationsPerFrame = 0.0;
};
Figures g_hud;
Figures g_plain;

// The engine, the UI root, the UI packs ("Action" and the same records as "Plain"), every element with a
// model and looping animations, and the players' and HUD's variables (the HUD shown, two players).
struct Scene : SkinnedBody::Stage {
    TestSupport::TempDir folder{true};
    CFileCatalog catalog;
    CFileCatalog variableCatalog;
    CGameCom game;
    CActUiCtrl hud{&game};
    CUiCtrlBase plain{&game};

    explicit Scene(bool withHud) {
        manager.setLayerCamera(&camera, 3, false);
        CreateUiRoot(&manager);
        writeData();
        TestSupport::ScriptVariablePackWriter pack;
        TestSupport::DeclarePlayerVariables(pack);
        TestSupport::DeclarePlayerSlotVariables(pack);
        TestSupport::DeclareHudVariables(pack);
        pack.region("tmp_var").i32("MissionSuccess", 0).flag("PlayingDemo", 0);
        pack.region("play_var").i32("NowSurvivalWave", 0);
        pack.keyConfig();
        pack.options();
        if (!pack.bind(game, variableCatalog)) {
            std::fprintf(stderr, "variables not bound\n");
        }
        game.SetFlag("UsePlayer1", 1);
        game.player1.characterIndex = 0;
        game.player2.characterIndex = 1;
        for (int p = 1; p <= 2; ++p) {
            const std::string n = std::to_string(p);
            game.SetVar(("Player" + n + "ID").c_str(), p - 1);
            game.SetVar(("Player" + n + "Weapon1ID").c_str(), 0);
            game.SetVar(("Player" + n + "Weapon2ID").c_str(), 2);
            game.SetVarFloat(("Player" + n + "CurHp").c_str(), 1234.0f);
            game.SetVarFloat(("Player" + n + "HpRate").c_str(), 0.6f);
            game.SetVarFloat(("Player" + n + "CurKegareRate1").c_str(), 0.4f);
            game.SetFlag(("EnablePlayer" + n + "EXC1").c_str(), 1);
            game.SetVarFloat(("Player" + n + "CurEXCpRate1").c_str(), 0.5f);
        }
        if (withHud) {
            hud.Init();
            hud.Load(&catalog);
            hud.Build();
            hud.Start();
        } else {
            plain.Load(&catalog, "Plain");
            plain.Build(600);
            for (const auto& [key, element] : plain.GetElements()) {
                element->setRender(true, true);
                element->PlayAnim("loop");
            }
        }
        frame();
        frame();
    }
    ~Scene() {
        hud.Release();
        plain.Release();
        ReleaseUiRoot();
        manager.removeLayerCamera(&camera, 3, false);
        release();
        SetUiResourceCatalog(nullptr);
    }

    void writeData() {
        std::map<std::string, TestSupport::DataPackWriter> packs;
        TestSupport::UiSceneScriptWriter scene = TestSupport::ActionSceneScript();
        scene.packs[0] = "hud_models";
        TestSupport::UiScriptWriter script;
        const std::vector<std::uint8_t> model = elementImage();
        for (int i = 0; i < kWidgets; ++i) {
            packs["hud_models"].add(ActionElementName(i), "qmd2", model);
            script.tables.push_back(
                {ActionElementName(i),
                 {{"loop", 0.0f, 30.0f, 1}, {"in", 0.0f, 10.0f, 0}, {"out", 0.0f, 10.0f, 0}}});
        }
        TestSupport::UiSceneScriptWriter flat = scene;
        for (auto& element : flat.elements) {
            element.parent.clear();
        }
        for (const char* screen : {"Action", "Plain"}) {
            packs["ui_scene_script"].add(screen, "bin", screen[0] == 'A' ? scene.build() : flat.build());
            packs["ui_script"].add(screen, "bin", script.build());
        }
        // The texture packs the widgets take their pictures from, as the stage's data has them.
        for (const auto& [pack, textures] : TestSupport::HudTexturePacks()) {
            for (const std::string& texture : textures) {
                packs[pack].add(texture, "qmt2", TestSupport::dataTextureImage(1));
            }
        }
        for (const char* type : {"ui_behavior_script", "menu_script"}) {
            packs[type].add("unused", "bin", std::vector<std::uint8_t>(4, 0));
        }
        catalog.Initialize(1u << 23);
        for (auto& [name, pack] : packs) {
            TestSupport::writeBytes("GameData/" + name + ".cat", pack.build());
            catalog.Request(CHashWrap(name.c_str()), CHashWrap("cat"), (name + ".cat").c_str(), true);
        }
        if (!TestSupport::pollUntilLoaded(catalog)) {
            std::fprintf(stderr, "UI packs not loaded\n");
        }
        SetUiResourceCatalog(&catalog);
    }

    // The frame's phases as runEngineFrame runs them, with the HUD's refresh ahead of the update; the
    // allocations of the refresh and the update phase (the widgets' own work) are counted apart.
    void frame(double* phaseNs = nullptr) {
        PhaseLaps lap(phaseNs);
        const std::int64_t before = g_allocations.load();
        framework.t_kind = 1;
        if (hud.IsStarted()) {
            hud.Refresh();
        }
        manager.update(1.0f);
        updateAllocations += g_allocations.load() - before;
        lap(0);
        framework.t_kind = 2;
        manager.draw(-1);
        lap(1);
        framework.t_kind = 3;
        manager.sync();
        XelEngine::SyncVariableManager::getInstance()->sync();
        lap(2);
        framework.t_kind = 0;
    }

    std::int64_t updateAllocations = 0;
};

void run(benchmark::State& state, bool withHud, Figures& figures) {
    Scene scene(withHud);
    const std::int64_t before = g_allocations.load();
    scene.updateAllocations = 0;
    figures.frame = timeEngineFrames(state, [&](double* phaseNs) { scene.frame(phaseNs); });
    const auto frames = static_cast<double>(state.iterations());
    figures.allocationsPerFrame = static_cast<double>(g_allocations.load() - before) / frames;
    figures.updateAllocationsPerFrame = static_cast<double>(scene.updateAllocations) / frames;
    state.counters["allocations_per_frame"] = figures.allocationsPerFrame;
    state.counters["update_allocations_per_frame"] = figures.updateAllocationsPerFrame;
}

void BM_ActionHudFrame(benchmark::State& state) {
    run(state, true, g_hud);
}
BENCHMARK(BM_ActionHudFrame)->Iterations(120)->Unit(benchmark::kMillisecond);

void BM_PlainElementsFrame(benchmark::State& state) {
    run(state, false, g_plain);
}
BENCHMARK(BM_PlainElementsFrame)->Iterations(120)->Unit(benchmark::kMillisecond);

void report(const char* what, const Figures& f) {
    std::printf(
        "  %s: %7.3f ms CPU of all threads (median %.3f ms), %7.3f ms wall; phases (wall) update %.3f "
        "ms, draw %.3f ms, sync %.3f ms; %.1f heap allocations a frame, %.1f of them in the refresh and the "
        "update\n",
        what, f.frame.cpuNs / 1e6, f.frame.medianCpuNs / 1e6, f.frame.wallNs / 1e6, f.frame.phaseNs[0] / 1e6,
        f.frame.phaseNs[1] / 1e6, f.frame.phaseNs[2] / 1e6, f.allocationsPerFrame,
        f.updateAllocationsPerFrame);
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        std::printf("\n%d HUD elements of %d joints, whole engine frames:\n", kWidgets, kElementJoints);
        report("action HUD    ", g_hud);
        report("plain elements", g_plain);
        std::printf("HUD / plain: %.2fx CPU (median %.2fx); goal at most 2x and no allocation per frame\n",
                    g_hud.frame.cpuNs / g_plain.frame.cpuNs,
                    g_hud.frame.medianCpuNs / g_plain.frame.medianCpuNs);
    });
}
