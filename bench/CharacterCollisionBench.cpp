// The pair pass between character bodies: 500 small characters (radius 0.5) scattered on 60 x 60
// units, every pair handed to ComponentManager::testCollisionPair as the frame's pass does. Character
// bodies cull pairs that share no 3-unit cell before the shape test. Two baselines send every pair to
// the shape test: the same character bodies with a size measure above 1.5 (the same class and shape,
// the cull off), and plain blocking components of the same shape. The passes run in turn after a
// frame's gap; medians of wall and process CPU time. The heap allocations made for culled pairs are
// counted.
// Then the path the game takes: the same 500 characters as started game objects of a component
// manager, whose update runs ComponentManager::runPairPass (far roots rejected by their boxes and
// GameObject::isNear before any pair test), its bodies small (the cells' cull) and large (without it)
// in turn, each frame after a frame's gap, each first every other time; medians of the update's wall
// and process CPU time. There the cells see only the pairs of near roots: those pairs are counted, and
// their tests are timed alone, with the cull and without it in turn, for what the cull costs or saves
// a frame.
#include "Game/Character/CharacterCollisionComponent.h"

#include "Common/NameHashConstants.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"
#include "bench/CountingNew.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace {

using XelEngine::Component::CollisionBase;
using XelEngine::Component::CollisionBlock;
using Xellib::Vector4;
using Clock = std::chrono::steady_clock;

constexpr int kCharacters = 500;
constexpr double kPairs = kCharacters * (kCharacters - 1) / 2;
constexpr auto kFrameGap = std::chrono::milliseconds(16);

// Every frame's times over all repetitions of a run; the figures are their medians.
std::vector<double> g_gridWall, g_gridCpu, g_plainWall, g_plainCpu, g_largeWall, g_largeCpu;
std::int64_t g_culled = 0, g_culledAllocations = 0, g_touching = 0;

CCharacterCollisionSetting characterSetting() {
    CCharacterCollisionSetting setting;
    setting.sizeGiven = 1;
    setting.shapeKind = NameHashConstants::Sphere;
    setting.size = Vector4{setting.radius, setting.height * 0.5f, 0.0f, 0.0f};
    setting.mask = 1;
    setting.group = 1;
    return setting;
}

// The same characters three times: as small and as large character bodies and as plain blocking bodies.
struct Crowd {
    XelEngine::ComponentManager manager;
    std::vector<XelEngine::GameObject*> objects;
    std::vector<CollisionBase*> grid;
    std::vector<CollisionBase*> large;
    std::vector<CollisionBase*> plain;

    Crowd() {
        XelEngine::setComponentManager(&manager);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> place(0.0f, 60.0f);
        const CCharacterCollisionSetting setting = characterSetting();
        for (int i = 0; i < kCharacters; ++i) {
            const Vector4 at{place(random), 0.0f, place(random), 1.0f};
            CCharacterCollisionComponent* body = CreateCharacterCollision(object(at), setting, nullptr);
            body->update(1.0f);
            body->updateShapeTransform();
            grid.push_back(body);

            // The same sphere; the unused z size makes the measure 1.6.
            CCharacterCollisionSetting largeSetting = setting;
            largeSetting.size.z = 1.6f;
            CCharacterCollisionComponent* unculled =
                CreateCharacterCollision(object(at), largeSetting, nullptr);
            unculled->update(1.0f);
            unculled->updateShapeTransform();
            large.push_back(unculled);

            auto* block = XelEngine::createComponent<CollisionBlock>(true);
            object(at)->attachChild(block);
            setting.CPawnScriptShape::ApplyToCollision(block);
            block->setLocalPosition(Vector4{0.0f, setting.radius, 0.0f, 1.0f});
            block->mask = setting.mask;
            block->group = setting.group;
            block->updateShapeTransform();
            plain.push_back(block);
        }
    }
    XelEngine::GameObject* object(const Vector4& at) {
        XelEngine::GameObject* created = nullptr;
        XelEngine::createGameObject(&manager, created);
        created->setLocalPosition(at);
        objects.push_back(created);
        return created;
    }
    ~Crowd() {
        for (XelEngine::GameObject* object : objects) {
            delete object;
        }
        XelEngine::setComponentManager(nullptr);
    }
};

