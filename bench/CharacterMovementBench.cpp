// Character movement. One frame of 200 walking characters as the engine runs it: the move order, the
// movement update (speed, turn towards the move, brake and air time), the move phase with the ground
// test, and the post-move step that reports ground changes; against the engine's plain Movement
// update and move phase of the same objects with the same move vector (goal: at most 2x). A tenth of
// the characters leave the ground and land again, so ground events are sent now and then. Between
// frames a frame's worth of other work walks through the caches. Everything runs on the calling
// thread; its CPU time is what is measured.
#include "Game/Character/OrderMoveRecord.h"
#include "Game/Pawn/CharacterMovementComponent.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/System/Event.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kCharacters = 200;

struct Character {
    CEvent hub;
    XelEngine::GameObject* root = nullptr;
    CCharacterMovementComponent* mover = nullptr;
};

struct Scene {
    Scene() {
        XelEngine::setComponentManager(&manager);
        for (int i = 0; i < kCharacters; ++i) {
            auto character = std::make_unique<Character>();
            character->root = XelEngine::createComponent<XelEngine::GameObject>(false);
            character->mover = XelEngine::createComponent<CCharacterMovementComponent>(true);
            character->root->attachChild(character->mover);
            character->mover->Setup(&character->hub);
            // Every character walks its own way at its own stick.
            const float angle = 0.0314f * static_cast<float>(i);
            OrderMoveRecord order;
            order.stick = {std::sin(angle), 0.0f, std::cos(angle), 0.0f};
            order.strength = 0.5f + 0.5f * static_cast<float>(i % 2);
            order.moveDirection = {order.stick.x * order.strength, 0.0f, order.stick.z * order.strength,
                                   0.0f};
            order.directionClass = 1;
            character->hub.Send("OrderMove", &order);
            characters.push_back(std::move(character));
        }
    }
    XelEngine::ComponentManager manager;
    std::vector<std::unique_ptr<Character>> characters;
};

Scene& scene() {
    static Scene s;
    return s;
}

void evictCaches(std::vector<char>& other) {
    for (std::size_t i = 0; i < other.size(); i += 64) {
        other[i] = static_cast<char>(other[i] + 1);
    }
    benchmark::ClobberMemory();
}

// The collision phase's floor contact: a tenth of the characters spend 20 of every 60 frames in the air.
std::uint8_t floorContact(int character, std::int64_t frame) {
    return character % 10 == 0 && frame % 60 >= 40 ? 0 : 1;
}

struct Figures {
    double mean = 0.0;
    double median = 0.0;
};
Figures g_game;
Figures g_plain;

// Mean and median per frame; the mean also carries the frames a loaded machine slowed down.
template <typename Frame> void run(benchmark::State& state, Figures& out, Frame frame) {
    std::vector<char> other(32u << 20, 1);
    std::vector<double> frames;
    for (auto _ : state) {
        evictCaches(other);
        const double begin = threadCpuNanoseconds();
        frame(static_cast<std::int64_t>(frames.size()));
        const double took = threadCpuNanoseconds() - begin;
        state.SetIterationTime(took / 1e9);
        frames.push_back(took);
    }
    out = {};
    for (double took : frames) {
        out.mean += took / static_cast<double>(frames.size());
    }
    out.median = frames.empty() ? 0.0 : median(frames);
}

void BM_CharacterMovement(benchmark::State& state) {
    Scene& s = scene();
    run(state, g_game, [&s](std::int64_t frame) {
        for (int i = 0; i < kCharacters; ++i) {
            CCharacterMovementComponent* mover = s.characters[static_cast<std::size_t>(i)]->mover;
            mover->ApplyMoveOrder();
            mover->update(1.0f);
            mover->state().floorHit = floorContact(i, frame);
            mover->applyMove();
        }
        s.manager.runPostMoveHooks();
    });
}
BENCHMARK(BM_CharacterMovement)->UseManualTime()->Iterations(1200)->Unit(benchmark::kMicrosecond);

void BM_PlainMovement(benchmark::State& state) {
    Scene& s = scene();
    using XelEngine::Component::Movement;
    run(state, g_plain, [&s](std::int64_t frame) {
        for (int i = 0; i < kCharacters; ++i) {
            CCharacterMovementComponent* mover = s.characters[static_cast<std::size_t>(i)]->mover;
            const Xellib::Vector4& d = mover->order.moveDirection;
            mover->setMoveVector(
                {d.x * mover->moveSpeed, d.y * mover->moveSpeed, d.z * mover->moveSpeed, 0.0f});
            mover->Movement::update(1.0f);
            mover->state().floorHit = floorContact(i, frame);
            mover->Movement::applyMove();
        }
    });
}
BENCHMARK(BM_PlainMovement)->UseManualTime()->Iterations(1200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_game.mean > 0.0 && g_plain.mean > 0.0) {
            std::printf(
                "movement of 200 characters: %.1f us per frame, plain Movement %.1f us; %.2fx (goal <= 2); "
                "medians %.1f us and %.1f us, %.2fx\n",
                g_game.mean / 1e3, g_plain.mean / 1e3, g_game.mean / g_plain.mean, g_game.median / 1e3,
                g_plain.median / 1e3, g_game.median / g_plain.median);
        }
    });
}
