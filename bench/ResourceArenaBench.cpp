// Loading many small files through a resource arena against plain fopen/fread of the same files, by the
// CPU time of the whole process (the arena's loader thread included), warm and with the files dropped
// from the page cache before each pass. The caller waits for the loads without spinning, as a game that
// looks once a frame would. The report also gives the wall time of a pass: the loader looks for work every
// 5 ms, so an arena pass includes waiting for its next look.
#include "Xellib/Source/Resource/Arena.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"
#include "bench/ColdCache.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFileCount = 256;
constexpr std::size_t kFileSize = 2048;

// A data tree in a temporary folder that the process works in.
struct Tree {
    std::filesystem::path root;
    std::vector<std::string> names;

    Tree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sabrelune-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root = pattern;
        std::filesystem::create_directories(root / "GameData" / "Small");
        std::filesystem::current_path(root);
        const std::string bytes(kFileSize, 'x');
        for (int i = 0; i < kFileCount; ++i) {
            names.push_back("Small/file" + std::to_string(i) + ".bin");
            std::ofstream("GameData/" + names.back(), std::ios::binary) << bytes;
        }
        // Written pages must reach the disk before they can be dropped from the cache.
        ::sync();
    }
    ~Tree() {
        std::error_code ec;
        std::filesystem::current_path(root.parent_path(), ec);
        std::filesystem::remove_all(root, ec);
    }

    // Asks the kernel to forget the cached pages of every file, so the next pass reads the disk.
    void dropFromCache() const {
        for (const std::string& name : names) {
            dropFromPageCache("GameData/" + name);
        }
    }
};

Tree& tree() {
    static Tree instance;
    return instance;
}

// The plain way: open, measure, read into a buffer, close. The buffers are made once, outside the timing,
// so the baseline pays for no allocation while the arena pays for its own.
bool readAllQuietly(const Tree& t, std::vector<std::vector<char>>& buffers) {
    bool whole = true;
    for (std::size_t i = 0; i < t.names.size(); ++i) {
        const std::string path = "GameData/" + t.names[i];
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) {
            return false;
        }
        std::fseek(f, 0, SEEK_END);
        const auto size = static_cast<std::size_t>(std::ftell(f));
        std::fseek(f, 0, SEEK_SET);
        whole = whole && size <= buffers[i].size() && std::fread(buffers[i].data(), 1, size, f) == size;
        std::fclose(f);
    }
    benchmark::DoNotOptimize(buffers.data());
    return whole;
}

// The loader thread counts the loads it has built and wakes the waiting caller after the last one.
std::mutex g_builtMutex;
std::condition_variable g_builtWake;
int g_built = 0;
int g_wanted = 0;

Xellib::Resource::CreateResult countLoad(void* data, std::uint32_t, Xellib::Resource::Arena&) {
    std::lock_guard lock(g_builtMutex);
    if (++g_built == g_wanted) {
        g_builtWake.notify_one();
    }
    return {data, false};
}
void destroyNothing(void*, Xellib::Resource::Arena&) {}

struct ArenaRun {
    ArenaRun() : block((16u << 20) / sizeof(std::max_align_t)), arena(block.data(), 16u << 20) {}
    std::vector<std::max_align_t> block;
    Xellib::Resource::Arena arena;
};

void loadAllWithArena(const Tree& t, Xellib::Resource::Arena& arena) {
    const Xellib::Resource::Policy policy{&Xellib::Resource::TypeTags::Binary, countLoad, destroyNothing, 0};
    std::vector<std::uint64_t> ids(t.names.size());
    {
        std::lock_guard lock(g_builtMutex);
        g_built = 0;
        g_wanted = static_cast<int>(t.names.size());
    }
    for (std::size_t i = 0; i < t.names.size(); ++i) {
        ids[i] = arena.request(t.names[i], policy);
    }
    {
        std::unique_lock lock(g_builtMutex);
        g_builtWake.wait(lock, [] { return g_built == g_wanted; });
    }
    // The last create has returned; its entry turns ready a moment later under the arena's lock.
    for (std::uint64_t id : ids) {
        while (!arena.isReady(id)) {
            std::this_thread::yield();
        }
    }
    for (std::uint64_t id : ids) {
        arena.release(id);
    }
}

void BM_Fread(benchmark::State& state) {
    const Tree& t = tree();
    const bool cold = state.range(0) != 0;
    std::vector<std::vector<char>> buffers(t.names.size(), std::vector<char>(kFileSize));
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            t.dropFromCache();
            state.ResumeTiming();
        }
        if (!readAllQuietly(t, buffers)) {
            state.SkipWithError("short read");
        }
    }
    state.SetItemsProcessed(state.iterations() * kFileCount);
}

void BM_Arena(benchmark::State& state) {
    const Tree& t = tree();
    const bool cold = state.range(0) != 0;
    ArenaRun run;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            t.dropFromCache();
            state.ResumeTiming();
        }
        loadAllWithArena(t, run.arena);
    }
    state.SetItemsProcessed(state.iterations() * kFileCount);
}

// Argument 0: warm page cache; 1: files dropped from the cache before each pass.
BENCHMARK(BM_Fread)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Arena)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

// Passes of both kinds alternate, so the shared machine's load falls on both alike; the ratio is taken
// from the median pass of each.
void reportInterleaved(bool cold, int rounds) {
    const Tree& t = tree();
    std::vector<std::vector<char>> buffers(t.names.size(), std::vector<char>(kFileSize));
    ArenaRun run;
    std::vector<double> freadCpu;
    std::vector<double> arenaCpu;
    std::vector<double> freadWall;
    std::vector<double> arenaWall;
    for (int round = 0; round < rounds; ++round) {
        for (int kind = 0; kind < 2; ++kind) {
            if (cold) {
                t.dropFromCache();
            }
            const auto wallBegin = std::chrono::steady_clock::now();
            const std::int64_t begin = processCpuNanoseconds();
            if (kind == 0) {
                readAllQuietly(t, buffers);
            } else {
                loadAllWithArena(t, run.arena);
            }
            (kind == 0 ? freadCpu : arenaCpu).push_back(static_cast<double>(processCpuNanoseconds() - begin));
            (kind == 0 ? freadWall : arenaWall)
                .push_back(
                    std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - wallBegin)
                        .count());
        }
    }
    const double f = median(freadCpu);
    const double a = median(arenaCpu);
    std::printf("%s cache, %d files of %zu bytes, %d alternating passes: process CPU per pass fread %.0f us, "
                "arena %.0f us, arena / fread %.2fx (goal <= 1.3x); wall time per pass fread %.0f us, arena "
                "%.0f us\n",
                cold ? "cold" : "warm", kFileCount, kFileSize, rounds, f / 1000.0, a / 1000.0, a / f,
                median(freadWall) / 1000.0, median(arenaWall) / 1000.0);
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        reportInterleaved(false, 101);
        reportInterleaved(true, 21);
    });
}