void pairPass(const std::vector<CollisionBase*>& bodies) {
    for (int a = 0; a < kCharacters; ++a) {
        for (int b = a + 1; b < kCharacters; ++b) {
            XelEngine::ComponentManager::testCollisionPair(bodies[a], bodies[b]);
        }
    }
}

void BM_CharacterPairPassFramesInTurn(benchmark::State& state) {
    Crowd crowd;
    const auto time = [](std::vector<double>& wall, std::vector<double>& cpu, const auto& body) {
        const std::int64_t cpuBegin = processCpuNanoseconds();
        const auto begin = Clock::now();
        body();
        wall.push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count());
        cpu.push_back(static_cast<double>(processCpuNanoseconds() - cpuBegin));
    };
    for (auto _ : state) {
        std::this_thread::sleep_for(kFrameGap);
        time(g_gridWall, g_gridCpu, [&] { pairPass(crowd.grid); });
        std::this_thread::sleep_for(kFrameGap);
        time(g_plainWall, g_plainCpu, [&] { pairPass(crowd.plain); });
        std::this_thread::sleep_for(kFrameGap);
        time(g_largeWall, g_largeCpu, [&] { pairPass(crowd.large); });
    }
    // Untimed: which pairs the cells cull, and what the pass allocates for them.
    std::int64_t culled = 0, allocations = 0, touching = 0;
    for (int a = 0; a < kCharacters; ++a) {
        for (int b = a + 1; b < kCharacters; ++b) {
            auto* first = static_cast<CCharacterCollisionComponent*>(crowd.grid[a]);
            auto* second = static_cast<CCharacterCollisionComponent*>(crowd.grid[b]);
            XelEngine::Component::HitList ownHits, partnerHits;
            if (first->canCollideWith(second) && second->canCollideWith(first)) {
                touching += first->checkCollision(second, &partnerHits, &ownHits) ? 1 : 0;
                continue;
            }
            ++culled;
            const std::int64_t before = g_allocations.load(std::memory_order_relaxed);
            XelEngine::ComponentManager::testCollisionPair(first, second);
            allocations += g_allocations.load(std::memory_order_relaxed) - before;
        }
    }
    g_culled = culled;
    g_culledAllocations = allocations;
    g_touching = touching;
}
BENCHMARK(BM_CharacterPairPassFramesInTurn)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

// One manager's crowd of started character objects, one body each, as the game keeps them. Its bodies
// take the small setting (the cells' cull) or the large one (the same sphere, the cull off) in turn, so
// both are measured on the same objects, in the same memory, with the same workers.
struct ManagedCrowd {
    XelEngine::ComponentManager manager;
    std::vector<XelEngine::GameObject*> objects;
    std::vector<CCharacterCollisionComponent*> bodies;
    CCharacterCollisionSetting small = characterSetting();
    CCharacterCollisionSetting large = small;

    ManagedCrowd() {
        large.size.z = 1.6f; // the measure 1.6: large
        XelEngine::setComponentManager(&manager);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> place(0.0f, 60.0f);
        for (int i = 0; i < kCharacters; ++i) {
            const Vector4 at{place(random), 0.0f, place(random), 1.0f};
            XelEngine::GameObject* object = nullptr;
            XelEngine::createGameObject(&manager, object);
            object->setLocalPosition(at);
            bodies.push_back(CreateCharacterCollision(object, small, nullptr));
            object->requestStart(true);
            objects.push_back(object);
        }
        frame(); // started
        XelEngine::setComponentManager(nullptr);
    }
    ~ManagedCrowd() {
        XelEngine::setComponentManager(&manager);
        for (XelEngine::GameObject* object : objects) {
            delete object;
        }
        XelEngine::setComponentManager(nullptr);
    }
    // The cull on or off for these bodies; their next test refreshes the shape the setting wrote.
    void cull(bool on, const std::vector<CCharacterCollisionComponent*>& which) {
        XelEngine::setComponentManager(&manager);
        for (CCharacterCollisionComponent* body : which) {
            body->ApplySetting(on ? small : large);
        }
    }
    void frame() {
        XelEngine::setComponentManager(&manager);
        manager.update(1.0f);
    }
};

