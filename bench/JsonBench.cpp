// Parsing a 5 MB JSON document (objects, arrays, numbers, strings with escapes) into a document:
// MB/s of the game's reader, against a well-known C++ reader on the same bytes in the same run.
// Both build and free a whole document per iteration with their default allocators. The first pair runs
// on the C heap as configured by default, which hands freed memory back to the system, so each parse
// also pays for faulting fresh pages in; the second pair keeps the heap's memory (no trimming, no mmap)
// to show the readers' own work.
#include "Xellib/Source/Resource/Hockey.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <string>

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

double g_hockeyMBps = 0.0;
double g_baselineMBps = 0.0;
double g_hockeyWarmMBps = 0.0;
double g_baselineWarmMBps = 0.0;

// Registered last: changes the heap for every later benchmark.
void keepHeapWarm() {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
}

template <typename Parse> void parseAll(benchmark::State& state, double& mbps, Parse parse) {
    const std::string& text = document();
    std::int64_t bytes = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse(text.c_str()));
        bytes += static_cast<std::int64_t>(text.size());
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    mbps = seconds > 0.0 ? static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds : 0.0;
    state.SetBytesProcessed(bytes);
}

std::size_t parseHockey(const char* text) {
    hockey::document doc;
    doc.parse(text);
    return doc.root().size();
}

void BM_Hockey(benchmark::State& state) {
    parseAll(state, g_hockeyMBps, parseHockey);
}
BENCHMARK(BM_Hockey)->Unit(benchmark::kMillisecond);

#if HAVE_BASELINE
std::size_t parseRapidJson(const char* text) {
    rapidjson::Document doc;
    doc.Parse(text);
    return doc.MemberCount();
}

void BM_RapidJson(benchmark::State& state) {
    parseAll(state, g_baselineMBps, parseRapidJson);
}
BENCHMARK(BM_RapidJson)->Unit(benchmark::kMillisecond);
#endif

void BM_HockeyWarmHeap(benchmark::State& state) {
    keepHeapWarm();
    parseAll(state, g_hockeyWarmMBps, parseHockey);
}
BENCHMARK(BM_HockeyWarmHeap)->Unit(benchmark::kMillisecond);

#if HAVE_BASELINE
void BM_RapidJsonWarmHeap(benchmark::State& state) {
    keepHeapWarm();
    parseAll(state, g_baselineWarmMBps, parseRapidJson);
}
BENCHMARK(BM_RapidJsonWarmHeap)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        std::printf("document: %.2f MB\n", static_cast<double>(document().size()) / (1024.0 * 1024.0));
        std::printf("default heap: hockey %.0f MB/s\n", g_hockeyMBps);
        std::printf("warm heap:    hockey %.0f MB/s\n", g_hockeyWarmMBps);
        if (g_baselineMBps > 0.0 && g_hockeyMBps > 0.0 && g_baselineWarmMBps > 0.0 &&
            g_hockeyWarmMBps > 0.0) {
            std::printf("default heap: rapidjson %.0f MB/s; hockey takes %.2fx its time\n", g_baselineMBps,
                        g_baselineMBps / g_hockeyMBps);
            std::printf("warm heap:    rapidjson %.0f MB/s; hockey takes %.2fx its time\n",
                        g_baselineWarmMBps, g_baselineWarmMBps / g_hockeyWarmMBps);
        } else {
            std::printf("rapidjson headers not installed: no baseline in this run\n");
        }
    });
}
