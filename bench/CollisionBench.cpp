// The collision pair pass and the polygon queries. A pass over every pair of 1,000 mixed shapes
// through CollisionBase::checkCollision (each call refreshes and copies both shapes, as the frame's
// pass does) against a bare sphere-distance test of the same pairs; the heap allocations made for
// pairs that do not touch are counted. Then 1,000 segment and 1,000 sphere queries on a field of
// 10,000 faces, with its grid and without one.
#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/FieldMapObject.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/Obj/PolyDataReader.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/Writers/PolyDataWriter.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"
#include "bench/CountingNew.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace {

using XelEngine::Component::CollisionBase;
using XelEngine::Component::CollisionContact;
using XelEngine::Component::PolyDataReader;
using Xellib::Vector4;
using Clock = std::chrono::steady_clock;

// A pass visits each unordered pair once, so 1,000 shapes give 1000 * 999 / 2 = 499,500 pairs, the
// count the pair times below are divided by.
constexpr int kShapes = 1000;
constexpr int kQueries = 1000;

// Slept before a timed pass and outside its clocks, so the gap itself does not enter the per-pair
// times.
constexpr auto kFrameGap = std::chrono::milliseconds(16);

// The benchmarks hand their results to the report in main through these globals. The library may
// run a benchmark function several times with growing iteration counts; a later run overwrites the
// figure of an earlier one. A figure whose benchmark was filtered out stays 0, which is why the
// report checks its divisors.
double g_pairNs = 0.0;
double g_framePairNs = 0.0, g_frameSphereNs = 0.0, g_framePairCpuNs = 0.0, g_frameSphereCpuNs = 0.0;
double g_sphereNs = 0.0;
std::int64_t g_touching = 0;
// Total for one whole pass, not per pair and not summed over iterations.
std::int64_t g_missAllocations = 0;
double g_segmentGridNs = 0.0, g_segmentFlatNs = 0.0, g_sphereGridNs = 0.0, g_sphereFlatNs = 0.0;
// Must not exceed kQueries: both field benchmarks take their positions from the first kBodies
// query points.
constexpr int kBodies = 200;
double g_fieldBodyNs = 0.0, g_fieldQueryNs = 0.0;
int g_fieldPushed = 0;

double nanoseconds(Clock::time_point begin) {
    return std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
}

// Index i means the same shape in objects, shapes, centres and reach. Each pair benchmark builds
// its own Scene, and the fixed seed gives them the same layout, so their per-pair times can be
// compared.
struct Scene {
    XelEngine::ComponentManager manager;
    std::vector<XelEngine::GameObject*> objects;
    std::vector<CollisionBase*> shapes;
    std::vector<Vector4> centres;
    std::vector<float> reach;

    Scene() {
        // Installed before the first object is made; the destructor uninstalls it after the last
        // one is deleted.
        XelEngine::setComponentManager(&manager);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(0.0f, 60.0f);
        for (int i = 0; i < kShapes; ++i) {
            XelEngine::GameObject* object = nullptr;
            XelEngine::createGameObject(&manager, object);
            // Braces evaluate their elements left to right, so the three draws go to x, y and z in
            // that order on any compiler. Scaling y by 0.1 makes the scene a flat slab, 60 by 6 by
            // 60 units.
            const Vector4 at{place(random), place(random) * 0.1f, place(random), 1.0f};
            object->setLocalPosition(at);
            auto* shape = XelEngine::createComponent<CollisionBase>(false);
            object->attachChild(shape);
            // The four kinds take turns, 250 of each. Every case must push exactly one reach, or
            // the radii would no longer line up with the centres that the baseline reads by the
            // same index.
            switch (i % 4) {
            case 0:
                shape->setSphere(0.8f);
                reach.push_back(0.8f);
                break;
            case 1:
                shape->setCapsule(0.5f, 2.0f);
                reach.push_back(1.0f);
                break;
            case 2:
                shape->setBox({1, 1, 1, 0});
                // Just above half the diagonal of a unit cube, sqrt(3) / 2 = 0.866.
                reach.push_back(0.87f);
                break;
            default:
                shape->setFan(1.5f, 1.0f, 1.0f);
                reach.push_back(1.5f);
                break;
            }
            // Comes after the object has its position and the shape its parent and dimensions, so
            // the transform is worked out from the final values.
            shape->updateShapeTransform();
            objects.push_back(object);
            shapes.push_back(shape);
            centres.push_back(at);
        }
    }
    // The baseline: the pairs whose bounding spheres touch, from flat arrays.
    std::int64_t sphereDistancePass() const {
        std::int64_t touching = 0;
        // Starting b at a + 1 skips a shape against itself and the mirrored pair, the same set the
        // checkCollision loops visit.
        for (int a = 0; a < kShapes; ++a) {
            for (int b = a + 1; b < kShapes; ++b) {
                const Vector4& p = centres[static_cast<std::size_t>(a)];
                const Vector4& q = centres[static_cast<std::size_t>(b)];
                const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
                const float r = reach[static_cast<std::size_t>(a)] + reach[static_cast<std::size_t>(b)];
                // Comparing squares saves the square root, and spheres that just touch count. Two
                // spheres of reach 0.8 give r * r = 1.6 * 1.6 = 2.56, so centres 1 apart in both x
                // and z (squared distance 2) touch, while 2 apart in x alone (4) do not.
                touching += dx * dx + dy * dy + dz * dz <= r * r ? 1 : 0;
            }
        }
        return touching;
    }
    ~Scene() {
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            // A shape is deleted before the object it is attached to.
            delete shapes[i];
            delete objects[i];
        }
        // The manager member is destroyed as soon as this body ends, so the engine's pointer to it
        // has to be cleared here, after the deletions.
        XelEngine::setComponentManager(nullptr);
    }
};

