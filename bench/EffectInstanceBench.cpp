// Advancing playing effects: 128 instances of 4 emitters with 64 particles each, through their handles,
// against the bare particle updates of as many particles with the same record (the particle benchmark's
// floor). The difference is what instances and emitters add.
#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Effect/EffectPlay.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/Writers/Fx00Writer.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// 128 x 4 x 64 makes 32,768 particles, and with 10 frames 327,680 particle updates per iteration.
constexpr int kInstances = 128;
constexpr int kUnits = 4;
constexpr int kParticles = 64;
constexpr int kFrames = 10;

double g_instanceNs = 0.0;
double g_bareNs = 0.0;

// Both benchmarks use these two keys. They live at namespace scope because twoKeys stores their
// address, which must stay valid while the bare updates run.
const std::vector<Fx::CurveKey> g_keys = {{0.0f, 1.0f}, {1.0f, 0.5f}};

// A looping particle that keeps flying: gravity, acceleration and the scale and rotation curves.
Fx::ParticleRecord record() {
    Fx::ParticleRecord r = TestSupport::Fx00Writer::particle();
    // Equal bounds leave no spread, so every particle gets the same life.
    r.lifeLo = r.lifeHi = 1.0f;
    r.lifeMode = 1;
    r.gravity = 1.0f;
    r.accelerationHi = 0.1f;
    r.rotationSpeedHi = {0.1f, 0.1f, 0.1f};
    return r;
}

// Refers to the keys by address, for a record used directly in memory. The record written into the
// effect image refers to them by the index the writer returned.
Fx::fxCurve twoKeys() {
    return {2, 0, reinterpret_cast<std::uintptr_t>(g_keys.data())};
}

// Gives the same curve to eight fields: damping, acceleration and three axes each of scale and
// rotation. Both benchmarks go through here, so their records differ only in how the curve names
// its keys.
void setCurves(Fx::ParticleRecord& r, Fx::fxCurve curve) {
    for (Fx::fxCurve* c : {&r.damping, &r.acceleration, &r.scale[0], &r.scale[1], &r.scale[2], &r.rotation[0],
                           &r.rotation[1], &r.rotation[2]}) {
        *c = curve;
    }
}

double nanoseconds(Clock::time_point begin) {
    return std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
}

// Writes an effect image, registers it, starts 128 instances and times only their updates. The
// locals also back the engine while it runs, so the cleanup at the end must stay ahead of their
// destruction.
void BM_InstancesThroughHandles(benchmark::State& state) {
    std::vector<Xellib::Vector4> arena(1u << 20);
    XelEngine::EngineMemory memory;
    // The vector counts Vector4 elements but the arena size is given in bytes, hence the
    // multiplication. Using Vector4 also gives the storage that type's alignment.
    memory.setCpuArena(arena.data(), static_cast<std::uint32_t>(arena.size() * sizeof(Xellib::Vector4)));
    XelEngine::setEngineMemory(&memory);

    TestSupport::Fx00Writer w;
    const std::int32_t first = w.keys(g_keys);
    Fx::ParticleRecord r = record();
    setCurves(r, TestSupport::Fx00Writer::curve(first, 2));
    Fx::EmitterNode node = TestSupport::Fx00Writer::node(0, 0);
    node.capacity = kParticles;
    node.perEmission = -1;
    node.shapeVectors[0] = {1.0f, 1.0f, 1.0f};
    node.shapeVectors[3] = {1.0f, 2.0f, 1.0f};
    w.add(r).add(TestSupport::Fx00Writer::draw()).add(node);
    std::vector<Fx::EffectUnit> units;
    for (int u = 0; u < kUnits; ++u) {
        Fx::EffectUnit unit = TestSupport::Fx00Writer::unit(0);
        // One bit chosen by u % 3: the four units get 1, 2, 4 and 1 again, so the instances mix
        // three placements.
        unit.placement = static_cast<std::uint8_t>(1u << (u % 3));
        units.push_back(unit);
    }
    w.effect("bench", units);
    const std::vector<std::uint8_t> image = w.build();
    XelEngine::EffectData data;
    // Points into the local image, which therefore has to stay alive and unchanged until
    // unregisterAll below.
    data.image = image.data();
    data.size = static_cast<std::uint32_t>(image.size());
    XelEngine::EffectManager* manager = XelEngine::EffectManager::getInstance();
    manager->registerEffectData(data, "bench");

    std::vector<std::unique_ptr<XelEngine::EffectPlay>> handles;
    for (int i = 0; i < kInstances; ++i) {
        // Each handle has its own allocation because play receives it by reference: its address
        // stays the same when the vector grows.
        handles.push_back(std::make_unique<XelEngine::EffectPlay>());
        XelEngine::EffectPlayRequest request;
        request.name = "bench";
        manager->play(request, *handles.back());
    }
    double total = 0.0;
    std::int64_t count = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame) {
            // All instances advance one frame before any of them starts the next, as in a running
            // game.
            for (auto& handle : handles) {
                handle->update(1.0f);
            }
        }
        total += nanoseconds(begin);
        // Counts each emitter at its full capacity of 64 particles. Starting with a 64-bit factor
        // makes the whole product 64-bit.
        count += std::int64_t{kInstances} * kUnits * kParticles * kFrames;
    }
    g_instanceNs = total / static_cast<double>(count);
    // The order matters: first the handles go, then the registered effect, then the engine's
    // pointer to memory. Only after that do the locals holding the image and the arena disappear.
    handles.clear();
    manager->unregisterAll();
    XelEngine::setEngineMemory(nullptr);
}
BENCHMARK(BM_InstancesThroughHandles)->Unit(benchmark::kMillisecond);

