// Particle spawn and update: 10,000 particles spawned and aged for ten frames through fxCoreBase against
// a plain loop that integrates the same number of positions and evaluates as many two-key curves.
#include "Runtime/Private/Effect/FxMath.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "SampleGame/Writers/Fx00Writer.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Both benchmarks do the same shape of work in each pass: fill every particle, then step the whole
// array once per frame, with the clock read around the two together. Each divides its total by the
// particles handled and leaves nanoseconds per particle in a global, from which main prints the
// ratio. The curves on both sides come from twoKeys and share one key table, so curve data costs
// the same in either loop.
constexpr int kParticles = 10000;
constexpr int kFrames = 10;
// Curves an update of a free-flying particle evaluates: damping, acceleration, three scale and three
// rotation curves.
constexpr int kCurvesPerUpdate = 8;

double g_particleNs = 0.0;
double g_plainNs = 0.0;

const std::vector<Fx::CurveKey> g_keys = {{0.0f, 1.0f}, {1.0f, 0.5f}};

// The curve stores the address of the keys as an integer and owns nothing, so g_keys must stay
// alive and unchanged while any curve is in use.
Fx::fxCurve twoKeys() {
    return {2, 0, reinterpret_cast<std::uintptr_t>(g_keys.data())};
}

double nanoseconds(Clock::time_point begin) {
    return std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
}

void BM_ParticlesThroughFxCoreBase(benchmark::State& state) {
    Fx::ParticleRecord record = TestSupport::Fx00Writer::particle();
    record.gravity = 1.0f;
    record.accelerationHi = 0.1f;
    // These are the eight curves that kCurvesPerUpdate counts: 1 + 1 + 3 + 3. Change the two
    // together, or the plain loop no longer evaluates as many.
    for (Fx::fxCurve* c : {&record.damping, &record.acceleration, &record.scale[0], &record.scale[1],
                           &record.scale[2], &record.rotation[0], &record.rotation[1], &record.rotation[2]}) {
        *c = twoKeys();
    }
    record.rotationSpeedHi = {0.1f, 0.1f, 0.1f};
    Fx::EmitterNode node = TestSupport::Fx00Writer::node(0, 0);
    node.shapeVectors[0] = {1.0f, 1.0f, 1.0f};
    node.shapeVectors[3] = {1.0f, 2.0f, 1.0f};
    Fx::DrawRecord draw = TestSupport::Fx00Writer::draw();
    Fx::fxEmitterState emitter;
    // The emitter holds plain pointers to these locals, which therefore have to outlive the
    // spawning below.
    emitter.node = &node;
    emitter.record = &record;
    emitter.draw = &draw;
    // Made once, outside the timing; each pass spawns into the same slots again.
    std::vector<Fx::fxCoreBase> particles(kParticles);
    double total = 0.0;
    std::int64_t count = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        for (Fx::fxCoreBase& p : particles) {
            Fx::fxCoreBase::spawn(p, emitter, emitter.worldMatrix, nullptr);
        }
        for (int frame = 0; frame < kFrames; ++frame) {
            for (Fx::fxCoreBase& p : particles) {
                Fx::fxCoreBase::update(p, record, draw, static_cast<std::int16_t>(frame), nullptr);
            }
        }
        total += nanoseconds(begin);
        // Counts particles, not updates, so the result covers one spawn and ten updates: a pass of
        // 20 ms gives 20,000,000 / 10,000 = 2,000 ns.
        count += kParticles;
        benchmark::DoNotOptimize(particles.data());
    }
    g_particleNs = total / static_cast<double>(count);
}
BENCHMARK(BM_ParticlesThroughFxCoreBase)->Unit(benchmark::kMillisecond);

// Every curve result is stored in the particle, though only the first is used again, so the
// evaluations have somewhere to go.
struct Plain {
    Xellib::Vector4 position, velocity;
    float age, values[kCurvesPerUpdate];
};

void BM_PlainLoopBaseline(benchmark::State& state) {
    const Fx::fxCurve curve = twoKeys();
    std::vector<Plain> particles(kParticles);
    double total = 0.0;
    std::int64_t count = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        for (Plain& p : particles) {
            p.position = Fx::randomRange(Xellib::Vector4{-1, -1, -1, 1}, Xellib::Vector4{1, 1, 1, 1});
            p.velocity = Fx::randomRange(Xellib::Vector4{0, 1, 0, 1}, Xellib::Vector4{1, 2, 1, 1});
            p.age = 0.0f;
        }
        for (int frame = 0; frame < kFrames; ++frame) {
            for (Plain& p : particles) {
                p.age += 1.0f;
                // Age grows by one each frame, so t goes from 1/60 to 10/60 and stays between 0
                // and 1.
                const float t = p.age / 60.0f;
                for (float& v : p.values) {
                    v = Fx::fxCurve::evaluate(curve, t);
                }
                // Only the first curve scales the movement, in the way a damping factor would; the
                // other seven are there for their cost.
                p.position.x += p.velocity.x * p.values[0];
                p.position.y += p.velocity.y * p.values[0];
                p.position.z += p.velocity.z * p.values[0];
            }
        }
        total += nanoseconds(begin);
        count += kParticles;
        benchmark::DoNotOptimize(particles.data());
    }
    g_plainNs = total / static_cast<double>(count);
}
BENCHMARK(BM_PlainLoopBaseline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        // Printed even when a benchmark was filtered out; the ratio is then 0.00 if the plain loop
        // has no time to divide by.
        std::printf(
            "%d particles, spawn and %d updates: fxCoreBase %.0f ns per particle, plain loop %.0f ns per "
            "particle, ratio %.2f (goal <= 3)\n",
            kParticles, kFrames, g_particleNs, g_plainNs, g_plainNs > 0.0 ? g_particleNs / g_plainNs : 0.0);
    });
}
