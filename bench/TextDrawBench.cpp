// Drawing a text of the sample's own lines (measure, lay out, build and batch its quads), left-aligned and
// centred, against the floor of the same work: hashing each drawn character's bytes and finding its glyph.
// The sample's texts carry no style tags, so neither does this one. The stand-in device is left out: its
// vertex-buffer copy stands for the driver, not for the text path. Both run on this thread alone and are
// timed by its CPU, so a busy machine charges neither with another process's slices.
// Prints ns per character, the ratio and the heap allocations per draw.
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "Xellib/Source/Font/DrawContext.h"
#include "Xellib/Source/Font/FontResource.h"
#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/Font/TextLayout.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/support/FontSets.h"
#include "tests/support/TempDir.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"
#include "bench/CountingNew.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Lines the sample shows: a talk line, a key help, notices, a quest line and a question, as one panel.
constexpr const char* kText = "Keep moving. The big one will not wait long.\n"
                              "Decide: choose  Square: reset  Cancel: back\n"
                              "New illustrations are open in the gallery.\n"
                              "New rings are sold in the shop.\n"
                              "Quest 3: reach its three tiers.\n"
                              "Put back the default music?";

bool isLineBreak(char c) {
    return c == '\r' || c == '\n';
}

struct Fixture {
    TestSupport::TempDir dir{true};
    TestSupport::FontSets fonts;
    const Xellib::Font::FontSet* set = nullptr;
    std::string text = kText;
    std::int64_t glyphs = 0; // characters drawn: all but the line breaks

    Fixture() {
        fonts.add("Bench", TestSupport::asciiFont());
        set = Xellib::Font::Resource::find(Xellib::hashName("Bench"));
        glyphs =
            static_cast<std::int64_t>(text.size() - std::count_if(text.begin(), text.end(), isLineBreak));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double g_drawNanoseconds = 0.0;
double g_centredNanoseconds = 0.0;
double g_floorNanoseconds = 0.0;
double g_allocationsPerDraw = 0.0;
double g_centredAllocationsPerDraw = 0.0;

template <typename Work> void timed(benchmark::State& state, double& perCharacter, Work work) {
    std::int64_t characters = 0;
    const double begin = threadCpuNanoseconds();
    for (auto _ : state) {
        work();
        characters += fixture().glyphs;
    }
    const double total = threadCpuNanoseconds() - begin;
    perCharacter = characters > 0 ? total / static_cast<double>(characters) : 0.0;
    state.SetItemsProcessed(characters);
}

void BM_HashAndFindEachGlyph(benchmark::State& state) {
    Fixture& f = fixture();
    const Xellib::Font::RenderModule::Utf8Calc utf8;
    timed(state, g_floorNanoseconds, [&] {
        std::uintptr_t sink = 0;
        for (const char* at = f.text.c_str(); *at != 0;) {
            if (isLineBreak(*at)) {
                ++at;
                continue;
            }
            const std::uint32_t count = utf8.getByteCount(at);
            sink += reinterpret_cast<std::uintptr_t>(
                f.set->findGlyph(Xellib::Font::RenderModule::hashCharacter(at, count)));
            at += count;
        }
        benchmark::DoNotOptimize(sink);
    });
}
BENCHMARK(BM_HashAndFindEachGlyph);

// One line drawn with the given horizontal alignment: left needs no measuring walk, centred does.
void drawLine(benchmark::State& state, std::int32_t alignH, double& perCharacter, double& allocations) {
    Fixture& f = fixture();
    Xellib::Font::DrawParam param;
    param.fontSet = f.set;
    param.alignH = alignH;
    {
        Xellib::Font::DrawContext warm;
        warm.drawText(f.text.c_str(), -1, param); // resolves the set's texture once
    }
    const std::int64_t before = g_allocations.load();
    std::int64_t draws = 0;
    timed(state, perCharacter, [&] {
        Xellib::Font::DrawContext context;
        benchmark::DoNotOptimize(context.drawText(f.text.c_str(), -1, param));
        ++draws;
    });
    allocations =
        draws > 0 ? static_cast<double>(g_allocations.load() - before) / static_cast<double>(draws) : 0.0;
}

void BM_DrawText(benchmark::State& state) {
    drawLine(state, 0, g_drawNanoseconds, g_allocationsPerDraw);
}
BENCHMARK(BM_DrawText);

void BM_DrawTextCentred(benchmark::State& state) {
    drawLine(state, 1, g_centredNanoseconds, g_centredAllocationsPerDraw);
}
BENCHMARK(BM_DrawTextCentred);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        const auto ratio = [](double ns) { return g_floorNanoseconds > 0.0 ? ns / g_floorNanoseconds : 0.0; };
        std::printf(
            "drawText: %.2f ns per character, centred %.2f, hash and find: %.2f ns per character (thread "
            "CPU), ratio %.2f, centred %.2f (goal <= 3); heap allocations per draw of %lld characters: "
            "%.2f\n",
            g_drawNanoseconds, g_centredNanoseconds, g_floorNanoseconds, ratio(g_drawNanoseconds),
            ratio(g_centredNanoseconds), static_cast<long long>(fixture().glyphs),
            std::max(g_allocationsPerDraw, g_centredAllocationsPerDraw));
    });
}