void BM_PairPassThroughCheckCollision(benchmark::State& state) {
    Scene scene;
    double total = 0.0;
    std::int64_t pairs = 0;
    for (auto _ : state) {
        // Both counters restart with each iteration, so the globals end up describing a single
        // pass however many iterations the library chooses.
        std::int64_t touching = 0;
        std::int64_t missAllocations = 0;
        const auto begin = Clock::now();
        for (int a = 0; a < kShapes; ++a) {
            for (int b = a + 1; b < kShapes; ++b) {
                // Fresh lists for each pair, so hits from an earlier pair are not carried over.
                // Making and destroying them is part of the time per pair.
                XelEngine::Component::HitList ownHits, partnerHits;
                // Read after the lists are constructed, so the difference taken below covers the
                // checkCollision call and not the lists' own setup.
                const std::int64_t before = g_allocations.load(std::memory_order_relaxed);
                if (scene.shapes[a]->checkCollision(scene.shapes[b], &partnerHits, &ownHits)) {
                    ++touching;
                } else {
                    // A touching pair may allocate to store its hits, so its allocations are left
                    // out of the count.
                    missAllocations += g_allocations.load(std::memory_order_relaxed) - before;
                }
            }
        }
        total += nanoseconds(begin);
        pairs += kShapes * (kShapes - 1) / 2;
        g_touching = touching;
        g_missAllocations = missAllocations;
    }
    g_pairNs = total / static_cast<double>(pairs);
}
BENCHMARK(BM_PairPassThroughCheckCollision)->Unit(benchmark::kMillisecond);

void BM_PairPassSphereDistanceBaseline(benchmark::State& state) {
    Scene scene;
    double total = 0.0;
    std::int64_t pairs = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        // The count is not used otherwise; without this the compiler could drop the whole loop and
        // time nothing.
        benchmark::DoNotOptimize(scene.sphereDistancePass());
        total += nanoseconds(begin);
        pairs += kShapes * (kShapes - 1) / 2;
    }
    g_sphereNs = total / static_cast<double>(pairs);
}
BENCHMARK(BM_PairPassSphereDistanceBaseline)->Unit(benchmark::kMillisecond);

// As a frame runs the pass: each iteration sleeps a frame's gap, times one pass through
// checkCollision, sleeps again and times the sphere-distance loop over the same pairs, so both meet
// caches the gap left behind and the same machine load. Medians of the passes, in wall time and in
// the CPU time of the process (which leaves out the time the thread waited for a core).
struct PassTimes {
    // One sample per pass, already divided down to nanoseconds per pair.
    std::vector<double> wall, cpu;
    template <typename Body> void time(Body body) {
        constexpr double kPairs = kShapes * (kShapes - 1) / 2;
        // The CPU clock is read outside the wall clock, so the CPU sample also takes in the two
        // wall-clock reads and one push_back. Spread over 499,500 pairs that is negligible.
        const std::int64_t cpuBegin = processCpuNanoseconds();
        const auto begin = Clock::now();
        body();
        wall.push_back(nanoseconds(begin) / kPairs);
        cpu.push_back(static_cast<double>(processCpuNanoseconds() - cpuBegin) / kPairs);
    }
};

