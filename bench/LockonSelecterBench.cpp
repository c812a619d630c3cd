// The player's lock-on search over 200 enemy pawns (Begin, "RunSelecter" on the scene hub, each pawn's
// focus point answering "GetFocusPointResult", End), against a plain loop that scores the same focus
// records from an array with the same filter and scoring. Both see the same camera and field.
#include "Game/Pawn/FocusPoint.h"
#include "Game/Pawn/PawnSelecter.h"

#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Xellib::Vector4;

constexpr int kPawns = 200;
// The selector gets this through SetRange and the plain loop passes it to ScoreLockonCandidate, so
// both must keep using the one constant for the ratio to compare equal work.
constexpr float kRange = 30.0f;

// Both figures stay 0 when a command-line filter leaves their benchmark out, which main takes as
// nothing to report.
double g_selecterNanoseconds = 0.0;
double g_loopNanoseconds = 0.0;

// Each benchmark builds its own Stage, so neither inherits selector or pawn state from the other.
// The manager is declared first and is therefore destroyed last, after the camera, tasks and
// selector.
struct Stage {
    Stage() {
        XelEngine::setComponentManager(manager.get());
        camera.setPosition(Vector4{0.0f, 2.0f, -6.0f, 1.0f});
        camera.setTarget(Vector4{0.0f, 1.0f, 0.0f, 1.0f});
        manager->setLayerCamera(&camera, 1, false);
        XelEngine::createGameObject(manager.get(), field);
        auto* wall = XelEngine::createComponent<XelEngine::Component::CollisionBlock>(false);
        wall->setBox({4.0f, 4.0f, 4.0f, 0.0f});
        field->attachChild(wall);
        // The wall stands clear of the enemies: they are at most 31 units from the origin, while
        // the wall's centre is 40 units away along negative x.
        field->setLocalPosition(Vector4{-40.0f, 0.0f, 0.0f, 1.0f});
        manager->setFieldObject(field);

        player = addPawn(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, GroupeInfo{});
        GroupeInfo enemy;
        enemy.groupeMask = 1;
        // Spread over a half disc ahead of the player, most of them inside the lock-on range.
        for (int i = 0; i < kPawns; ++i) {
            // Angles run from -1.2 to just under 1.2 radians. The distance takes only five values,
            // 3, 10, 17, 24 and 31, because i * 7 modulo 35 repeats every five pawns; every fifth
            // pawn, such as i = 4 at 31, lies beyond kRange.
            const float angle = -1.2f + 2.4f * static_cast<float>(i) / kPawns;
            const float distance = 3.0f + static_cast<float>((i * 7) % 35);
            enemies.push_back(
                addPawn(Vector4{distance * std::sin(angle), 0.0f, distance * std::cos(angle), 1.0f}, enemy));
            // Only enemies are bound to the scene hub, so one "RunSelecter" sent there is offered
            // to them and not to the player.
            BindRunSelecterHandler(enemies.back()->ManagerEvent(), &scene, enemies.back());
        }
        GroupeInfo own;
        // The player's attack mask names the enemies' group bit 1, while its own group bit 2 is
        // kept apart from theirs.
        own.attackGroupeMask = 1;
        own.groupeMask = 2;
        player->Send("UpdateGroupe", &own);
        selecter.ownPawn = player;
        selecter.SetRange(kRange);
    }
    // The manager lets go of the field and the camera first, then the pawns are destroyed and the
    // queue emptied while the manager is still the current one.
    ~Stage() {
        manager->setFieldObject(nullptr);
        manager->clearLayerCamera(1);
        root.destroyChildren();
        manager->deleteQueued();
        XelEngine::setComponentManager(nullptr);
    }

    TPawn* addPawn(const Vector4& at, GroupeInfo groups) {
        TPawn* pawn = CreatePawnTask(&root, nullptr);
        auto* focus = AttachPart<TFocusPoint>(pawn, CStringHash("focus"), CFocusPointSetting{5.0f});
        // The position goes on the focus point's component, not on the pawn, since the focus point
        // is what answers the search.
        focus->GetComponent()->setLocalPosition(at);
        pawn->Send("UpdateGroupe", &groups);
        return pawn;
    }

    std::unique_ptr<XelEngine::ComponentManager> manager = std::make_unique<XelEngine::ComponentManager>();
    Xellib::Camera camera;
    XelEngine::GameObject* field = nullptr;
    CTask root;
    CEvent scene;
    TPawn* player = nullptr;
    std::vector<TPawn*> enemies;
    CLockonPawnSelecter selecter;
};

// The lock-on selector's scoring over an array, keeping the best as the selector does.
struct PlainLockon {
    // Points into the vector given to run, so it is valid only while that vector lives unchanged.
    const FocusPointResult* best = nullptr;
    float bestScore = 0.0f;

    void run(const FocusPointResult& own, const std::vector<FocusPointResult>& records,
             const Xellib::Camera& camera, XelEngine::Component::ComponentBase* field) {
        best = nullptr;
        for (const FocusPointResult& cand : records) {
            float score = 0.0f;
            if (cand.valid == 0 || !PassesGroupFilter(own, cand) ||
                !ScoreLockonCandidate(own, cand, camera, field, kRange, score)) {
                continue;
            }
            // Weights are applied only here, and bestScore stays unweighted. With a best of 0.5 at
            // weight 2, a candidate of 1.0 at weight 1 ties and replaces it, so the later record
            // wins. The null test also makes a stale bestScore harmless.
            if (best == nullptr || score * cand.weight >= bestScore * best->weight) {
                best = &cand;
                bestScore = score;
            }
        }
    }
};

void BM_LockonRun(benchmark::State& state) {
    Stage stage;
    timeIterations(state, g_selecterNanoseconds, [&] {
        // No current target: every pawn is looked at, as when the player first locks on.
        stage.selecter.previous.valid = 0;
        stage.selecter.Begin();
        stage.scene.Send("RunSelecter", &stage.selecter);
        stage.selecter.End();
        benchmark::DoNotOptimize(stage.selecter.bestPawn);
    });
    state.counters["found"] = stage.selecter.bestPawn != nullptr ? 1 : 0;
}
BENCHMARK(BM_LockonRun);

void BM_PlainLoopOverRecords(benchmark::State& state) {
    Stage stage;
    FocusPointResult own;
    stage.player->Send("GetFocusPointResult", &own);
    std::vector<FocusPointResult> records;
    // Records are collected once before timing, so the loop's figure leaves out the message sends
    // that the selector run pays for.
    for (TPawn* pawn : stage.enemies) {
        FocusPointResult record;
        pawn->Send("GetFocusPointResult", &record);
        records.push_back(record);
    }
    PlainLockon plain;
    timeIterations(state, g_loopNanoseconds, [&] {
        plain.run(own, records, stage.camera, stage.field);
        benchmark::DoNotOptimize(plain.best);
    });
    state.counters["found"] = plain.best != nullptr ? 1 : 0;
}
BENCHMARK(BM_PlainLoopOverRecords);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        // Requiring both figures also keeps the ratio from dividing by zero.
        if (g_selecterNanoseconds > 0.0 && g_loopNanoseconds > 0.0) {
            std::printf(
                "lock-on over %d pawns: selector run %.1f us; plain loop %.1f us; run / loop = %.1f\n",
                kPawns, g_selecterNanoseconds / 1000.0, g_loopNanoseconds / 1000.0,
                g_selecterNanoseconds / g_loopNanoseconds);
        }
    });
}
