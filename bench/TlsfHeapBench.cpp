// TlsfHeap against the system malloc/free on one mixed workload: sizes 16 B to 64 KiB, random frees.
// Prints the ratio of the median time per allocate/free pair and the worst single call of each.
#include "Xellib/Source/System/TlsfHeap.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kHeapBytes = 128u << 20;
constexpr int kLiveSlots = 1024;
constexpr int kSteps = 200000;

struct Step {
    std::size_t size;
    int slot;
};

// The same sequence for both allocators: each step frees what a random slot holds, then refills it.
const std::vector<Step>& workload() {
    static const std::vector<Step> steps = [] {
        std::mt19937 random(2024);
        std::vector<Step> result;
        result.reserve(kSteps);
        for (int i = 0; i < kSteps; ++i) {
            // Mostly small blocks, now and then a large one, as a resource arena sees them.
            const int exponent = 4 + static_cast<int>(random() % (random() % 8 == 0 ? 13 : 7));
            const std::size_t size = (std::size_t{1} << exponent) + random() % (std::size_t{1} << exponent);
            result.push_back(
                {std::min<std::size_t>(size, 64 * 1024), static_cast<int>(random() % kLiveSlots)});
        }
        return result;
    }();
    return steps;
}

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return static_cast<std::int64_t>(values[values.size() / 2]);
}

struct Figures {
    std::vector<double> pairNanoseconds;       // per pair, from batches of kBatch pairs
    std::vector<std::int64_t> callNanoseconds; // each free and each allocate on its own
};

constexpr int kBatch = 16;

// Batches keep the clock's own cost out of the per-pair time; single calls are timed for the worst case.
template <typename Allocate, typename Release>
Figures run(Allocate allocate, Release release, bool timeCalls) {
    Figures figures;
    std::vector<void*> slots(kLiveSlots, nullptr);
    const std::vector<Step>& steps = workload();
    // Growing the record mid-run would land in some call's time.
    figures.pairNanoseconds.reserve(steps.size() / kBatch);
    figures.callNanoseconds.reserve(timeCalls ? 2 * steps.size() : 0);
    for (std::size_t first = 0; first + kBatch <= steps.size(); first += kBatch) {
        const std::int64_t start = now();
        for (std::size_t i = first; i < first + kBatch; ++i) {
            if (timeCalls) {
                const std::int64_t t0 = now();
                release(slots[steps[i].slot]);
                const std::int64_t t1 = now();
                slots[steps[i].slot] = allocate(steps[i].size);
                const std::int64_t t2 = now();
                figures.callNanoseconds.push_back(t1 - t0);
                figures.callNanoseconds.push_back(t2 - t1);
            } else {
                release(slots[steps[i].slot]);
                slots[steps[i].slot] = allocate(steps[i].size);
            }
            benchmark::DoNotOptimize(slots[steps[i].slot]);
        }
        figures.pairNanoseconds.push_back(static_cast<double>(now() - start) / kBatch);
    }
    for (void* block : slots) {
        release(block);
    }
    return figures;
}

struct Pool {
    Pool() : block(static_cast<char*>(std::aligned_alloc(16, kHeapBytes))) {
        std::memset(block, 0, kHeapBytes); // touch every page before timing
        heap = Xellib::TlsfHeap::create(Xellib::TlsfHeap::heapAddress(block), kHeapBytes, block);
    }
    ~Pool() { std::free(block); }
    char* block;
    Xellib::TlsfHeap* heap;
};

Figures runTlsf(bool timeCalls) {
    static Pool pool;
    return run([&](std::size_t size) { return Xellib::TlsfHeap::allocate(pool.heap, size); },
               [&](void* block) { Xellib::TlsfHeap::deallocate(pool.heap, block); }, timeCalls);
}

Figures runMalloc(bool timeCalls) {
    return run([](std::size_t size) { return std::malloc(size); }, [](void* block) { std::free(block); },
               timeCalls);
}

// The worst call of one run is mostly the scheduler; the least of several runs per call shows the allocator.
std::int64_t worstCall(Figures (*runner)(bool), int runs, std::int64_t& rawWorst) {
    std::vector<std::int64_t> least;
    rawWorst = 0;
    for (int r = 0; r < runs; ++r) {
        const Figures figures = runner(true);
        if (least.empty()) {
            least = figures.callNanoseconds;
        }
        for (std::size_t i = 0; i < least.size(); ++i) {
            least[i] = std::min(least[i], figures.callNanoseconds[i]);
            rawWorst = std::max(rawWorst, figures.callNanoseconds[i]);
        }
    }
    // The first batch runs on caches the previous run left cold, for both allocators alike.
    const auto warm = least.begin() + std::min<std::ptrdiff_t>(2 * kBatch, std::ssize(least));
    return warm == least.end() ? 0 : *std::max_element(warm, least.end());
}

void BM_TlsfHeapPairs(benchmark::State& state) {
    static Pool pool;
    std::vector<void*> slots(kLiveSlots, nullptr);
    for (auto _ : state) {
        for (const Step& step : workload()) {
            Xellib::TlsfHeap::deallocate(pool.heap, slots[step.slot]);
            slots[step.slot] = Xellib::TlsfHeap::allocate(pool.heap, step.size);
            benchmark::DoNotOptimize(slots[step.slot]);
        }
    }
    for (void* block : slots) {
        Xellib::TlsfHeap::deallocate(pool.heap, block);
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_TlsfHeapPairs)->Unit(benchmark::kMillisecond);

void BM_MallocPairs(benchmark::State& state) {
    std::vector<void*> slots(kLiveSlots, nullptr);
    for (auto _ : state) {
        for (const Step& step : workload()) {
            std::free(slots[step.slot]);
            slots[step.slot] = std::malloc(step.size);
            benchmark::DoNotOptimize(slots[step.slot]);
        }
    }
    for (void* block : slots) {
        std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_MallocPairs)->Unit(benchmark::kMillisecond);

void reportPerCall() {
    runTlsf(false); // warm both once
    runMalloc(false);
    const std::int64_t tlsfMedian = median(runTlsf(false).pairNanoseconds);
    const std::int64_t systemMedian = median(runMalloc(false).pairNanoseconds);
    std::int64_t tlsfRaw = 0;
    std::int64_t systemRaw = 0;
    const std::int64_t tlsfWorst = worstCall(runTlsf, 5, tlsfRaw);
    const std::int64_t systemWorst = worstCall(runMalloc, 5, systemRaw);
    const auto ratio = [](std::int64_t a, std::int64_t b) {
        return static_cast<double>(a) / static_cast<double>(std::max<std::int64_t>(b, 1));
    };
    std::printf("median per allocate/free pair: TlsfHeap %lld ns, malloc %lld ns, ratio %.2f (goal <= 1.0)\n",
                static_cast<long long>(tlsfMedian), static_cast<long long>(systemMedian),
                ratio(tlsfMedian, systemMedian));
    std::printf("worst single call (least of 5 runs per call): TlsfHeap %lld ns = %.1fx its median pair "
                "(goal <= 20x), malloc %lld ns\n",
                static_cast<long long>(tlsfWorst), ratio(tlsfWorst, tlsfMedian),
                static_cast<long long>(systemWorst));
    std::printf("worst single call of any run, scheduler included: TlsfHeap %lld ns, malloc %lld ns\n",
                static_cast<long long>(tlsfRaw), static_cast<long long>(systemRaw));
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, reportPerCall);
}
