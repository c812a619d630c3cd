// One frame of 300 characters as the AI drives them: a move order resolved from the stick and sent on
// each pawn's hub, the character's update (action kind, pad cancel test) and its body shake, against a
// plain loop that resolves the same orders and copies orders and offsets between arrays.
#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Character/ShakeBodyComponent.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Xellib::Vector4;

constexpr int kCharacters = 300;

double g_componentNanoseconds = 0.0;
double g_plainNanoseconds = 0.0;

Vector4 stickOf(int i) {
    const float angle = static_cast<float>(i) * 0.37f;
    return Vector4{std::sin(angle), 0.0f, std::cos(angle), 0.0f};
}

struct Stage {
    Stage() {
        XelEngine::setComponentManager(manager.get());
        CCharacterSetting setting;
        setting.movement.given = 1;
        for (int i = 0; i < kCharacters; ++i) {
            hubs.push_back(std::make_unique<CEvent>());
            auto* character = XelEngine::createComponent<CCharacterComponent>(true, hubs.back().get(),
                                                                              CStringHash("Hero"), setting);
            character->OnNewAction(CActionManagerSetting{});
            hubs.back()->Send("StartShake", nullptr);
            characters.push_back(character);
        }
    }
    ~Stage() {
        for (CCharacterComponent* character : characters) {
            delete character;
        }
        manager->deleteQueued();
        XelEngine::setComponentManager(nullptr);
    }

    std::unique_ptr<XelEngine::ComponentManager> manager = std::make_unique<XelEngine::ComponentManager>();
    std::vector<std::unique_ptr<CEvent>> hubs;
    std::vector<CCharacterComponent*> characters;
};

void BM_CharacterFrame(benchmark::State& state) {
    Stage stage;
    std::vector<Vector4> sticks;
    for (int i = 0; i < kCharacters; ++i) {
        sticks.push_back(stickOf(i));
    }
    timeIterations(state, g_componentNanoseconds, [&] {
        for (int i = 0; i < kCharacters; ++i) {
            CCharacterComponent* character = stage.characters[static_cast<std::size_t>(i)];
            MoveOrder order;
            order.pressed = 0x100;
            ResolveStickDirection(order, sticks[static_cast<std::size_t>(i)], 0.0f, 0.0f);
            stage.hubs[static_cast<std::size_t>(i)]->Send("OrderMove", &order);
            character->update(1.0f);
            character->shakeBody->update(1.0f);
            if (character->shakeBody->timeLeft <= 0.0f) {
                character->shakeBody->Start();
            }
        }
        benchmark::DoNotOptimize(stage.characters.back()->moveOrder);
    });
}
BENCHMARK(BM_CharacterFrame);

void BM_PlainFrame(benchmark::State& state) {
    std::vector<Vector4> sticks;
    for (int i = 0; i < kCharacters; ++i) {
        sticks.push_back(stickOf(i));
    }
    std::vector<MoveOrder> orders(kCharacters);
    std::vector<Vector4> shakes(kCharacters);
    std::vector<Vector4> offsets(kCharacters);
    timeIterations(state, g_plainNanoseconds, [&] {
        for (std::size_t i = 0; i < kCharacters; ++i) {
            MoveOrder order;
            order.pressed = 0x100;
            ResolveStickDirection(order, sticks[i], 0.0f, 0.0f);
            orders[i] = order;
            offsets[i] = shakes[i];
        }
        benchmark::DoNotOptimize(orders.data());
        benchmark::DoNotOptimize(offsets.data());
    });
}
BENCHMARK(BM_PlainFrame);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_componentNanoseconds > 0.0 && g_plainNanoseconds > 0.0) {
            std::printf("frame of %d characters: components %.1f us; plain loop %.1f us; ratio %.1f\n",
                        kCharacters, g_componentNanoseconds / 1000.0, g_plainNanoseconds / 1000.0,
                        g_componentNanoseconds / g_plainNanoseconds);
        }
    });
}
