// Action orders. One frame's selection passes of 100 characters, each with five orders pending on its
// hub (posted by the pad, the AI and the combos before the pass, as in a frame), against a plain loop
// that picks the top priority of the same order records (goal: at most 10x). Between frames a frame's
// worth of other work walks through the caches, and the posting of the next frame's orders is not
// timed. Everything runs on the calling thread; its CPU time is what is measured.
#include "Game/Character/ActionManagerComponent.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/System/Event.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kCharacters = 100;
constexpr int kPending = 5;

// The orders a character has pending in a frame: a move loop, a step, a combo's next attack (immediate
// and for the end), a jump.
std::array<CActionOrder, kPending> pendingOrders(int character) {
    const char* names[kPending] = {"Walk_loop", "Step_f", "Attack_Combo01", "Attack_Combo01", "Jamp_in"};
    const std::int32_t priorities[kPending] = {3, 8, 7, 7, 16};
    std::array<CActionOrder, kPending> orders;
    for (int i = 0; i < kPending; ++i) {
        orders[i].SetAction(0, CStringHash(names[i]));
        // Characters differ in which order wins.
        orders[i].priority = priorities[(i + character) % kPending];
        orders[i].runningPriority = orders[i].priority;
    }
    return orders;
}

struct Character {
    CEvent hub;
    CActionManagerComponent* component = nullptr;
    std::array<CActionOrder, kPending> orders;
};

struct Scene {
    Scene() {
        XelEngine::setComponentManager(&manager);
        arena.resize(64u << 20);
        memory.setCpuArena(arena.data(), static_cast<std::uint32_t>(arena.size()));
        XelEngine::setEngineMemory(&memory);
        for (int i = 0; i < kCharacters; ++i) {
            auto character = std::make_unique<Character>();
            character->component = XelEngine::createComponent<CActionManagerComponent>(
                false, &character->hub, CStringHash("ActionManager"), CActionManagerSetting{});
            character->orders = pendingOrders(i);
            characters.push_back(std::move(character));
        }
    }
    XelEngine::ComponentManager manager;
    std::vector<std::uint8_t> arena;
    XelEngine::EngineMemory memory;
    std::vector<std::unique_ptr<Character>> characters;
};

Scene& scene() {
    static Scene s;
    return s;
}

// The current order every pass competes with: a standing action of priority 0.
const CActionOrder& standing() {
    static const CActionOrder order = [] {
        CActionOrder o;
        o.SetAction(0, CStringHash("Neutral"));
        o.priority = 0;
        return o;
    }();
    return order;
}

void evictCaches(std::vector<char>& other) {
    for (std::size_t i = 0; i < other.size(); i += 64) {
        other[i] = static_cast<char>(other[i] + 1);
    }
    benchmark::ClobberMemory();
}

double g_selection = 0.0;
double g_plain = 0.0;
double g_selectionMedian = 0.0;
double g_plainMedian = 0.0;

// Mean and median per frame; the mean also carries the frames a loaded machine slowed down.
void summarise(const std::vector<double>& frames, double& mean, double& middle) {
    mean = 0.0;
    for (double took : frames) {
        mean += took / static_cast<double>(frames.size());
    }
    middle = frames.empty() ? 0.0 : median(frames);
}

void BM_SelectionPasses(benchmark::State& state) {
    Scene& s = scene();
    const CHashWrap selectImmediate("SelectImmediateAction");
    std::vector<char> other(32u << 20, 1);
    std::vector<double> frames;
    std::int64_t found = 0;
    for (auto _ : state) {
        for (auto& character : s.characters) {
            for (const CActionOrder& order : character->orders) {
                character->component->PostOrder(selectImmediate, order);
            }
        }
        evictCaches(other);
        const double begin = threadCpuNanoseconds();
        for (auto& character : s.characters) {
            // The pass of SelectOrder; applying the winner plays an action, which is not selection.
            CSelectNextOrderVisitor visitor(standing());
            character->hub.Send(selectImmediate, &visitor);
            found += visitor.found ? 1 : 0;
        }
        const double took = threadCpuNanoseconds() - begin;
        state.SetIterationTime(took / 1e9);
        frames.push_back(took);
    }
    benchmark::DoNotOptimize(found);
    summarise(frames, g_selection, g_selectionMedian);
}
BENCHMARK(BM_SelectionPasses)
    ->UseManualTime()
    ->Iterations(iterationsOrOne(2000))
    ->Unit(benchmark::kMicrosecond);

void BM_PlainTopPriority(benchmark::State& state) {
    Scene& s = scene();
    std::vector<char> other(32u << 20, 1);
    std::vector<double> frames;
    std::int64_t found = 0;
    for (auto _ : state) {
        evictCaches(other);
        const double begin = threadCpuNanoseconds();
        for (auto& character : s.characters) {
            const CActionOrder* best = nullptr;
            std::int32_t top = standing().priority;
            for (const CActionOrder& order : character->orders) {
                if (order.priority >= top) {
                    best = &order;
                    top = order.priority;
                }
            }
            found += best != nullptr ? 1 : 0;
        }
        const double took = threadCpuNanoseconds() - begin;
        state.SetIterationTime(took / 1e9);
        frames.push_back(took);
    }
    benchmark::DoNotOptimize(found);
    summarise(frames, g_plain, g_plainMedian);
}
BENCHMARK(BM_PlainTopPriority)
    ->UseManualTime()
    ->Iterations(iterationsOrOne(2000))
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_selection > 0.0 && g_plain > 0.0) {
            std::printf("selection of 100 characters with 5 pending orders: %.2f us per frame, plain loop "
                        "%.2f us; %.1fx (goal <= 10); medians %.2f us and %.2f us, %.1fx\n",
                        g_selection / 1e3, g_plain / 1e3, g_selection / g_plain, g_selectionMedian / 1e3,
                        g_plainMedian / 1e3, g_selectionMedian / g_plainMedian);
        }
    });
}
