// One frame of a 100-node motion evaluated in each key encoding, and two poses blended, against a plain
// loop that linearly interpolates the same data (three float4 keys a node: translation, rotation, scale):
// ns per node and the ratio. Playback runs forward with a slightly uneven frame step and interpolation on,
// as the model animation component plays; the "frame gap" runs evict the caches between calls, as the
// rest of a real frame does, and time only the call.
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Graphic/Qmd/QmoFusion.h"
#include "Xellib/Source/Graphic/Qmd/QmoInstance.h"

#include "SampleGame/Writers/QmoWriter.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using TestSupport::QmoWriter;
using W = TestSupport::QmoWriter;

constexpr int kNodes = 100;
constexpr std::int16_t kFrames = 60;
constexpr float kFrameStep = 1.03f;

// Rotation keyed on every frame on all three axes, the root also moving every frame, the rest holding
// one translation and one scale key: the shape of captured character motion.
std::vector<std::uint8_t> characterMotion(W::Kind kind) {
    const float unit = kind == W::kQuantised ? 1.0f / 9.5875264e-5f : 1.0f;
    QmoWriter w;
    w.kind(kind).frames(kFrames).positionScale(100.0f);
    for (int n = 0; n < kNodes; ++n) {
        w.node("joint" + std::to_string(n));
        const float phase = 0.1f * float(n);
        for (int axis = 0; axis < 3; ++axis) {
            const int channel = W::kRx + axis;
            for (std::int16_t f = 0; f < kFrames; ++f) {
                w.key(channel, static_cast<std::uint16_t>(f),
                      0.5f * std::sin(phase + 0.1f * f + axis) * unit);
            }
        }
        if (n == 0) {
            for (std::int16_t f = 0; f < kFrames; ++f) {
                w.key(W::kTz, static_cast<std::uint16_t>(f), kind == W::kQuantised ? 3.0f * f : 0.03f * f);
            }
        } else {
            w.key(W::kTy, 0, kind == W::kQuantised ? 10.0f : 0.1f);
        }
        w.key(W::kSx, 0, kind == W::kQuantised ? 100.0f : 1.0f);
    }
    return w.build();
}

struct Playing {
    explicit Playing(W::Kind kind) : image(characterMotion(kind)), copy(image.size()), matrices(kNodes) {
        motion.construct(image.data(), image.size(), copy.data());
        instance.construct(kNodes, nullptr);
        instance.setMatrices(matrices.data());
        instance.setInterpolate(true);
        instance.setMotionOrder(true);
        instance.bindMotion(&motion);
    }
    void evaluate() {
        motion.evaluate(instance.getRecords(), kNodes, matrices.data(), frame, true, false);
        frame += kFrameStep;
        if (frame >= kFrames - 1) {
            frame -= kFrames - 1;
        }
    }
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> copy;
    Xellib::CQmo motion;
    Xellib::CQmoInstance instance;
    std::vector<Xellib::Matrix44> matrices;
    float frame = 0.0f;
};

// The floor: keys as float4 triples per node and frame, lerped between two frames.
struct Floor {
    struct alignas(16) Float4 {
        float v[4];
    };
    Floor() : keys(std::size_t(kNodes) * kFrames * 3), out(std::size_t(kNodes) * 3) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            keys[i] = Float4{{float(i), float(i) * 0.5f, 1.0f, 0.0f}};
        }
    }
    void evaluate() {
        const int f = static_cast<int>(frame);
        const float t = frame - float(f);
        for (int n = 0; n < kNodes; ++n) {
            const Float4* a = &keys[(std::size_t(n) * kFrames + f) * 3];
            const Float4* b = a + 3;
            Float4* o = &out[std::size_t(n) * 3];
            for (int k = 0; k < 3; ++k) {
                for (int c = 0; c < 4; ++c) {
                    o[k].v[c] = a[k].v[c] + (b[k].v[c] - a[k].v[c]) * t;
                }
            }
        }
        frame += kFrameStep;
        if (frame >= kFrames - 1) {
            frame -= kFrames - 1;
        }
    }
    std::vector<Float4> keys;
    std::vector<Float4> out;
    float frame = 0.0f;
};

