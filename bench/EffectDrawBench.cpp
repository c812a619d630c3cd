// Effect quads: 10,000 kind-0 particles drawn through drawQuads into the effect batcher on the stand-in
// device, one frame per iteration (the batcher's frame end between them), against a memcpy of the same
// interleaved vertices (position, colour, UV) into a buffer of the same size. Both run on this thread
// alone and are timed by its CPU, so a busy machine charges neither with another process's slices.
#include "Runtime/Private/Effect/EffectData.h"
#include "Runtime/Private/Effect/FxEmitter.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Runtime/Private/Effect/FxRender.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "SampleGame/Writers/Fx00Writer.h"
#include "tests/support/ModelGraphics.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kParticles = 10000;
constexpr int kVertices = 4 * kParticles;
constexpr std::size_t kVertexBytes = 36; // position, colour, one UV

double g_drawNs = 0.0;
double g_copyNs = 0.0;

// One emitter of 10,000 alive particles spread over a cube with their own angles, drawn by one kind-0
// record with opaque white curves.
struct QuadStage {
    QuadStage() : particles(kParticles) {
        gpu.context()->setRecording(false);
        const Fx::ShaderPair pair = Fx::fxShaderDx11::fixedEntry(1);
        gpu.shaders(pair.code, pair.variant);
        Fx::fxShaderDx11::getInstance()->initialize();
        Fx::fxRenderDx11::getInstance()->initialize(kVertices);
        particle = TestSupport::Fx00Writer::particle();
        node = TestSupport::Fx00Writer::node(0, 0);
        node.capacity = kParticles;
        draw = TestSupport::Fx00Writer::draw(0);
        for (int c = 0; c < 5; ++c) {
            draw.curves[c] = {1, 0, reinterpret_cast<std::uintptr_t>(&one)};
        }
        set.particleCount = 1;
        set.particles = &particle;
        set.drawCount = 1;
        set.draws = &draw;
        emitter.bind(&set, &node);
        emitter.particles = particles.data();
        for (int i = 0; i < kParticles; ++i) {
            Fx::fxCoreBase& p = particles[static_cast<std::size_t>(i)];
            p.alive = Fx::fxCoreBase::kAlive;
            p.ageFraction = static_cast<float>(i % 100) * 0.01f;
            p.position = {static_cast<float>(i % 20), static_cast<float>(i / 20 % 20),
                          static_cast<float>(i / 400), 1.0f};
            p.rotation = {0.01f * static_cast<float>(i % 7), 0.02f * static_cast<float>(i % 5), 0.0f, 1.0f};
        }
    }
    ~QuadStage() { Fx::fxRenderDx11::getInstance()->release(); }

    TestSupport::ModelGraphics gpu;
    Fx::CurveKey one{0.0f, 1.0f};
    Fx::ParticleRecord particle{};
    Fx::EmitterNode node{};
    Fx::DrawRecord draw{};
    XelEngine::EffectDataSet set;
    Fx::fxEmitterBase emitter;
    std::vector<Fx::fxCoreBase> particles;
};

void BM_QuadsThroughDrawQuads(benchmark::State& state) {
    QuadStage stage;
    Fx::fxRenderDx11* render = Fx::fxRenderDx11::getInstance();
    double total = 0.0;
    std::int64_t count = 0;
    for (auto _ : state) {
        const double begin = threadCpuNanoseconds();
        stage.emitter.drawQuads(stage.draw);
        total += threadCpuNanoseconds() - begin;
        count += kParticles;
        if (render->current().batchesDropped != 0) {
            state.SkipWithError("quads were dropped");
            break;
        }
        render->endFrame();
    }
    g_drawNs = total / static_cast<double>(count);
    state.SetItemsProcessed(count);
}
BENCHMARK(BM_QuadsThroughDrawQuads)->Unit(benchmark::kMillisecond);

void BM_MemcpyBaseline(benchmark::State& state) {
    std::vector<std::uint8_t> source(kVertices * kVertexBytes, 1);
    std::vector<std::uint8_t> target(source.size());
    double total = 0.0;
    std::int64_t count = 0;
    for (auto _ : state) {
        const double begin = threadCpuNanoseconds();
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        total += threadCpuNanoseconds() - begin;
        count += kParticles;
    }
    g_copyNs = total / static_cast<double>(count);
    state.SetItemsProcessed(count);
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        std::printf("%d kind-0 quads (thread CPU): drawQuads %.1f ns per particle, memcpy %.1f ns per "
                    "particle, ratio "
                    "%.1f (goal <= 20)\n",
                    kParticles, g_drawNs, g_copyNs, g_copyNs > 0.0 ? g_drawNs / g_copyNs : 0.0);
    });
}
