// Setting 20 named constants and committing them for one draw, against a plain memcpy of the same bytes
// into the slot's shadow: ns per draw and the ratio. Frames of 200 draws; between frames the caches are
// flushed by streaming through 32 MiB, as a frame's other work would (not timed).
#include "Xellib/Source/Graphic/ConstantEngine.h"

#include "bench/BenchChain.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/HashName.h"

namespace {

using Xellib::ConstantEngine;

// Also sizes the table of source values, which holds a separate set for each draw of a frame.
constexpr int kDrawsPerFrame = 200;

// A per-object mix as a model draw sets it: 4 matrices, 12 float4 and 4 floats, 464 bytes in slot 0.
struct Named {
    // type goes to the engine with the hashed name, while bytes is used by the memcpy baseline
    // alone. The two must agree, or the sides would move different amounts of data.
    const char* name;
    std::int32_t type;
    std::uint32_t bytes;
};
constexpr Named kSet[20] = {
    {"WorldViewProject", 0, 64}, {"Local", 0, 64},      {"LocalInv", 0, 64},
    {"LocalIT", 0, 64},          {"Color", 2, 16},      {"GlobalColor", 2, 16},
    {"ColorScale", 2, 16},       {"RimParam", 2, 16},   {"AddRimParam", 2, 16},
    {"MaskParam", 2, 16},        {"UVOffset", 2, 16},   {"UVScale", 2, 16},
    {"CharaParameter", 2, 16},   {"AlphaParam", 2, 16}, {"OutlineColor", 2, 16},
    {"InstancingParam", 2, 16},  {"OutlineBase", 4, 4}, {"DitherStart", 4, 4},
    {"MaterialID", 4, 4},        {"AppRimPower", 4, 4},
};

// Sets up the engine once per benchmark run, outside the timed part. hashes and list follow the
// order of kSet, so constant c has the same index in all three.
struct Fixture {
    Fixture() {
        // The chain is a member and is already constructed here; it is made current before the
        // engine is fetched and its buffer initialised.
        Xellib::setCurrentSwapChain(&chain);
        engine = ConstantEngine::getInstance();
        engine->buffer(0).initialize(ConstantEngine::kBufferSizes[0]);
        for (const Named& n : kSet) {
            hashes.push_back(Xellib::hashName(n.name));
            list.push_back(engine->indexOf(hashes.back(), n.type));
        }
        // Handed over by address once it is complete, so list must not be changed afterwards.
        Xellib::Shader::getInstance()->setCurrentIndexList(0, &list);
        // Per draw a different object: values differ from draw to draw.
        values.resize(kDrawsPerFrame * 16 * 20);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The same constant lies 320 floats further on in the next draw. As 977 is prime, its
            // first value does not repeat within 200 draws: constant 0 starts at 0 in draw 0 and
            // at 80 in draw 1.
            values[i] = static_cast<float>(i % 977) * 0.25f;
        }
        flush.resize(32u << 20);
    }

    // Draw 1, constant 2 starts at (1 * 20 + 2) * 16 = float 352.
    const float* source(int draw, int constant) const {
        return values.data() +
               (static_cast<std::size_t>(draw) * 20 + static_cast<std::size_t>(constant)) * 16;
    }

    void gap(benchmark::State& state) { flushBetweenFrames(state, flush); }

    BenchChain chain;
    ConstantEngine* engine = nullptr;
    std::vector<std::uint32_t> hashes;
    std::vector<std::int32_t> list;
    std::vector<float> values;
    std::vector<char> flush;
};

double g_engineNs = 0.0;
double g_memcpyNs = 0.0;
double g_unchangedNs = 0.0;

// Runs drawOne 200 times per iteration and stores the mean time per draw in perDraw. The three
// benchmarks share it, so they differ in the draw alone.
template <typename Draw> void frames(benchmark::State& state, double& perDraw, Draw drawOne) {
    Fixture f;
    std::int64_t draws = 0;
    double timed = 0.0;
    for (auto _ : state) {
        f.gap(state);
        const auto begin = std::chrono::steady_clock::now();
        // Inside the timed part and done for the memcpy baseline as well, so its cost, spread over
        // 200 draws, is on both sides of the ratio.
        f.engine->markAllDirty();
        for (int d = 0; d < kDrawsPerFrame; ++d) {
            drawOne(f, d);
        }
        timed += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
        draws += kDrawsPerFrame;
    }
    perDraw = draws > 0 ? timed / static_cast<double>(draws) : 0.0;
    state.SetItemsProcessed(draws);
}

void BM_MemcpyIntoShadow(benchmark::State& state) {
    frames(state, g_memcpyNs, [](Fixture& f, int d) {
        std::uint8_t* out = f.engine->buffer(0).shadow();
        for (int c = 0; c < 20; ++c) {
            // Packs the constants one after another; out ends 464 bytes past the start of the
            // shadow. Every draw writes the same place again.
            std::memcpy(out, f.source(d, c), kSet[c].bytes);
            out += kSet[c].bytes;
        }
        // Together with the clobber this makes the compiler treat the shadow as read after each
        // draw; otherwise it could drop copies that the next draw overwrites.
        benchmark::DoNotOptimize(f.engine->buffer(0).shadow());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_MemcpyIntoShadow);

void BM_SetTwentyAndCommit(benchmark::State& state) {
    frames(state, g_engineNs, [](Fixture& f, int d) {
        for (int c = 0; c < 20; ++c) {
            // The hash was worked out in the fixture, so the time covers finding the constant by
            // hash and storing it, not hashing its name.
            f.engine->set(kSet[c].type, f.hashes[static_cast<std::size_t>(c)], f.source(d, c), 1);
        }
        f.engine->commit();
    });
}
BENCHMARK(BM_SetTwentyAndCommit);

// The same object drawn again: nothing changed, so nothing is uploaded.
void BM_SetTwentyUnchangedAndCommit(benchmark::State& state) {
    // The draw number is ignored and the values of draw 0 are set each time.
    frames(state, g_unchangedNs, [](Fixture& f, int) {
        for (int c = 0; c < 20; ++c) {
            f.engine->set(kSet[c].type, f.hashes[static_cast<std::size_t>(c)], f.source(0, c), 1);
        }
        f.engine->commit();
    });
}
BENCHMARK(BM_SetTwentyUnchangedAndCommit);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        // A ratio needs both figures, so a line is left out when either of its benchmarks was
        // filtered out.
        if (g_engineNs > 0.0 && g_memcpyNs > 0.0) {
            std::printf(
                "20 named constants set + commit: %.1f ns per draw; memcpy of the same 464 bytes: %.1f ns; "
                "ratio %.2f\n",
                g_engineNs, g_memcpyNs, g_engineNs / g_memcpyNs);
        }
        if (g_unchangedNs > 0.0 && g_memcpyNs > 0.0) {
            std::printf("unchanged values (no upload): %.1f ns per draw; ratio %.2f\n", g_unchangedNs,
                        g_unchangedNs / g_memcpyNs);
        }
    });
}