// The two poses are either one frame in two encodings (rotations a hair apart, so slerp takes its
// straight line) or a third of the clip apart, as when a fusion fades between two motions (slerp's arc).
struct Blend {
    explicit Blend(float apart) : a(W::kKey8), b(W::kQuantised), out(kNodes) {
        b.frame = apart;
        a.evaluate();
        b.evaluate();
    }
    void evaluate() {
        for (int n = 0; n < kNodes; ++n) {
            Xellib::blendPose(out[n], a.matrices[n], b.matrices[n], t);
        }
        t = t > 0.9f ? 0.1f : t + 0.1f;
    }
    Playing a;
    Playing b;
    std::vector<Xellib::Matrix44> out;
    float t = 0.1f;
};

// What the rest of a frame does to the caches: walks far more memory than they hold.
void evictCaches() {
    static std::vector<std::uint64_t> other(std::size_t(32) << 20 >> 3);
    for (std::size_t i = 0; i < other.size(); i += 8) {
        other[i] += 1;
    }
    benchmark::ClobberMemory();
}

// Mean and median ns per node of each run: on a shared machine the few calls that lose the processor
// carry the mean, so the median call is printed beside it.
std::map<std::string, double> g_perNode;
std::map<std::string, double> g_medianPerNode;

template <typename Work> void run(benchmark::State& state, const std::string& name, Work& work, bool gap) {
    double total = 0.0;
    std::int64_t calls = 0;
    std::vector<double> perCall;
    for (auto _ : state) {
        if (gap) {
            evictCaches();
        }
        const auto begin = std::chrono::steady_clock::now();
        work.evaluate();
        benchmark::ClobberMemory();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds);
        total += seconds;
        ++calls;
        perCall.push_back(seconds);
    }
    state.counters["ns_per_node"] = benchmark::Counter(total * 1e9 / double(calls) / kNodes);
    g_perNode[name + (gap ? " (frame gap)" : "")] = total * 1e9 / double(calls) / kNodes;
    if (!perCall.empty()) {
        std::nth_element(perCall.begin(), perCall.begin() + perCall.size() / 2, perCall.end());
        g_medianPerNode[name + (gap ? " (frame gap)" : "")] = perCall[perCall.size() / 2] * 1e9 / kNodes;
    }
}

void report(const std::map<std::string, double>& perNode, const char* call) {
    for (const char* gap : {"", " (frame gap)"}) {
        const auto floor = perNode.find(std::string("floor") + gap);
        if (floor == perNode.end() || floor->second <= 0.0) {
            continue;
        }
        std::printf("%sfloor%s: %.2f ns per node (3 float4 lerps)\n", call, gap, floor->second);
        for (const char* name : {"quantised 4-byte keys", "8-byte keys", "16-byte keys", "blend of two poses",
                                 "blend of two different poses"}) {
            const auto found = perNode.find(std::string(name) + gap);
            if (found != perNode.end()) {
                std::printf("  %s%s: %.2f ns per node, %.2fx the floor\n", name, gap, found->second,
                            found->second / floor->second);
            }
        }
    }
}

void BM_Floor(benchmark::State& state) {
    Floor floor;
    run(state, "floor", floor, state.range(0) != 0);
}
BENCHMARK(BM_Floor)->Arg(0)->Arg(1)->UseManualTime();

void BM_Evaluate(benchmark::State& state) {
    static const char* const names[] = {"quantised 4-byte keys", "8-byte keys", "16-byte keys"};
    const auto kind = static_cast<W::Kind>(state.range(0));
    Playing playing(kind);
    run(state, names[kind], playing, state.range(1) != 0);
}
BENCHMARK(BM_Evaluate)->ArgsProduct({{0, 1, 2}, {0, 1}})->UseManualTime();

void BM_BlendTwoPoses(benchmark::State& state) {
    Blend blend(0.0f);
    run(state, "blend of two poses", blend, state.range(0) != 0);
}
BENCHMARK(BM_BlendTwoPoses)->Arg(0)->Arg(1)->UseManualTime();

void BM_BlendTwoDifferentPoses(benchmark::State& state) {
    Blend blend(kFrames / 3 + 0.5f);
    run(state, "blend of two different poses", blend, state.range(0) != 0);
}
BENCHMARK(BM_BlendTwoDifferentPoses)->Arg(0)->Arg(1)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        report(g_perNode, "");
        report(g_medianPerNode, "median call, ");
    });
}
