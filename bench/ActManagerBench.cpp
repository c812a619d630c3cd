// Action managers. Registering one action package (CSV action table and adjust table) into a manager:
// the first registration, which parses the package, against later ones served from the shared cache
// (goal: later ones at least 10x faster). And one frame of ActManager::update for 100 actors playing
// looping actions with 40-event timelines, with a frame's worth of other work evicting the caches
// between frames (goal: under 2 % of a 16.67 ms frame), mean and median per frame (the mean also carries
// the frames a loaded machine slowed down). All the work runs on the calling thread, so
// its CPU time is what is measured (wall time on a shared machine counts other programs too).
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/Resource/ResourceManager.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/Writers/PackageWriter.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "SampleGame/Writers/QmoWriter.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using TestSupport::CsvTextWriter;
using TestSupport::PackageWriter;
using XelEngine::Component::Action::ActManager;

// The action table, the adjust table and the actor loop all use this count, so the names act0 to
// act59 exist wherever they are looked up.
constexpr int kActions = 60;
constexpr int kEvents = 40;

// CPU time of the calling thread in nanoseconds.
double threadNanoseconds() {
    // This clock stands still while the thread is descheduled, so only differences between two
    // readings on the same thread mean anything.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Shared setup for the benchmarks: it installs the component manager and the arena-backed engine
// memory first, then registers the event types that the adjust tables refer to.
struct Engine {
    Engine() {
        XelEngine::setComponentManager(&manager);
        // 256 MiB, sized once before its address is handed out; resizing the vector later would
        // leave the engine memory with a dangling pointer.
        arena.resize(256u << 20);
        memory.setCpuArena(arena.data(), static_cast<std::uint32_t>(arena.size()));
        XelEngine::setEngineMemory(&memory);
        CsvTextWriter types;
        // Hit declares the variable power, which every event row sets, and Vars declares flag,
        // which the rows' conditions name. Renaming either one here means changing adjustTable as
        // well.
        types.table({"type", "timing", "memo", "v_name0", "v_typetext0", "v_type0", "v_init0", "v_arraynum0"})
            .row("Hit", {"0", "2", "", "power", "INT", "", "5", ""})
            .row("Vars", {"2", "0", "", "flag", "INT", "", "1", ""});
        const auto adjust = PackageWriter("AdjDataBase")
                                .add("list", CsvTextWriter().table({"type"}).build())
                                .add("event", types.build())
                                .build();
        XelEngine::Component::Action::ActAdjustDataBase::getInstance()->registAdjDataBase(adjust.data(),
                                                                                          adjust.size());
    }
    // Members are destroyed in reverse order, so memory goes before the arena it was given, and
    // the manager goes last.
    XelEngine::ComponentManager manager;
    std::vector<std::uint8_t> arena;
    XelEngine::EngineMemory memory;
};

// Built on the first call and kept until the program exits, so benchmarks can run in any order or
// be filtered and still share one setup.
Engine& engine() {
    static Engine e;
    return e;
}

std::string actionTable() {
    std::vector<std::string> columns{"act_full_name", "start_frame",  "end_frame", "play_frame",
                                     "is_loop",       "target_name0", "qmo_name0"};
    CsvTextWriter w;
    w.table(columns);
    for (int a = 0; a < kActions; ++a) {
        // The first argument is the row's label and the list fills the seven columns. The target
        // "body" and the motion "m60" must match the names the update benchmark gives its
        // animation component and its motion.
        w.row(std::to_string(a), {"pl\\act" + std::to_string(a), "0", "-1", "1", "1", "body", "m60"});
    }
    return w.build();
}

std::string adjustTable() {
    CsvTextWriter w;
    w.table({"evt_name", "syntax", "syntax_timing", "v_name0", "v_value0", "v_name1", "v_value1", "v_name2",
             "v_value2"});
    // Runs on across actions so that row labels stay unique: each action takes 1 + 40 rows, 2460
    // in total.
    int row = 0;
    for (int a = 0; a < kActions; ++a) {
        // Opens an action's block by naming it; the 40 event rows that follow carry no action name
        // of their own.
        w.row(std::to_string(row++), {"_base_info_", "", "", "act_name", "act" + std::to_string(a)});
        for (int e = 0; e < kEvents; ++e) {
            // With 40 events the modulo changes nothing: starts run from 0 to 39 and ends from 4
            // to 43, inside the 60-frame motion, with neighbouring windows overlapping.
            const float start = static_cast<float>(e % 55);
            // Every eighth event has a condition, namely 0, 8, 16, 24 and 32, so five in each
            // action.
            w.row(std::to_string(row++),
                  {"Hit", e % 8 == 0 ? "flag==1" : "", "0", "power", std::to_string(e), "_evt_frame_st",
                   std::to_string(start), "_evt_frame_ed", std::to_string(start + 4.0f)});
        }
    }
    return w.build();
}

// The same package under distinct stamps: each stamp is a package the cache has not seen.
std::vector<std::vector<std::uint8_t>> packages(std::uint32_t count) {
    const std::string actions = actionTable();
    const std::string adjust = adjustTable();
    std::vector<std::vector<std::uint8_t>> out;
    for (std::uint32_t stamp = 0; stamp < count; ++stamp) {
        // Each stamp adds two images in a fixed order, so package k has its action table at index
        // 2k and its adjust table at 2k + 1.
        out.push_back(PackageWriter("actmng_pkg", stamp)
                          .add("table", PackageWriter("actmng_orig", stamp).add("t", actions))
                          .build());
        out.push_back(PackageWriter("actadj_pkg", stamp).add("t", adjust).build());
    }
    return out;
}

// Nanoseconds, written by the benchmarks and read by the report in main. Zero means that the
// benchmark did not run.
double g_first = 0.0;
double g_later = 0.0;
double g_frame = 0.0;
double g_frameMedian = 0.0;

// Times both registrations of one package on a new manager for each pass. The pick callable turns
// the call number into a package index, which is all that separates the two benchmarks; out
// receives the mean in nanoseconds.
template <typename Setup> void registration(benchmark::State& state, double& out, Setup pick) {
    engine();
    // Package 0 plus packages 1 to 100, one for each of the hundred first-time calls.
    const auto images = packages(101);
    std::int64_t calls = 0;
    double total = 0.0;
    for (auto _ : state) {
        auto* manager = XelEngine::createComponent<ActManager>(false);
        const std::size_t k = pick(calls);
        // Creating the manager, choosing the package and deleting the manager stay outside the
        // timed span.
        const double begin = threadNanoseconds();
        manager->registActData(images[2 * k].data(), images[2 * k].size(), 0);
        manager->registActData(images[2 * k + 1].data(), images[2 * k + 1].size(), 0);
        const double took = threadNanoseconds() - begin;
        // Manual time is given in seconds, while the clock reads nanoseconds.
        state.SetIterationTime(took / 1e9);
        total += took;
        ++calls;
        delete manager;
    }
    out = calls > 0 ? total / static_cast<double>(calls) : 0.0;
}

void BM_FirstRegistration(benchmark::State& state) {
    // Package 0 is the one later registrations find; the first-time ones use the others in turn.
    registration(state, g_first, [](std::int64_t call) { return 1 + static_cast<std::size_t>(call % 100); });
}
// The fixed count matters: call 99 takes package 100, but call 100 would return to package 1,
// which has already been registered.
BENCHMARK(BM_FirstRegistration)
    ->UseManualTime()
    ->Iterations(iterationsOrOne(100))
    ->Unit(benchmark::kMicrosecond);

void BM_LaterRegistration(benchmark::State& state) {
    registration(state, g_later, [](std::int64_t) { return std::size_t{0}; });
}
BENCHMARK(BM_LaterRegistration)
    ->UseManualTime()
    ->Iterations(iterationsOrOne(100))
    ->Unit(benchmark::kMicrosecond);

// Registered as both start and end callback, so the timed update has listeners to call without
// their own work adding to the figure.
void noop(XelEngine::Component::ComponentBase*, XelEngine::sEvent* event) {
    benchmark::DoNotOptimize(event);
}

// Builds 100 actors, each a root with an animation component and an action manager, then times one
// update of them all per pass. The model and image buffers are locals that outlive the actors,
// which are deleted before the function returns.
void BM_UpdateHundredActors(benchmark::State& state) {
    engine();
    const auto images = packages(1);
    const auto motion = TestSupport::QmoWriter().frames(60).node("root").key(0, 0, 0.0f).build();
    XelEngine::Private::ResourceManager::getInstance()->acquireMotion(motion.data(), motion.size(), "m60",
                                                                      false);
    // The motions play on a one-joint model, as on an actor's body.
    TestSupport::Qmd2Writer skeleton;
    skeleton.joint("root", {0, 0, 0}, -1);
    const auto modelImage = skeleton.build();
    Xellib::CQmd2 model;
    model.construct(modelImage.data(), modelImage.size(), nullptr, nullptr);
    std::vector<XelEngine::GameObject*> roots;
    std::vector<XelEngine::Component::ModelAnim*> anims;
    std::vector<ActManager*> managers;
    for (int i = 0; i < 100; ++i) {
        auto* root = XelEngine::createComponent<XelEngine::GameObject>(false);
        auto* anim = XelEngine::createComponent<XelEngine::Component::ModelAnim>(true);
        anim->setUserName("body");
        anim->setModel(&model, nullptr, 0);
        auto* manager = XelEngine::createComponent<ActManager>(true);
        root->attachChild(anim);
        root->attachChild(manager);
        // Called once both children are attached, so the animation component is already in the
        // tree.
        manager->onTreeChanged();
        manager->registActData(images[0].data(), images[0].size(), 0);
        manager->registActData(images[1].data(), images[1].size(), 0);
        manager->addStartCallback(nullptr, &noop);
        manager->addEndCallback(nullptr, &noop);
        // Actors 60 to 99 wrap round to act0 to act39, so some actions are played by two actors.
        manager->playAction(("act" + std::to_string(i % kActions)).c_str());
        roots.push_back(root);
        anims.push_back(anim);
        managers.push_back(manager);
    }
    std::vector<char> other(32u << 20, 1);
    std::vector<double> frames;
    for (auto _ : state) {
        // The rest of a frame: other work walks through the caches.
        for (std::size_t i = 0; i < other.size(); i += 64) {
            // One write per 64 bytes touches the whole 32 MiB buffer in 524,288 steps.
            other[i] = static_cast<char>(other[i] + 1);
        }
        // Makes the compiler treat those writes as observable, so they cannot be dropped or moved
        // past this point.
        benchmark::ClobberMemory();
        const double begin = threadNanoseconds();
        for (int i = 0; i < 100; ++i) {
            anims[static_cast<std::size_t>(i)]->update(1.0f);
            managers[static_cast<std::size_t>(i)]->update(1.0f);
        }
        const double took = threadNanoseconds() - begin;
        state.SetIterationTime(took / 1e9);
        // Stored after the second clock reading, so growth of the vector is not timed.
        frames.push_back(took);
    }
    g_frame = 0.0;
    for (double took : frames) {
        g_frame += took / static_cast<double>(frames.size());
    }
    // The median helper indexes the middle element, so it must not be given an empty vector.
    g_frameMedian = frames.empty() ? 0.0 : median(frames);
    for (std::size_t i = 0; i < roots.size(); ++i) {
        roots[i]->detachChild(managers[i]);
        delete managers[i];
        delete anims[i];
        delete roots[i];
    }
}
BENCHMARK(BM_UpdateHundredActors)->UseManualTime()->Iterations(600)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        // Both figures are needed for the ratio; if a filter skipped either benchmark, the line is
        // left out.
        if (g_first > 0.0 && g_later > 0.0) {
            std::printf("registration: first %.1f us, later %.1f us; later is %.1fx faster (goal >= 10)\n",
                        g_first / 1e3, g_later / 1e3, g_first / g_later);
        }
        // A frame of 16.67 ms is 16.67e6 ns, so a mean of 200,000 ns prints as 200.0 us and 1.20
        // %.
        if (g_frame > 0.0) {
            std::printf("update of 100 actors: %.1f us per frame, %.2f %% of 16.67 ms (goal < 2 %%); median "
                        "%.1f us (%.2f %%)\n",
                        g_frame / 1e3, 100.0 * g_frame / 16.67e6, g_frameMedian / 1e3,
                        100.0 * g_frameMedian / 16.67e6);
        }
    });
}
