// A field ray as the game casts it (CastRayPassThrough with no pass-through surface: the nearest hit,
// its normal and material) against the engine field's own half-line test (FieldMapObject::castRay
// with the nearest hit) on a field of 10,000 faces with its grid, 1,000 downward rays each, in one
// run. Goal: the game's ray within 1.2x of the engine's.
#include "Game/Pawn/FieldComponent.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/Writers/PolyDataWriter.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Xellib::Vector4;

constexpr int kRays = 1000;

double g_engineNs = 0.0;
double g_gameNs = 0.0;

// 100 x 100 unit floor tiles named "gstone" at slightly varying heights, with a 2-unit grid.
std::vector<std::uint8_t> fieldImage() {
    TestSupport::PolyDataSpec spec;
    spec.names = {{"gstone", 0}};
    for (int z = 0; z < 100; ++z) {
        for (int x = 0; x < 100; ++x) {
            const float y = 0.01f * static_cast<float>((x * 7 + z * 13) % 10);
            const auto fx = static_cast<float>(x);
            const auto fz = static_cast<float>(z);
            spec.addFace(0, {{fx, y, fz}, {fx, y, fz + 1}, {fx + 1, y, fz + 1}, {fx + 1, y, fz}});
        }
    }
    spec.addGrid(0, 0, 2.0f, 50, 50);
    return TestSupport::writePolyData(spec);
}

// The started field registered with its manager, and the rays' start points.
struct Stage {
    Stage() : arena(1u << 21) {
        XelEngine::setComponentManager(&manager);
        memory.setCpuArena(arena.data(), static_cast<std::uint32_t>(arena.size() * sizeof(Vector4)));
        XelEngine::setEngineMemory(&memory);
        field = XelEngine::createComponent<CFieldComponent>(false);
        field->requestStart(true);
        const std::vector<std::uint8_t> image = fieldImage();
        field->addCollision(image.data(), image.size(), "touch0");
        std::mt19937 random(11);
        std::uniform_real_distribution<float> place(0.5f, 99.5f);
        for (int i = 0; i < kRays; ++i) {
            starts.push_back({place(random), 2.0f, place(random), 1.0f});
        }
    }
    ~Stage() {
        delete field;
        manager.flushRequests(false);
        XelEngine::setEngineMemory(nullptr);
        XelEngine::setComponentManager(nullptr);
    }

    XelEngine::ComponentManager manager;
    std::vector<Vector4> arena;
    XelEngine::EngineMemory memory;
    CFieldComponent* field = nullptr;
    std::vector<Vector4> starts;
};

Vector4 below(const Vector4& start) {
    return {start.x, start.y - 4.0f, start.z, start.w};
}

void BM_EngineCastRay(benchmark::State& state) {
    Stage stage;
    int hits = 0;
    for (auto _ : state) {
        for (const Vector4& start : stage.starts) {
            XelEngine::Component::HitList out;
            hits += stage.field->castRay(start, below(start), &out) ? 1 : 0;
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["hits"] = hits / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_EngineCastRay)->Unit(benchmark::kMicrosecond);

void BM_CastRayPassThrough(benchmark::State& state) {
    Stage stage;
    int hits = 0;
    for (auto _ : state) {
        for (const Vector4& start : stage.starts) {
            RayResult result;
            hits += CastRayPassThrough(result, start, below(start), 0) ? 1 : 0;
            benchmark::DoNotOptimize(result);
        }
    }
    state.counters["hits"] = hits / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_CastRayPassThrough)->Unit(benchmark::kMicrosecond);

// Per ray, each measured over the same rays in turn, so both see the same machine state.
void BM_Compare(benchmark::State& state) {
    Stage stage;
    using Clock = std::chrono::steady_clock;
    std::vector<double> engine, game;
    for (auto _ : state) {
        auto begin = Clock::now();
        for (const Vector4& start : stage.starts) {
            XelEngine::Component::HitList out;
            benchmark::DoNotOptimize(stage.field->castRay(start, below(start), &out));
        }
        engine.push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count() / kRays);
        begin = Clock::now();
        for (const Vector4& start : stage.starts) {
            RayResult result;
            benchmark::DoNotOptimize(CastRayPassThrough(result, start, below(start), 0));
        }
        game.push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count() / kRays);
    }
    std::sort(engine.begin(), engine.end());
    std::sort(game.begin(), game.end());
    g_engineNs = engine[engine.size() / 2];
    g_gameNs = game[game.size() / 2];
}
BENCHMARK(BM_Compare)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        std::printf("10,000 faces, per downward ray (median of 200 rounds of 1,000): engine castRay %.0f ns, "
                    "CastRayPassThrough %.0f ns (%.2fx, goal <= 1.2x)\n",
                    g_engineNs, g_gameNs, g_engineNs > 0.0 ? g_gameNs / g_engineNs : 0.0);
    });
}