std::vector<double> g_managedCulledWall, g_managedCulledCpu, g_managedOpenWall, g_managedOpenCpu,
    g_nearCulledPasses, g_nearOpenPasses;
std::int64_t g_nearPairs = 0, g_nearCulled = 0, g_nearTouching = 0;

// The bodies of the pairs of roots isNear finds near, as the pass hands them to the pair test.
std::vector<std::pair<CollisionBase*, CollisionBase*>> nearPairs(ManagedCrowd& crowd) {
    std::vector<std::pair<CollisionBase*, CollisionBase*>> pairs;
    for (std::size_t a = 0; a < crowd.objects.size(); ++a) {
        for (std::size_t b = a + 1; b < crowd.objects.size(); ++b) {
            if (crowd.objects[a]->isNear(crowd.objects[b])) {
                pairs.emplace_back(crowd.bodies[a], crowd.bodies[b]);
            }
        }
    }
    return pairs;
}

// The near pairs' tests alone, one pass at a time as in a frame, with the cull and without it in turn.
// Before each timed pass, untimed: the setting, a pass that refreshes the shapes it wrote. The hits'
// pushes land in the bodies' moves, which are dropped after each pass, untimed.
void timeNearPairs(ManagedCrowd& crowd, const std::vector<std::pair<CollisionBase*, CollisionBase*>>& pairs) {
    constexpr int kPasses = 2000;
    std::vector<CCharacterCollisionComponent*> which;
    for (const auto& [first, second] : pairs) {
        which.push_back(static_cast<CCharacterCollisionComponent*>(first));
        which.push_back(static_cast<CCharacterCollisionComponent*>(second));
    }
    const auto pass = [&] {
        for (const auto& [first, second] : pairs) {
            XelEngine::ComponentManager::testCollisionPair(first, second);
        }
        for (XelEngine::GameObject* object : crowd.objects) {
            object->cancelMove();
        }
    };
    for (int round = 0; round < kPasses; ++round) {
        for (const bool on : {true, false}) {
            crowd.cull(on, which);
            pass();
            const auto begin = Clock::now();
            for (const auto& [first, second] : pairs) {
                XelEngine::ComponentManager::testCollisionPair(first, second);
            }
            (on ? g_nearCulledPasses : g_nearOpenPasses)
                .push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count());
            for (XelEngine::GameObject* object : crowd.objects) {
                object->cancelMove();
            }
        }
    }
    XelEngine::setComponentManager(nullptr);
}