void BM_PairPassFramesInTurn(benchmark::State& state) {
    Scene scene;
    PassTimes pass, sphere;
    for (auto _ : state) {
        std::this_thread::sleep_for(kFrameGap);
        pass.time([&] {
            std::int64_t touching = 0;
            for (int a = 0; a < kShapes; ++a) {
                for (int b = a + 1; b < kShapes; ++b) {
                    XelEngine::Component::HitList ownHits, partnerHits;
                    touching +=
                        scene.shapes[a]->checkCollision(scene.shapes[b], &partnerHits, &ownHits) ? 1 : 0;
                }
            }
            // Keeps the pass from being optimised away, as its count goes nowhere else.
            benchmark::DoNotOptimize(touching);
        });
        std::this_thread::sleep_for(kFrameGap);
        sphere.time([&] { benchmark::DoNotOptimize(scene.sphereDistancePass()); });
    }
    // With a median, a few passes disturbed by other work on the machine do not shift the result
    // as they would a mean.
    g_framePairNs = median(pass.wall);
    g_frameSphereNs = median(sphere.wall);
    g_framePairCpuNs = median(pass.cpu);
    g_frameSphereCpuNs = median(sphere.cpu);
}
// The count is fixed because the sleeps are inside the library's own timing: 40 iterations sleep
// 80 times, at least 1.28 s. For the same reason the time the library prints here includes the
// gaps; the figures to read are those in main's report.
BENCHMARK(BM_PairPassFramesInTurn)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

// 100 x 100 unit floor tiles at slightly varying heights.
TestSupport::PolyDataSpec fieldSpec(bool gridded) {
    TestSupport::PolyDataSpec spec;
    spec.names = {{"field", 0}};
    for (int z = 0; z < 100; ++z) {
        for (int x = 0; x < 100; ++x) {
            // Heights run from 0 to 0.09 in a repeating pattern, with a step between neighbours.
            // Tile x = 2, z = 1 gives (14 + 13) % 10 = 7, so 0.07; tile x = 1, z = 1 gives 20 % 10
            // = 0.
            const float y = 0.01f * static_cast<float>((x * 7 + z * 13) % 10);
            const auto fx = static_cast<float>(x), fz = static_cast<float>(z);
            // The corners are ordered so that the right-hand rule gives a normal along +Y, out of
            // the floor.
            spec.addFace(0, {{fx, y, fz}, {fx, y, fz + 1}, {fx + 1, y, fz + 1}, {fx + 1, y, fz}});
        }
    }
    if (gridded) {
        // 50 times 2.0 matches the 100-unit side of the floor.
        spec.addGrid(0, 0, 2.0f, 50, 50);
    }
    return spec;
}

// Owns the memory the reader is built in. work is declared before reader and so is destroyed after
// it.
struct Field {
    std::vector<Vector4> work;
    PolyDataReader reader;
    explicit Field(bool gridded) {
        const std::vector<std::uint8_t> image = TestSupport::writePolyData(fieldSpec(gridded));
        // The order is fixed: measure has to come first because workSize is needed to allocate the
        // block that build fills. The image is freed when the constructor returns, before the
        // first query.
        reader.measure(image.data(), image.size());
        // The division rounds down, so one element is added to cover a remainder. With a 16-byte
        // Vector4, 100 bytes give 6 + 1 = 7 elements, 112 bytes; an exact multiple just gets a
        // spare. Using Vector4 elements also gives the block their alignment.
        work.resize(reader.workSize() / sizeof(Vector4) + 1);
        reader.build(work.data(), reader.workSize());
    }
};

std::vector<Vector4> queryPoints() {
    std::mt19937 random(11);
    // Staying half a unit from the border keeps a sphere of radius 0.5 over the floor. At height
    // 0.3 its lowest point is -0.2, below the tiles at 0 to 0.09, so the queries have something to
    // find.
    std::uniform_real_distribution<float> place(0.5f, 99.5f);
    std::vector<Vector4> points;
    for (int i = 0; i < kQueries; ++i) {
        points.push_back({place(random), 0.3f, place(random), 1.0f});
    }
    return points;
}

