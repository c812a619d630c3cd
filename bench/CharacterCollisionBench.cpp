// The pair pass between character bodies: 500 small characters (radius 0.5) scattered on 60 x 60
// units, every pair handed to ComponentManager::testCollisionPair as the frame's pass does. Character
// bodies cull pairs that share no 3-unit cell before the shape test. Two baselines send every pair to
// the shape test: the same character bodies with a size measure above 1.5 (the same class and shape,
// the cull off), and plain blocking components of the same shape. The passes run in turn after a
// frame's gap; medians of wall and process CPU time. The heap allocations made for culled pairs are
// counted.
// Then the path the game takes: the same 500 characters as started game objects of a component
// manager, whose update runs ComponentManager::runPairPass (far roots rejected by GameObject::isNear
// before any pair test), with the cells' cull and without it (the large bodies), in turn after a
// frame's gap; medians of the update's wall and process CPU time.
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
#include <vector>

namespace {

using XelEngine::Component::CollisionBase;
using XelEngine::Component::CollisionBlock;
using Xellib::Vector4;
using Clock = std::chrono::steady_clock;

constexpr int kCharacters = 500;
constexpr double kPairs = kCharacters * (kCharacters - 1) / 2;
constexpr auto kFrameGap = std::chrono::milliseconds(16);

double g_gridWallNs = 0.0, g_gridCpuNs = 0.0, g_plainWallNs = 0.0, g_plainCpuNs = 0.0, g_largeWallNs = 0.0,
       g_largeCpuNs = 0.0;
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
    std::vector<double> gridWall, gridCpu, plainWall, plainCpu, largeWall, largeCpu;
    const auto time = [](std::vector<double>& wall, std::vector<double>& cpu, const auto& body) {
        const std::int64_t cpuBegin = processCpuNanoseconds();
        const auto begin = Clock::now();
        body();
        wall.push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count());
        cpu.push_back(static_cast<double>(processCpuNanoseconds() - cpuBegin));
    };
    for (auto _ : state) {
        std::this_thread::sleep_for(kFrameGap);
        time(gridWall, gridCpu, [&] { pairPass(crowd.grid); });
        std::this_thread::sleep_for(kFrameGap);
        time(plainWall, plainCpu, [&] { pairPass(crowd.plain); });
        std::this_thread::sleep_for(kFrameGap);
        time(largeWall, largeCpu, [&] { pairPass(crowd.large); });
    }
    g_largeWallNs = median(largeWall);
    g_largeCpuNs = median(largeCpu);
    g_gridWallNs = median(gridWall);
    g_gridCpuNs = median(gridCpu);
    g_plainWallNs = median(plainWall);
    g_plainCpuNs = median(plainCpu);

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

// One manager's crowd of started character objects, one body each, as the game keeps them.
struct ManagedCrowd {
    XelEngine::ComponentManager manager;
    std::vector<XelEngine::GameObject*> objects;

    explicit ManagedCrowd(bool culled) {
        XelEngine::setComponentManager(&manager);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> place(0.0f, 60.0f);
        CCharacterCollisionSetting setting = characterSetting();
        if (!culled) {
            setting.size.z = 1.6f;
        }
        for (int i = 0; i < kCharacters; ++i) {
            const Vector4 at{place(random), 0.0f, place(random), 1.0f};
            XelEngine::GameObject* object = nullptr;
            XelEngine::createGameObject(&manager, object);
            object->setLocalPosition(at);
            CreateCharacterCollision(object, setting, nullptr);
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
    void frame() {
        XelEngine::setComponentManager(&manager);
        manager.update(1.0f);
    }
};

double g_managedCulledWallNs = 0.0, g_managedCulledCpuNs = 0.0, g_managedOpenWallNs = 0.0,
       g_managedOpenCpuNs = 0.0;

void BM_ManagerPairPassFramesInTurn(benchmark::State& state) {
    ManagedCrowd culled(true);
    ManagedCrowd open(false);
    std::vector<double> culledWall, culledCpu, openWall, openCpu;
    const auto time = [](std::vector<double>& wall, std::vector<double>& cpu, ManagedCrowd& crowd) {
        std::this_thread::sleep_for(kFrameGap);
        const std::int64_t cpuBegin = processCpuNanoseconds();
        const auto begin = Clock::now();
        crowd.frame();
        wall.push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count());
        cpu.push_back(static_cast<double>(processCpuNanoseconds() - cpuBegin));
    };
    for (auto _ : state) {
        time(culledWall, culledCpu, culled);
        time(openWall, openCpu, open);
    }
    XelEngine::setComponentManager(nullptr);
    g_managedCulledWallNs = median(culledWall);
    g_managedCulledCpuNs = median(culledCpu);
    g_managedOpenWallNs = median(openWall);
    g_managedOpenCpuNs = median(openCpu);
}
BENCHMARK(BM_ManagerPairPassFramesInTurn)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        const auto ratio = [](double baseline, double measured) {
            return measured > 0.0 ? baseline / measured : 0.0;
        };
        std::printf(
            "pair pass of %d characters on 60 x 60 units (medians, per pass): grid cull %.0f us wall, "
            "%.0f us CPU\n",
            kCharacters, g_gridWallNs / 1e3, g_gridCpuNs / 1e3);
        std::printf("shape test on every pair, the same bodies with the cull off: %.0f us wall, %.0f us CPU; "
                    "speed-up %.1fx wall, %.1fx CPU (goal >= 4x)\n",
                    g_largeWallNs / 1e3, g_largeCpuNs / 1e3, ratio(g_largeWallNs, g_gridWallNs),
                    ratio(g_largeCpuNs, g_gridCpuNs));
        std::printf(
            "shape test on every pair, plain blocking bodies: %.0f us wall, %.0f us CPU; speed-up %.1fx "
            "wall, %.1fx CPU\n",
            g_plainWallNs / 1e3, g_plainCpuNs / 1e3, ratio(g_plainWallNs, g_gridWallNs),
            ratio(g_plainCpuNs, g_gridCpuNs));
        std::printf(
            "%.0f pairs: %lld culled by the cells with %lld heap allocations, %lld touching; %.1f ns per "
            "pair with the cull, %.1f with it off, %.1f for plain blocks\n",
            kPairs, static_cast<long long>(g_culled), static_cast<long long>(g_culledAllocations),
            static_cast<long long>(g_touching), g_gridWallNs / kPairs, g_largeWallNs / kPairs,
            g_plainWallNs / kPairs);
        std::printf(
            "the manager's update of the same %d characters (runPairPass, far roots culled by their "
            "spheres first; medians): cells' cull %.0f us wall, %.0f us CPU; without it %.0f us wall, "
            "%.0f us CPU; the cull saves %.0f us CPU a frame (goal: never slower)\n",
            kCharacters, g_managedCulledWallNs / 1e3, g_managedCulledCpuNs / 1e3, g_managedOpenWallNs / 1e3,
            g_managedOpenCpuNs / 1e3, (g_managedOpenCpuNs - g_managedCulledCpuNs) / 1e3);
    });
}