void BM_BareParticleUpdates(benchmark::State& state) {
    Fx::ParticleRecord r = record();
    setCurves(r, twoKeys());
    Fx::EmitterNode node = TestSupport::Fx00Writer::node(0, 0);
    // The same two shape vectors as in the instance benchmark, so the particles spawn from the
    // same shape.
    node.shapeVectors[0] = {1.0f, 1.0f, 1.0f};
    node.shapeVectors[3] = {1.0f, 2.0f, 1.0f};
    Fx::DrawRecord draw = TestSupport::Fx00Writer::draw();
    Fx::fxEmitterState emitter;
    // The emitter keeps the addresses of these locals, which are declared before it and so outlive
    // it.
    emitter.node = &node;
    emitter.record = &r;
    emitter.draw = &draw;
    std::vector<Fx::fxCoreBase> particles(std::size_t{kInstances} * kUnits * kParticles);
    // All 32,768 particles are spawned before the clock starts, so only their updates are
    // measured.
    for (Fx::fxCoreBase& p : particles) {
        Fx::fxCoreBase::spawn(p, emitter, emitter.worldMatrix, nullptr);
    }
    // Matches the 1.0 passed to each handle's update, so both benchmarks advance their particles
    // by the same step.
    Fx::setFrameStep(1.0f);
    double total = 0.0;
    std::int64_t count = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame) {
            for (Fx::fxCoreBase& p : particles) {
                // The frame number runs from 0 to 9 and starts again with each iteration, so it
                // fits 16 bits however long the benchmark runs.
                Fx::fxCoreBase::update(p, r, draw, static_cast<std::int16_t>(frame), nullptr);
            }
        }
        total += nanoseconds(begin);
        count += static_cast<std::int64_t>(particles.size()) * kFrames;
        benchmark::DoNotOptimize(particles.data());
    }
    g_bareNs = total / static_cast<double>(count);
}
BENCHMARK(BM_BareParticleUpdates)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        std::printf(
            "%d instances x %d emitters x %d particles, %d updates: through instances %.1f ns per particle, "
            "bare updates %.1f ns per particle, ratio %.2f (goal <= 1.3)\n",
            kInstances, kUnits, kParticles, kFrames, g_instanceNs, g_bareNs,
            g_bareNs > 0.0 ? g_instanceNs / g_bareNs : 0.0);
    });
}