// Runs one query per point each iteration; the result is the time per query.
template <typename Query> double timeQueries(benchmark::State& state, bool gridded, Query query) {
    // Built before the loop, so measuring and building the polygon data costs the queries nothing.
    // The grid and flat runs get the same faces and the same points.
    Field field(gridded);
    const std::vector<Vector4> points = queryPoints();
    double total = 0.0;
    std::int64_t count = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        std::size_t found = 0;
        for (const Vector4& p : points) {
            // Summing the answers makes each query's result count towards a value that is kept.
            found += query(field.reader, p);
        }
        benchmark::DoNotOptimize(found);
        total += nanoseconds(begin);
        count += kQueries;
    }
    return total / static_cast<double>(count);
}

template <bool Gridded> void BM_SegmentQueries(benchmark::State& state) {
    (Gridded ? g_segmentGridNs : g_segmentFlatNs) =
        timeQueries(state, Gridded, [](PolyDataReader& reader, const Vector4& p) -> std::size_t {
            // The segment drops from y = 1 to y = -1, from above the highest tile to below the
            // lowest, and drifts 0.5 in x. It passes y = 0 halfway, at p.x + 0.25.
            CollisionContact contact;
            return reader.querySegment(contact, {p.x, 1.0f, p.z, 1.0f}, {p.x + 0.5f, -1.0f, p.z, 1.0f}, -1)
                       ? 1
                       : 0;
        });
}
BENCHMARK(BM_SegmentQueries<true>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentQueries<false>)->Unit(benchmark::kMillisecond);

template <bool Gridded> void BM_SphereQueries(benchmark::State& state) {
    (Gridded ? g_sphereGridNs : g_sphereFlatNs) =
        timeQueries(state, Gridded, [](PolyDataReader& reader, const Vector4& p) {
            // The returned contacts are built and dropped inside the timed loop, so the cost of
            // handing them over is part of the query time.
            return reader.querySphereContacts(p, 0.5f, -1).size();
        });
}
BENCHMARK(BM_SphereQueries<true>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereQueries<false>)->Unit(benchmark::kMillisecond);

// The field worker's per-body work: the top block selects the body's candidates and the pair is
// tested, pushes included. The bare query below asks the same polygon data at the same places.
void BM_FieldBodiesThroughTheTop(benchmark::State& state) {
    XelEngine::ComponentManager manager;
    XelEngine::setComponentManager(&manager);
    // 2^21 elements, 32 MiB with a 16-byte Vector4, a size in bytes that still fits the 32-bit
    // argument of setCpuArena. Declared before memory, so it outlives the object that is given its
    // address.
    std::vector<Vector4> arena(1u << 21);
    XelEngine::EngineMemory memory;
    memory.setCpuArena(arena.data(), static_cast<std::uint32_t>(arena.size() * sizeof(Vector4)));
    XelEngine::setEngineMemory(&memory);
    auto* map = XelEngine::createComponent<XelEngine::FieldMapObject>(false);
    map->requestStart(true);
    // Stays alive until the function returns, after the map that was given its address is deleted.
    const std::vector<std::uint8_t> image = TestSupport::writePolyData(fieldSpec(true));
    map->addCollision(image.data(), image.size(), "field");
    XelEngine::Component::FieldCollisionBlockTop* top = map->firstCollisionBlock();
    std::vector<XelEngine::GameObject*> objects;
    std::vector<XelEngine::Component::CollisionBlock*> bodies;
    const std::vector<Vector4> points = queryPoints();
    for (int i = 0; i < kBodies; ++i) {
        XelEngine::GameObject* object = nullptr;
        XelEngine::createGameObject(&manager, object);
        object->setLocalPosition(points[static_cast<std::size_t>(i)]);
        auto* body = XelEngine::createComponent<XelEngine::Component::CollisionBlock>(false);
        object->attachChild(body);
        body->setSphere(0.5f);
        body->updateShapeTransform();
        objects.push_back(object);
        bodies.push_back(body);
    }
    double total = 0.0;
    std::int64_t count = 0;
    // firstCollisionBlock may give null; the loop would then dereference it, so the run is
    // reported as an error and the clean-up below still happens.
    if (top != nullptr) {
        for (auto _ : state) {
            const auto begin = Clock::now();
            for (XelEngine::Component::CollisionBlock* body : bodies) {
                // Selection has to come right before the test of the same body, since one top
                // block serves all the bodies in turn.
                top->selectCandidates(body);
                XelEngine::ComponentManager::testCollisionPair(top, body);
            }
            total += nanoseconds(begin);
            count += kBodies;
            // Reading and clearing the moves is bookkeeping; it is kept out of the library's time
            // here and out of total by the clock above.
            state.PauseTiming();
            g_fieldPushed = 0;
            for (XelEngine::GameObject* object : objects) {
                const Vector4 move = object->getMove();
                // A body counts as pushed when its move has any length at all. The counter
                // restarts each pass, so it lies between 0 and kBodies.
                g_fieldPushed += move.x * move.x + move.y * move.y + move.z * move.z > 0.0f ? 1 : 0;
                // Drops the push so that it does not carry over into the next pass, which should
                // do the same work.
                object->cancelMove();
            }
            state.ResumeTiming();
        }
    } else {
        state.SkipWithError("the field map made no collision block");
    }
    // count stays 0 when the run was skipped, and the check avoids dividing by it.
    g_fieldBodyNs = count > 0 ? total / static_cast<double>(count) : 0.0;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        delete bodies[i];
        delete objects[i];
    }
    // The map goes while the manager, memory and arena it was made with are still in place; the
    // engine's pointers to them are cleared afterwards, before these locals are destroyed.
    delete map;
    XelEngine::setEngineMemory(nullptr);
    XelEngine::setComponentManager(nullptr);
}
BENCHMARK(BM_FieldBodiesThroughTheTop)->Unit(benchmark::kMicrosecond);

