// Loading one pack of 200 small DDS textures through the resource database (loader thread, texture
// creation on the device included) against reading the same bytes with fopen/fread, by the CPU time of
// the whole process, warm and with the file dropped from the page cache before each pass. The caller
// sleeps between looks, as a game polling once a frame would, so waiting costs it no CPU.
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/Resource/Database.h"
#include "Xellib/Source/Resource/System.h"
#include "tests/support/GraphicsDevice.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"
#include "bench/ColdCache.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kTextureCount = 200;
constexpr const char* kName = "Tex/pack.qmt2";

struct Tree {
    std::filesystem::path root;
    std::size_t size = 0;

    Tree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sabrelune-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root = pattern;
        std::filesystem::create_directories(root / "GameData" / "Tex");
        std::filesystem::current_path(root);
        std::vector<std::vector<std::uint8_t>> images;
        for (int i = 0; i < kTextureCount; ++i) {
            TestSupport::DdsSpec spec; // 16x16 RGBA with two levels: 1.3 KB
            spec.width = 16;
            spec.height = 16;
            spec.mips = 2;
            images.push_back(TestSupport::ddsImage(spec));
        }
        const auto pack = TestSupport::dataTexturePack(images);
        size = pack.size();
        std::ofstream(std::string("GameData/") + kName, std::ios::binary)
            .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
        ::sync();
    }
    ~Tree() {
        std::error_code ec;
        std::filesystem::current_path(root.parent_path(), ec);
        std::filesystem::remove_all(root, ec);
    }
    void dropFromCache() const { dropFromPageCache(std::string("GameData/") + kName); }
};

Tree& tree() {
    static Tree instance;
    return instance;
}

bool readQuietly(std::vector<char>& buffer) {
    std::FILE* f = std::fopen((std::string("GameData/") + kName).c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    std::fseek(f, 0, SEEK_END);
    const auto size = static_cast<std::size_t>(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    const bool whole = size <= buffer.size() && std::fread(buffer.data(), 1, size, f) == size;
    std::fclose(f);
    benchmark::DoNotOptimize(buffer.data());
    return whole;
}

// A database over its own arena with the default policies, on a stand-in device.
struct DatabaseRun {
    DatabaseRun() : block((16u << 20) / sizeof(std::max_align_t)), arena(block.data(), 16u << 20) {
        system.arena = &arena;
        system.database = Xellib::Resource::Database::create(system, "files.adf");
        system.addDefaultPolicies();
        policy = system.database->policyByTag(&Xellib::Resource::TypeTags::Texture);
    }
    ~DatabaseRun() { Xellib::Resource::destroyDatabase(system.database); }

    // One load: insert, wait frame by frame until ready, check, release.
    bool load() {
        Xellib::Resource::Database& db = *system.database;
        if (!db.insertWithPolicy(kName, *policy)) {
            return false;
        }
        const std::uint64_t id = db.find(kName);
        while (!arena.isReady(id)) {
            if (arena.hasFailed(id)) {
                db.release(id);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto info = arena.lookup(id);
        const auto* texture = info ? static_cast<const Xellib::Texture*>(info->object) : nullptr;
        const bool whole = texture != nullptr && texture->getCount() == kTextureCount &&
                           texture->getRecord(kTextureCount - 1)->view != nullptr;
        db.release(id);
        return whole;
    }

    TestSupport::GraphicsDevice gpu;
    std::vector<std::max_align_t> block;
    Xellib::Resource::Arena arena;
    Xellib::Resource::System system;
    const Xellib::Resource::Policy* policy = nullptr;
};

void BM_Fread(benchmark::State& state) {
    const Tree& t = tree();
    std::vector<char> buffer(t.size);
    for (auto _ : state) {
        if (state.range(0) != 0) {
            state.PauseTiming();
            t.dropFromCache();
            state.ResumeTiming();
        }
        if (!readQuietly(buffer)) {
            state.SkipWithError("short read");
        }
    }
}

void BM_Database(benchmark::State& state) {
    const Tree& t = tree();
    DatabaseRun run;
    for (auto _ : state) {
        if (state.range(0) != 0) {
            state.PauseTiming();
            t.dropFromCache();
            state.ResumeTiming();
        }
        if (!run.load()) {
            state.SkipWithError("texture pack not loaded");
        }
    }
}

// Argument 0: warm page cache; 1: the file dropped from the cache before each pass.
BENCHMARK(BM_Fread)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Database)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

// Passes of both kinds alternate so the shared machine's load falls on both alike.
void reportInterleaved(bool cold, int rounds) {
    const Tree& t = tree();
    std::vector<char> buffer(t.size);
    DatabaseRun run;
    std::vector<double> freadCpu;
    std::vector<double> databaseCpu;
    for (int round = 0; round < rounds; ++round) {
        for (int kind = 0; kind < 2; ++kind) {
            if (cold) {
                t.dropFromCache();
            }
            const std::int64_t begin = processCpuNanoseconds();
            const bool ok = kind == 0 ? readQuietly(buffer) : run.load();
            if (!ok) {
                std::printf("load failed\n");
                return;
            }
            (kind == 0 ? freadCpu : databaseCpu)
                .push_back(static_cast<double>(processCpuNanoseconds() - begin));
        }
    }
    const double f = median(freadCpu);
    const double d = median(databaseCpu);
    std::printf(
        "%s cache, one pack of %d DDS textures (%zu bytes), %d alternating passes: process CPU per pass "
        "fread %.0f us, resource database %.0f us, database / fread %.2fx\n",
        cold ? "cold" : "warm", kTextureCount, t.size, rounds, f / 1000.0, d / 1000.0, d / f);
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        reportInterleaved(false, 101);
        reportInterleaved(true, 21);
    });
}
