// TlsfHeap against the system malloc/free on one fragmenting workload: sizes 16 B to 64 KiB, a live set
// near the pool's size, random lifetimes (each step frees a random live block and allocates another).
// Every single call is timed with the clock's own cost taken off; the report gives the median single call
// of each allocator and the worst single call against that median.
//
// Both allocators run the same warm-up steps before the timed steps, on a live set they keep, so each has
// touched its pages the same way; nothing is pre-touched for one and not the other.
#include "Xellib/Source/System/TlsfHeap.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

constexpr std::size_t kHeapBytes = 16u << 20;
constexpr int kLiveSlots = 8192;
constexpr int kWarmSteps = 100000;
constexpr int kTimedSteps = 200000;
constexpr int kRuns = 5;

struct Step {
    std::size_t size;
    int slot;
};

const std::vector<Step>& workload() {
    static const std::vector<Step> steps = [] {
        std::mt19937 random(2024);
        std::vector<Step> result;
        result.reserve(kWarmSteps + kTimedSteps);
        for (int i = 0; i < kWarmSteps + kTimedSteps; ++i) {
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

// Bytes the workload holds live at the end of the warm-up, requested sizes only.
std::size_t liveBytesAfterWarmUp() {
    std::vector<std::size_t> sizes(kLiveSlots, 0);
    for (int i = 0; i < kWarmSteps; ++i) {
        const Step& step = workload()[static_cast<std::size_t>(i)];
        sizes[static_cast<std::size_t>(step.slot)] = step.size;
    }
    std::size_t total = 0;
    for (std::size_t size : sizes) {
        total += size;
    }
    return total;
}

std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

#if defined(__x86_64__) || defined(__i386__)
// The time-stamp counter: a few cycles to read and one-cycle steps, where the system clock costs ~30 ns
// and moves in coarse steps on a virtual machine. The fences keep the call inside the two reads.
inline std::int64_t now() {
    _mm_lfence();
    const auto t = static_cast<std::int64_t>(__rdtsc());
    _mm_lfence();
    return t;
}
#else
inline std::int64_t now() {
    return steadyNanoseconds();
}
#endif

// Nanoseconds per step of now(), measured against the steady clock.
double nanosecondsPerTick() {
    const std::int64_t t0 = now();
    const std::int64_t s0 = steadyNanoseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::int64_t t1 = now();
    const std::int64_t s1 = steadyNanoseconds();
    return static_cast<double>(s1 - s0) / static_cast<double>(std::max<std::int64_t>(t1 - t0, 1));
}

// What one empty timed section measures: the median of many back-to-back clock reads.
std::int64_t clockCost() {
    std::vector<std::int64_t> samples(100000);
    for (auto& sample : samples) {
        const std::int64_t t0 = now();
        const std::int64_t t1 = now();
        sample = t1 - t0;
    }
    std::nth_element(samples.begin(), samples.begin() + std::ssize(samples) / 2, samples.end());
    return samples[samples.size() / 2];
}

struct Tlsf {
    Tlsf() : block(static_cast<char*>(std::aligned_alloc(16, kHeapBytes))) {}
    ~Tlsf() { std::free(block); }
    void reset() { heap = Xellib::TlsfHeap::create(Xellib::TlsfHeap::heapAddress(block), kHeapBytes, block); }
    void* allocate(std::size_t size) { return Xellib::TlsfHeap::allocate(heap, size); }
    void release(void* data) { Xellib::TlsfHeap::deallocate(heap, data); }
    char* block;
    Xellib::TlsfHeap* heap = nullptr;
};

struct Malloc {
    void reset() {}
    void* allocate(std::size_t size) { return std::malloc(size); }
    void release(void* data) { std::free(data); }
};

struct Run {
    std::vector<std::int64_t> calls; // each release and each allocate of the timed steps, clock included
    std::int64_t failures = 0;       // allocations answered with null (the pool was too fragmented)
};

// One run from an empty allocator: warm-up steps untimed, then every call of the timed steps timed.
template <typename Allocator> Run run(Allocator& allocator, bool timeCalls) {
    Run result;
    result.calls.reserve(timeCalls ? 2 * kTimedSteps : 0); // no growth inside the timed steps
    allocator.reset();
    std::vector<void*> slots(kLiveSlots, nullptr);
    const std::vector<Step>& steps = workload();
    for (int i = 0; i < kWarmSteps + kTimedSteps; ++i) {
        const Step& step = steps[static_cast<std::size_t>(i)];
        void*& slot = slots[static_cast<std::size_t>(step.slot)];
        if (!timeCalls || i < kWarmSteps) {
            allocator.release(slot);
            slot = allocator.allocate(step.size);
        } else {
            const std::int64_t t0 = now();
            allocator.release(slot);
            const std::int64_t t1 = now();
            slot = allocator.allocate(step.size);
            const std::int64_t t2 = now();
            result.calls.push_back(t1 - t0);
            result.calls.push_back(t2 - t1);
            result.failures += slot == nullptr ? 1 : 0;
        }
        benchmark::DoNotOptimize(slot);
    }
    for (void* block : slots) {
        allocator.release(block);
    }
    return result;
}

struct Figures {
    std::int64_t median = 0;   // single call, clock cost removed
    std::int64_t worst = 0;    // single call, median of the runs for each call, clock cost removed
    std::int64_t worstAny = 0; // worst call of any run, scheduler included, clock cost removed
    std::int64_t failures = 0;
    double trimmedMean = 0.0; // mean of the fastest 99 % of calls: finer than the clock's step
};

template <typename Allocator> Figures measure(Allocator& allocator, std::int64_t clock) {
    std::vector<Run> runs;
    for (int r = 0; r < kRuns; ++r) {
        runs.push_back(run(allocator, true));
    }
    Figures figures;
    figures.failures = runs.front().failures;
    std::vector<std::int64_t> perCall(runs.front().calls.size());
    std::vector<std::int64_t> all;
    all.reserve(perCall.size() * kRuns);
    for (std::size_t i = 0; i < perCall.size(); ++i) {
        std::int64_t samples[kRuns];
        for (int r = 0; r < kRuns; ++r) {
            samples[r] = std::max<std::int64_t>(runs[static_cast<std::size_t>(r)].calls[i] - clock, 0);
            all.push_back(samples[r]);
            figures.worstAny = std::max(figures.worstAny, samples[r]);
        }
        // A call slow in one run only was preempted; a call slow in most runs is the allocator's.
        std::sort(samples, samples + kRuns);
        perCall[i] = samples[kRuns / 2];
    }
    std::sort(all.begin(), all.end());
    figures.median = all[all.size() / 2];
    const std::size_t kept = all.size() * 99 / 100;
    double sum = 0.0;
    for (std::size_t i = 0; i < kept; ++i) {
        sum += static_cast<double>(all[i]);
    }
    figures.trimmedMean = sum / static_cast<double>(std::max<std::size_t>(kept, 1));
    figures.worst = *std::max_element(perCall.begin(), perCall.end());
    return figures;
}

void BM_TlsfHeapSteps(benchmark::State& state) {
    static Tlsf tlsf;
    for (auto _ : state) {
        benchmark::DoNotOptimize(run(tlsf, false).failures);
    }
    state.SetItemsProcessed(state.iterations() * (kWarmSteps + kTimedSteps));
}
BENCHMARK(BM_TlsfHeapSteps)->Unit(benchmark::kMillisecond);

void BM_MallocSteps(benchmark::State& state) {
    Malloc system;
    for (auto _ : state) {
        benchmark::DoNotOptimize(run(system, false).failures);
    }
    state.SetItemsProcessed(state.iterations() * (kWarmSteps + kTimedSteps));
}
BENCHMARK(BM_MallocSteps)->Unit(benchmark::kMillisecond);

void reportPerCall() {
    Tlsf tlsf;
    Malloc system;
    const double ns = nanosecondsPerTick();
    const std::int64_t clock = clockCost();
    const Figures t = measure(tlsf, clock);
    const Figures m = measure(system, clock);
    const auto ratio = [](std::int64_t a, std::int64_t b) {
        return static_cast<double>(a) / static_cast<double>(std::max<std::int64_t>(b, 1));
    };
    const auto in = [ns](std::int64_t ticks) { return static_cast<double>(ticks) * ns; };
    std::printf("pool %zu MiB, live after warm-up %.1f MiB requested (%.0f%% of the pool)\n",
                kHeapBytes >> 20, static_cast<double>(liveBytesAfterWarmUp()) / (1 << 20),
                100.0 * static_cast<double>(liveBytesAfterWarmUp()) / kHeapBytes);
    std::printf("clock cost taken off each call: %.1f ns\n", in(clock));
    std::printf("median single call: TlsfHeap %.1f ns, malloc %.1f ns, ratio %.2f (goal <= 1.0)\n",
                in(t.median), in(m.median), ratio(t.median, m.median));
    std::printf(
        "mean of the fastest 99%% of single calls (the clock moves in steps of ~10 ns here): TlsfHeap "
        "%.1f ns, malloc %.1f ns, ratio %.2f\n",
        t.trimmedMean * ns, m.trimmedMean * ns, t.trimmedMean / std::max(m.trimmedMean, 1e-9));
    std::printf(
        "worst single call (median of %d runs per call): TlsfHeap %.0f ns = %.1fx its median (goal <= "
        "20x), malloc %.0f ns = %.1fx its median\n",
        kRuns, in(t.worst), ratio(t.worst, t.median), in(m.worst), ratio(m.worst, m.median));
    std::printf("worst single call of any run, scheduler included: TlsfHeap %.0f ns, malloc %.0f ns\n",
                in(t.worstAny), in(m.worstAny));
    std::printf("allocations refused in %d timed steps: TlsfHeap %lld, malloc %lld\n", kTimedSteps,
                static_cast<long long>(t.failures), static_cast<long long>(m.failures));
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, reportPerCall);
}