void BM_FieldBodiesBareQuery(benchmark::State& state) {
    Field field(true);
    const std::vector<Vector4> all = queryPoints();
    // The same 200 places as the bodies above, queried with the bodies' radius of 0.5, so the two
    // times differ by the work around the query.
    const std::vector<Vector4> points(all.begin(), all.begin() + kBodies);
    double total = 0.0;
    std::int64_t count = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        std::size_t found = 0;
        for (const Vector4& p : points) {
            found += field.reader.querySphereContacts(p, 0.5f, -1).size();
        }
        benchmark::DoNotOptimize(found);
        total += nanoseconds(begin);
        count += kBodies;
    }
    g_fieldQueryNs = total / static_cast<double>(count);
}
BENCHMARK(BM_FieldBodiesBareQuery)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        // The goals are printed beside the figures for the reader; nothing here compares them or
        // fails the run.
        std::printf(
            "pair pass over %d shapes: checkCollision %.1f ns per pair, sphere distance %.1f ns per pair, "
            "ratio %.1f (goal <= 15); %lld pairs touch; heap allocations for pairs that do not touch: %lld\n",
            kShapes, g_pairNs, g_sphereNs, g_sphereNs > 0.0 ? g_pairNs / g_sphereNs : 0.0,
            static_cast<long long>(g_touching), static_cast<long long>(g_missAllocations));
        std::printf(
            "the same with a frame's gap before each pass, passes in turn (medians): checkCollision %.1f ns "
            "per pair, sphere distance %.1f ns per pair, ratio %.1f; CPU %.1f ns against %.1f, ratio %.1f\n",
            g_framePairNs, g_frameSphereNs, g_frameSphereNs > 0.0 ? g_framePairNs / g_frameSphereNs : 0.0,
            g_framePairCpuNs, g_frameSphereCpuNs,
            g_frameSphereCpuNs > 0.0 ? g_framePairCpuNs / g_frameSphereCpuNs : 0.0);
        // Here the ratio is flat time over grid time, a speed-up where larger is better, unlike
        // the cost ratios in the other lines.
        std::printf(
            "10,000 faces, per query: segment %.0f ns with grid, %.0f ns without (%.1fx); sphere %.0f ns "
            "with grid, %.0f ns without (%.1fx); goal >= 20x\n",
            g_segmentGridNs, g_segmentFlatNs, g_segmentGridNs > 0.0 ? g_segmentFlatNs / g_segmentGridNs : 0.0,
            g_sphereGridNs, g_sphereFlatNs, g_sphereGridNs > 0.0 ? g_sphereFlatNs / g_sphereGridNs : 0.0);
        std::printf(
            "%d moving bodies on the gridded field: %.0f ns per body through the field's top block, "
            "%.0f ns per bare sphere query, ratio %.1f (goal <= 4); %d bodies pushed out of the floor\n",
            kBodies, g_fieldBodyNs, g_fieldQueryNs,
            g_fieldQueryNs > 0.0 ? g_fieldBodyNs / g_fieldQueryNs : 0.0, g_fieldPushed);
    });
}
