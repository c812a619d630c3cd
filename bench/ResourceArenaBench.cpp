// Loading many small files through a resource arena against plain fopen/fread of the same files.
#include "Xellib/Source/Resource/Arena.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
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
    }
    ~Tree() {
        std::error_code ec;
        std::filesystem::current_path(root.parent_path(), ec);
        std::filesystem::remove_all(root, ec);
    }
};

Tree& tree() {
    static Tree instance;
    return instance;
}

Xellib::Resource::CreateResult keepBytes(void* data, std::uint32_t, Xellib::Resource::Arena&) {
    return {data, false};
}
void destroyNothing(void*, Xellib::Resource::Arena&) {}

void BM_Fread(benchmark::State& state) {
    Tree& t = tree();
    std::vector<std::unique_ptr<char[]>> buffers(t.names.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < t.names.size(); ++i) {
            const std::string path = "GameData/" + t.names[i];
            std::FILE* f = std::fopen(path.c_str(), "rb");
            std::fseek(f, 0, SEEK_END);
            const long size = std::ftell(f);
            std::fseek(f, 0, SEEK_SET);
            buffers[i].reset(new char[static_cast<std::size_t>(size) + 16]);
            if (std::fread(buffers[i].get() + 16, 1, static_cast<std::size_t>(size), f) !=
                static_cast<std::size_t>(size)) {
                state.SkipWithError("short read");
            }
            std::fclose(f);
        }
        benchmark::DoNotOptimize(buffers.data());
        for (auto& buffer : buffers) {
            buffer.reset();
        }
    }
    state.SetItemsProcessed(state.iterations() * kFileCount);
}

void BM_Arena(benchmark::State& state) {
    Tree& t = tree();
    std::vector<std::max_align_t> block((16u << 20) / sizeof(std::max_align_t));
    Xellib::Resource::Arena arena(block.data(), 16u << 20);
    const Xellib::Resource::Policy policy{&Xellib::Resource::TypeTags::Binary, keepBytes, destroyNothing, 0};
    std::vector<std::uint64_t> ids(t.names.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < t.names.size(); ++i) {
            ids[i] = arena.request(t.names[i], policy);
        }
        for (std::uint64_t id : ids) {
            while (!arena.isReady(id)) {
                std::this_thread::yield();
            }
        }
        for (std::uint64_t id : ids) {
            arena.release(id);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFileCount);
}

BENCHMARK(BM_Fread)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Arena)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Keeps each run's time per iteration so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto fread = reporter.times.find("BM_Fread/min_time:1.000");
    const auto arena = reporter.times.find("BM_Arena/min_time:1.000");
    if (fread != reporter.times.end() && arena != reporter.times.end() && fread->second > 0) {
        std::printf("arena / fread time for %d files of %zu bytes: %.2fx (goal under 1.5x)\n", kFileCount,
                    kFileSize, arena->second / fread->second);
    }
    benchmark::Shutdown();
    return 0;
}
