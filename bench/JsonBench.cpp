// Parsing a 5 MB JSON document (objects, arrays, numbers, strings with escapes) into a document:
// MB/s of the game's reader, against a well-known C++ reader on the same bytes in the same run.
// Both build and free a whole document per parse with their default allocators. The paired runs time
// parses by the process's CPU clock, each reader's right after one of its own, alternating which
// reader goes first. The first pair runs on
// the C heap as configured by default, which hands freed memory back to the system, so each parse also
// pays for faulting fresh pages in; the second keeps the heap's memory (no trimming, no mmap) to show
// the readers' own work.
#include "Xellib/Source/Resource/Hockey.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

#if __has_include(<rapidjson/document.h>)
#include <rapidjson/document.h>
#define HAVE_BASELINE 1
#else
#define HAVE_BASELINE 0
#endif

namespace {

// Font-set-like records with nested arrays and objects, until the text reaches 5 MB.
std::string makeDocument() {
    std::mt19937 random(42);
    std::string text = "{\"FontSet\": [\n";
    const char* names[] = {"body",         "title",     "ruby", "caption", "menu_\\\"big\\\"",
                           "line\\nbreak", "tab\\tname"};
    int record = 0;
    while (text.size() < 5u * 1024 * 1024) {
        if (record > 0) {
            text += ",\n";
        }
        text +=
            "  {\"FontName\": \"" + std::string(names[random() % 7]) + "_" + std::to_string(record) + "\", ";
        text += "\"Scale\": " + std::to_string(0.5 + (random() % 1000) / 400.0) + ", ";
        text += "\"Size\": " + std::to_string(12 + random() % 40) + ", ";
        text += "\"Bold\": " + std::string(random() % 2 ? "true" : "false") + ", ";
        text += "\"Fallback\": null, ";
        text += "\"Kerning\": [";
        for (int i = 0; i < 12; ++i) {
            text += (i ? ", " : "") + std::to_string(static_cast<int>(random() % 200) - 100);
        }
        text += "], \"Color\": {\"r\": " + std::to_string((random() % 256) / 255.0) +
                ", \"g\": " + std::to_string((random() % 256) / 255.0) + ", \"b\": 1.0, \"a\": 1}, ";
        text += "\"Glyphs\": [{\"code\": " + std::to_string(random() % 65536) +
                ", \"text\": \"caf\\u00e9 \\\\ x\"}, "
                "{\"code\": " +
                std::to_string(random() % 65536) + ", \"text\": \"\xE3\x81\x82\xE3\x81\x84\"}]}";
        ++record;
    }
    text += "\n]}";
    return text;
}

const std::string& document() {
    static const std::string text = makeDocument();
    return text;
}

constexpr double kMegabyte = 1024.0 * 1024.0;

// Per-parse process CPU times of the two readers, taken in alternating order within one run.
struct Paired {
    std::vector<double> hockey;
    std::vector<double> baseline;
};
Paired g_defaultHeap;
Paired g_warmHeap;

// Registered last: changes the heap for every later benchmark.
void keepHeapWarm() {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
}

std::size_t parseHockey(const char* text) {
    hockey::document doc;
    doc.parse(text);
    return doc.root().size();
}

#if HAVE_BASELINE
std::size_t parseRapidJson(const char* text) {
    rapidjson::Document doc;
    doc.Parse(text);
    return doc.MemberCount();
}
#endif

template <typename Parse> void parseAll(benchmark::State& state, Parse parse) {
    const std::string& text = document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse(text.c_str()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

template <typename Parse> void timedParse(Parse parse, std::vector<double>& into) {
    const std::int64_t begin = processCpuNanoseconds();
    benchmark::DoNotOptimize(parse(document().c_str()));
    into.push_back(static_cast<double>(processCpuNanoseconds() - begin));
}

// Each iteration gives each reader two parses in a row and times the second, so each is timed on the
// heap its own previous parse left, as a program that parses with one reader sees it. The reader that
// goes first alternates, so both share the machine's load alike.
void pairedRounds(benchmark::State& state, Paired& out) {
    out = {};
    bool hockeyFirst = true;
    std::vector<double> untimed;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == hockeyFirst) {
                timedParse(parseHockey, untimed);
                timedParse(parseHockey, out.hockey);
            } else {
#if HAVE_BASELINE
                timedParse(parseRapidJson, untimed);
                timedParse(parseRapidJson, out.baseline);
#endif
            }
        }
        hockeyFirst = !hockeyFirst;
    }
    // An iteration is four parses of two readers: its rate would mean nothing; the report prints both.
}

constexpr int kRounds = 20;

void BM_Hockey(benchmark::State& state) {
    parseAll(state, parseHockey);
}
BENCHMARK(BM_Hockey)->Unit(benchmark::kMillisecond);

#if HAVE_BASELINE
void BM_RapidJson(benchmark::State& state) {
    parseAll(state, parseRapidJson);
}
BENCHMARK(BM_RapidJson)->Unit(benchmark::kMillisecond);
#endif

void BM_PairedDefaultHeap(benchmark::State& state) {
    pairedRounds(state, g_defaultHeap);
}
BENCHMARK(BM_PairedDefaultHeap)->Iterations(kRounds)->Unit(benchmark::kMillisecond);

void BM_PairedWarmHeap(benchmark::State& state) {
    keepHeapWarm();
    pairedRounds(state, g_warmHeap);
}
BENCHMARK(BM_PairedWarmHeap)->Iterations(kRounds)->Unit(benchmark::kMillisecond);

void report(const char* heap, const Paired& paired) {
    if (paired.hockey.empty()) {
        return;
    }
    const double bytes = static_cast<double>(document().size());
    const double h = median(paired.hockey);
    std::printf("%s: hockey %.1f ms CPU per parse (median of %zu), %.0f MB/s\n", heap, h / 1e6,
                paired.hockey.size(), bytes / kMegabyte / (h / 1e9));
    if (paired.baseline.size() != paired.hockey.size()) {
        std::printf("%s: rapidjson headers not installed: no baseline in this run\n", heap);
        return;
    }
    const double b = median(paired.baseline);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < paired.hockey.size(); ++i) {
        ratios.push_back(paired.hockey[i] / paired.baseline[i]);
    }
    std::printf("%s: rapidjson %.1f ms, %.0f MB/s; hockey takes %.2fx its time (per-round ratios %.2f to "
                "%.2f, median %.2f)\n",
                heap, b / 1e6, bytes / kMegabyte / (b / 1e9), h / b,
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), median(ratios));
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        std::printf("document: %.2f MB\n", static_cast<double>(document().size()) / kMegabyte);
        report("default heap", g_defaultHeap);
        report("warm heap", g_warmHeap);
    });
}
