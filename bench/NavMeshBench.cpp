// A path query on a 4,000-polygon navigation mesh (the AI asks one when an enemy is stuck): FindPath
// against a plain Dijkstra with a binary heap over the same neighbour and cost arrays of the blob, for
// the same pairs of polygons, in one run. Also counts the heap allocations of FindPath per query.
#include "Pomlib/Navi/NavMeshBlob.h"
#include "Pomlib/Navi/NavMeshList.h"
#include "SampleGame/Writers/NavMeshWriter.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "bench/BenchClock.h"
#include "bench/BenchMain.h"
#include "bench/CountingNew.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <queue>
#include <utility>
#include <vector>

namespace {

// Both benchmarks draw on one shared Field, built on first use, and walk the same list of polygon
// pairs, so FindPath and Dijkstra answer the same questions. Dijkstra reads its neighbours and
// costs straight from the blob that was loaded into the list. Each benchmark hands a global to
// timeIterations for its time, and the FindPath one also works out allocations per query. The
// closing report in main prints the ratio and only then runs sameCosts, so that check stays out of
// the timings.
constexpr int kWidth = 80;
constexpr int kDepth = 50;
constexpr int kPolygons = kWidth * kDepth;
constexpr int kPairs = 64;

// Zero means the benchmark has not run, which main tests before it prints; the allocation count
// starts at -1 because 0 is a real result.
double g_findPathNanoseconds = 0.0;
double g_dijkstraNanoseconds = 0.0;
double g_allocationsPerQuery = -1.0;

// A linear congruential generator whose state wraps at 32 bits. The low byte is thrown away
// because the low bits of such a generator repeat quickly: the lowest one simply alternates
// between 0 and 1. Results are below 2^24.
std::uint32_t nextRandom(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// A walkable field of 1 m squares, each linked to its four neighbours at uneven costs, with a few
// polygons of the avoided kind.
struct Field {
    // One random sequence with a fixed seed supplies the kinds, then the link costs, then the
    // pairs. An extra draw anywhere shifts everything after it and gives a different field.
    Field() {
        TestSupport::NavMeshWriter w;
        std::uint32_t seed = 12345;
        for (int z = 0; z < kDepth; ++z) {
            for (int x = 0; x < kWidth; ++x) {
                // About one square in twenty gets kind 0, the kind that Dijkstra refuses to step
                // onto.
                const char kind = nextRandom(seed) % 20 == 0 ? '\0' : 'N';
                w.square(float(x), float(z), float(x + 1), float(z + 1), 0.0f, kind);
            }
        }
        for (int z = 0; z < kDepth; ++z) {
            for (int x = 0; x < kWidth; ++x) {
                // Squares are numbered row by row, in the order the loop above added them: x = 3,
                // z = 2 is polygon 2 * 80 + 3 = 163, with 164 to its right and 243 in the next
                // row.
                const int i = z * kWidth + x;
                // Without this test the last square of a row would be linked to the first of the
                // next, 79 to 80. Costs run from 1.0 to 2.98 in steps of 0.02.
                if (x + 1 < kWidth) {
                    w.linkBoth(i, i + 1, 1.0f + float(nextRandom(seed) % 100) / 50.0f);
                }
                if (z + 1 < kDepth) {
                    w.linkBoth(i, i + kWidth, 1.0f + float(nextRandom(seed) % 100) / 50.0f);
                }
            }
        }
        blob = w.build();
        list.LoadMesh(blob.data(), blob.size());
        for (int i = 0; i < kPairs; ++i) {
            // A pair may have equal ends or ends with no way between them; such queries stay in
            // the mix.
            pairs.emplace_back(int(nextRandom(seed) % kPolygons), int(nextRandom(seed) % kPolygons));
        }
    }
    // Declared before the list, so it is destroyed after it. Dijkstra also keeps raw pointers into
    // these bytes, so the vector must not change once built.
    std::vector<std::uint8_t> blob;
    CNavMeshList list;
    std::vector<std::pair<int, int>> pairs;
};

Field& field() {
    static Field f;
    return f;
}

// The textbook search: a binary heap of (cost, polygon), stopping when the goal leaves the heap. Its
// arrays are kept between queries, like the mesh's cells.
class Dijkstra {
public:
    // The blob's header holds byte offsets from its own start, which become direct pointers to the
    // three arrays here.
    explicit Dijkstra(const std::uint8_t* blob) : _blob(blob), _cost(kPolygons), _parent(kPolygons) {
        _polygons = blob + Xellib::loadU32(blob + NavMeshBlob::kPolygons);
        _neighbours = blob + Xellib::loadU32(blob + NavMeshBlob::kNeighbours);
        _costs = blob + Xellib::loadU32(blob + NavMeshBlob::kCosts);
        // Each polygon is expanded once and has at most four neighbours, so a query pushes no more
        // than about 16,000 entries; room for 32,000 means the heap does not grow while being
        // timed.
        _heap.c.reserve(8 * kPolygons);
    }

    // Searches backwards, from the goal to the start, so that following the parents from the start
    // gives the path already in walking order. This works because linkBoth gives a link one cost
    // for both directions.
    void path(int from, int to, std::vector<std::int32_t>& out) {
        out.clear();
        // A cost of -1 marks a polygon not reached yet; real costs start at 0.
        std::fill(_cost.begin(), _cost.end(), -1.0f);
        std::fill(_parent.begin(), _parent.end(), -1);
        // The previous query usually stopped early and left entries behind. Clearing the container
        // drops them and keeps its memory.
        _heap.c.clear();
        _cost[std::size_t(to)] = 0.0f;
        _heap.push({0.0f, to});
        while (!_heap.empty()) {
            const auto [cost, cell] = _heap.top();
            _heap.pop();
            // A cheaper way to a polygon is pushed as a second entry, and the old one stays in the
            // heap. If a polygon was pushed at 3.5 and later at 2.9, the 3.5 entry comes out last
            // and is skipped here.
            if (cost > _cost[std::size_t(cell)]) {
                continue;
            }
            if (cell == from) {
                break;
            }
            const std::uint8_t* polygon = _polygons + std::size_t(cell) * NavMeshBlob::kPolygonSize;
            // Index of this polygon's first entry in both shared arrays; neighbours take 2 bytes
            // each and costs 4.
            const std::size_t first = std::size_t(Xellib::loadI32(polygon + NavMeshBlob::kFirstNeighbour));
            for (std::uint8_t k = 0; k < polygon[NavMeshBlob::kNeighbourCount]; ++k) {
                const int next = Xellib::loadU16(_neighbours + (first + k) * 2);
                // Only polygons being entered are tested. A goal of kind 0 is still searched from,
                // while a start of kind 0 is never reached and gives an empty path.
                if (_polygons[std::size_t(next) * NavMeshBlob::kPolygonSize + NavMeshBlob::kKind] == 0) {
                    continue;
                }
                const float through = cost + Xellib::loadF32(_costs + (first + k) * 4);
                if (_cost[std::size_t(next)] < 0.0f || through < _cost[std::size_t(next)]) {
                    _cost[std::size_t(next)] = through;
                    _parent[std::size_t(next)] = cell;
                    _heap.push({through, next});
                }
            }
        }
        // Equal ends and an unreachable start both leave the path empty.
        if (from == to || _parent[std::size_t(from)] < 0) {
            return;
        }
        for (int cell = from; cell != to; cell = _parent[std::size_t(cell)]) {
            out.push_back(cell);
        }
        out.push_back(to);
    }

private:
    using Item = std::pair<float, int>;
    // The adaptor keeps its container protected; this opens it for reserve and clear. With
    // std::greater the cheapest entry is on top, and equal costs go by the lower polygon number.
    struct Heap : std::priority_queue<Item, std::vector<Item>, std::greater<Item>> {
        using std::priority_queue<Item, std::vector<Item>, std::greater<Item>>::c;
    };
    const std::uint8_t* _blob;
    const std::uint8_t* _polygons = nullptr;
    const std::uint8_t* _neighbours = nullptr;
    const std::uint8_t* _costs = nullptr;
    std::vector<float> _cost;
    std::vector<int> _parent;
    Heap _heap;
};

void BM_NavFindPath(benchmark::State& state) {
    Field& f = field();
    std::vector<std::int32_t> out;
    // Room for the longest possible path is made before the allocation counter is read, so growth
    // of this vector is not charged to FindPath.
    out.reserve(kPolygons);
    std::size_t pair = 0;
    const std::int64_t before = g_allocations.load();
    const std::int64_t queries = timeIterations(state, g_findPathNanoseconds, [&] {
        const auto [from, to] = f.pairs[pair++ % kPairs];
        f.list.FindPath(from, to, out);
        benchmark::DoNotOptimize(out.data());
    });
    g_allocationsPerQuery = double(g_allocations.load() - before) / double(queries);
}
BENCHMARK(BM_NavFindPath);

void BM_NavDijkstra(benchmark::State& state) {
    Field& f = field();
    Dijkstra dijkstra(f.blob.data());
    std::vector<std::int32_t> out;
    out.reserve(kPolygons);
    std::size_t pair = 0;
    timeIterations(state, g_dijkstraNanoseconds, [&] {
        const auto [from, to] = f.pairs[pair++ % kPairs];
        dijkstra.path(from, to, out);
        benchmark::DoNotOptimize(out.data());
    });
}
BENCHMARK(BM_NavDijkstra);

// Adds up the mesh's own cost for each step of a path, so both searches are judged by the same
// numbers and not by what they report. A path of fewer than two polygons costs 0.
float pathCost(const std::uint8_t* blob, const std::vector<std::int32_t>& path) {
    const std::uint8_t* polygons = blob + Xellib::loadU32(blob + NavMeshBlob::kPolygons);
    const std::uint8_t* neighbours = blob + Xellib::loadU32(blob + NavMeshBlob::kNeighbours);
    const std::uint8_t* costs = blob + Xellib::loadU32(blob + NavMeshBlob::kCosts);
    float sum = 0.0f;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const std::uint8_t* polygon = polygons + std::size_t(path[i]) * NavMeshBlob::kPolygonSize;
        const std::size_t first = std::size_t(Xellib::loadI32(polygon + NavMeshBlob::kFirstNeighbour));
        for (std::uint8_t k = 0; k < polygon[NavMeshBlob::kNeighbourCount]; ++k) {
            if (Xellib::loadU16(neighbours + (first + k) * 2) == path[i + 1]) {
                sum += Xellib::loadF32(costs + (first + k) * 4);
            }
        }
    }
    return sum;
}

// Both searches must find paths of the same cost for every pair, or the comparison means nothing.
bool sameCosts() {
    Field& f = field();
    Dijkstra dijkstra(f.blob.data());
    std::vector<std::int32_t> a, b;
    for (const auto& [from, to] : f.pairs) {
        f.list.FindPath(from, to, a);
        dijkstra.path(from, to, b);
        // Emptiness is compared separately because a missing path also sums to 0. The routes
        // themselves may differ, and the tolerance absorbs rounding from adding different links.
        if (a.empty() != b.empty() ||
            std::abs(pathCost(f.blob.data(), a) - pathCost(f.blob.data(), b)) > 1e-3f) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        // A run filtered down to one benchmark leaves the other time at 0, and no ratio is
        // printed.
        if (g_findPathNanoseconds > 0.0 && g_dijkstraNanoseconds > 0.0) {
            std::printf("path on %d polygons: FindPath %.1f us, Dijkstra %.1f us, ratio %.2f (goal <= 3); "
                        "allocations per FindPath %.3f; paths of equal cost: %s\n",
                        kPolygons, g_findPathNanoseconds / 1000.0, g_dijkstraNanoseconds / 1000.0,
                        g_findPathNanoseconds / g_dijkstraNanoseconds, g_allocationsPerQuery,
                        sameCosts() ? "yes" : "no");
        }
    });
}