void BM_ManagerPairPassFramesInTurn(benchmark::State& state) {
    ManagedCrowd crowd;
    const auto time = [&crowd](std::vector<double>& wall, std::vector<double>& cpu) {
        std::this_thread::sleep_for(kFrameGap);
        const std::int64_t cpuBegin = processCpuNanoseconds();
        const auto begin = Clock::now();
        crowd.frame();
        wall.push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count());
        cpu.push_back(static_cast<double>(processCpuNanoseconds() - cpuBegin));
    };
    // Each goes first every other time: the first frame after the gap pays for what the gap did. A
    // frame after each switch, untimed, refreshes the shapes the settings wrote.
    bool culledFirst = true;
    for (auto _ : state) {
        for (const bool on : {culledFirst, !culledFirst}) {
            crowd.cull(on, crowd.bodies);
            crowd.frame();
            time(on ? g_managedCulledWall : g_managedOpenWall, on ? g_managedCulledCpu : g_managedOpenCpu);
        }
        culledFirst = !culledFirst;
    }

    // Untimed: what the cells see in the pass, and what they turn away.
    crowd.cull(true, crowd.bodies);
    crowd.frame();
    const auto pairs = nearPairs(crowd);
    std::int64_t rejected = 0, touching = 0;
    for (const auto& [first, second] : pairs) {
        auto* a = static_cast<CCharacterCollisionComponent*>(first);
        auto* b = static_cast<CCharacterCollisionComponent*>(second);
        XelEngine::Component::HitList ownHits, partnerHits;
        if (!a->canCollideWith(b) || !b->canCollideWith(a)) {
            ++rejected;
        } else if (a->checkCollision(b, &partnerHits, &ownHits)) {
            ++touching;
        }
    }
    g_nearPairs = static_cast<std::int64_t>(pairs.size());
    g_nearCulled = rejected;
    g_nearTouching = touching;
    timeNearPairs(crowd, pairs);
}
BENCHMARK(BM_ManagerPairPassFramesInTurn)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        // A benchmark left out by a filter has no frames.
        const auto mid = [](const std::vector<double>& values) {
            return values.empty() ? 0.0 : median(values);
        };
        const double gridWallNs = mid(g_gridWall), gridCpuNs = mid(g_gridCpu);
        const double plainWallNs = mid(g_plainWall), plainCpuNs = mid(g_plainCpu);
        const double largeWallNs = mid(g_largeWall), largeCpuNs = mid(g_largeCpu);
        const double managedCulledWallNs = mid(g_managedCulledWall),
                     managedCulledCpuNs = mid(g_managedCulledCpu);
        const double managedOpenWallNs = mid(g_managedOpenWall), managedOpenCpuNs = mid(g_managedOpenCpu);
        const double nearCulledNs = mid(g_nearCulledPasses), nearOpenNs = mid(g_nearOpenPasses);
        const auto ratio = [](double baseline, double measured) {
            return measured > 0.0 ? baseline / measured : 0.0;
        };
        std::printf(
            "pair pass of %d characters on 60 x 60 units (medians, per pass): grid cull %.0f us wall, "
            "%.0f us CPU\n",
            kCharacters, gridWallNs / 1e3, gridCpuNs / 1e3);
        std::printf("shape test on every pair, the same bodies with the cull off: %.0f us wall, %.0f us CPU; "
                    "speed-up %.1fx wall, %.1fx CPU (goal >= 4x)\n",
                    largeWallNs / 1e3, largeCpuNs / 1e3, ratio(largeWallNs, gridWallNs),
                    ratio(largeCpuNs, gridCpuNs));
        std::printf(
            "shape test on every pair, plain blocking bodies: %.0f us wall, %.0f us CPU; speed-up %.1fx "
            "wall, %.1fx CPU\n",
            plainWallNs / 1e3, plainCpuNs / 1e3, ratio(plainWallNs, gridWallNs),
            ratio(plainCpuNs, gridCpuNs));
        std::printf(
            "%.0f pairs: %lld culled by the cells with %lld heap allocations, %lld touching; %.1f ns per "
            "pair with the cull, %.1f with it off, %.1f for plain blocks\n",
            kPairs, static_cast<long long>(g_culled), static_cast<long long>(g_culledAllocations),
            static_cast<long long>(g_touching), gridWallNs / kPairs, largeWallNs / kPairs,
            plainWallNs / kPairs);
        std::printf(
            "the manager's update of the same %d characters (runPairPass, far roots turned away by their "
            "boxes and spheres first; medians): cells' cull %.0f us wall, %.0f us CPU; without it %.0f us "
            "wall, %.0f us CPU; the cull saves %.0f us wall, %.0f us CPU a frame (goal: never slower)\n",
            kCharacters, managedCulledWallNs / 1e3, managedCulledCpuNs / 1e3, managedOpenWallNs / 1e3,
            managedOpenCpuNs / 1e3, (managedOpenWallNs - managedCulledWallNs) / 1e3,
            (managedOpenCpuNs - managedCulledCpuNs) / 1e3);
        std::printf(
            "the pairs of near roots the cells see a frame: %lld, %lld culled by the cells, %lld touching; "
            "their tests take %.2f us with the cull, %.2f us without (the cull saves %.2f us a frame)\n",
            static_cast<long long>(g_nearPairs), static_cast<long long>(g_nearCulled),
            static_cast<long long>(g_nearTouching), nearCulledNs / 1e3, nearOpenNs / 1e3,
            (nearOpenNs - nearCulledNs) / 1e3);
    });
}
