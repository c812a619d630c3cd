// Registering and releasing 10,000 components through the component manager, and finding one of
// them by class, against a baseline that only allocates and frees objects of the same size: what
// the registry adds to making and dropping a component.
#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using XelEngine::Component::ComponentBase;

// Made and dropped in every iteration, so the totals are divided by iterations times this number.
constexpr int kComponents = 10000;

// Nanoseconds per component, except g_findNs, which is per look-up. They stay 0 when their
// benchmark does not run.
double g_registerNs = 0.0;
double g_releaseNs = 0.0;
double g_baselineNs = 0.0;
double g_findNs = 0.0;

using Clock = std::chrono::steady_clock;

double nanoseconds(Clock::time_point begin) {
    return std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
}

// The same two heap blocks a component holds (the object and its implementation record).
struct PlainObject {
    // Virtual so that deleting a PlainObject makes a virtual call, as deleting through a
    // polymorphic base does.
    virtual ~PlainObject() = default;
    unsigned char body[sizeof(ComponentBase) - sizeof(void*)];
    std::unique_ptr<ComponentBase::Impl> impl = std::make_unique<ComponentBase::Impl>();
};

void BM_AllocateAndFreeBaseline(benchmark::State& state) {
    // Allocated once before the loop, so the array of pointers adds no allocation to the timed
    // part.
    std::vector<PlainObject*> objects(kComponents);
    double total = 0.0;
    std::int64_t ops = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        for (auto& object : objects) {
            // The parentheses value-initialise the object: body is zeroed before impl makes its
            // own heap block, so the baseline pays for writing the memory too.
            object = new PlainObject();
        }
        // A separate loop, so all 10,000 objects are alive at once, as the components are in the
        // registering benchmark.
        for (PlainObject* object : objects) {
            delete object;
        }
        total += nanoseconds(begin);
        ops += kComponents;
    }
    g_baselineNs = total / static_cast<double>(ops);
}
BENCHMARK(BM_AllocateAndFreeBaseline)->Unit(benchmark::kMillisecond);

void BM_RegisterAndRelease(benchmark::State& state) {
    XelEngine::ComponentManager manager;
    // Needed before the first createComponent, which is given no manager of its own.
    XelEngine::setComponentManager(&manager);
    std::vector<ComponentBase*> components(kComponents);
    double registerTotal = 0.0, releaseTotal = 0.0;
    std::int64_t ops = 0;
    for (auto _ : state) {
        auto begin = Clock::now();
        for (auto& component : components) {
            component = XelEngine::createComponent<ComponentBase>(false);
        }
        registerTotal += nanoseconds(begin);
        begin = Clock::now();
        for (ComponentBase* component : components) {
            // The pointers left in components must not be used after this release; the next
            // iteration overwrites them.
            manager.deleteComponent(component);
        }
        // Both calls belong to the timed release, so any work deleteComponent leaves for later is
        // charged to it and not to the next iteration's registering.
        manager.deleteQueued();
        manager.flushRequests(true);
        releaseTotal += nanoseconds(begin);
        ops += kComponents;
    }
    g_registerNs = registerTotal / static_cast<double>(ops);
    g_releaseNs = releaseTotal / static_cast<double>(ops);
    XelEngine::setComponentManager(nullptr);
}
BENCHMARK(BM_RegisterAndRelease)->Unit(benchmark::kMillisecond);

void BM_FindByClass(benchmark::State& state) {
    XelEngine::ComponentManager manager;
    XelEngine::setComponentManager(&manager);
    std::vector<ComponentBase*> components;
    for (int i = 0; i < kComponents; ++i) {
        // A single match, at index 5,000 with 5,000 components before it and 4,999 after, so the
        // result is one element long and the time is mostly the search.
        if (i == kComponents / 2) {
            components.push_back(XelEngine::createComponent<XelEngine::CollisionBase>(false));
        } else {
            components.push_back(XelEngine::createComponent<ComponentBase>(false));
        }
    }
    // The clock runs around the whole loop instead of around each look-up, so reading it does not
    // weigh on a short operation.
    const auto begin = Clock::now();
    std::int64_t count = 0;
    for (auto _ : state) {
        auto found = manager.getComponents("CollisionBase");
        benchmark::DoNotOptimize(found.data());
        ++count;
    }
    g_findNs = count > 0 ? nanoseconds(begin) / static_cast<double>(count) : 0.0;
    // Deleted while the manager is still installed; its pointer is cleared after the last one.
    for (ComponentBase* component : components) {
        delete component;
    }
    XelEngine::setComponentManager(nullptr);
}
BENCHMARK(BM_FindByClass);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        std::printf("per component of %d: register %.1f ns, release %.1f ns; allocate+free baseline %.1f ns; "
                    "(register + release) / baseline = %.2f\n",
                    kComponents, g_registerNs, g_releaseNs, g_baselineNs,
                    g_baselineNs > 0.0 ? (g_registerNs + g_releaseNs) / g_baselineNs : 0.0);
        // The second figure spreads one look-up over all the components: 10,000 ns per look-up
        // would print as 1.00 ns per component.
        std::printf(
            "look-up by class among %d components: %.1f ns per look-up (%.2f ns per component scanned)\n",
            kComponents, g_findNs, g_findNs / kComponents);
    });
}
