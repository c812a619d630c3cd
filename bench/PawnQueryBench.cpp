// The position of 200 pawns asked through each pawn's hub (TPawn::GetTrans, as the camera and the AI
// ask every frame), against reading the same body components' world positions straight.
#include "Game/Pawn/PawnChild.h"

#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using XelEngine::Component::ComponentBase;
using Xellib::Vector4;

// A Stage builds the pawns, gives each a body and two further parts, and keeps two lists in the
// same order: the pawns and their body components. One benchmark walks the components and the
// other walks the pawns, both adding up the x coordinate, so they ask for the same positions by
// different routes. Each timed pass covers all the pawns, and main divides by their number to get
// the time of one query.
constexpr int kPawns = 200;

double g_hubNanoseconds = 0.0;
double g_directNanoseconds = 0.0;

// The main body part answers the pawn's queries; the volumes, like most parts, answer only what is
// addressed to their names.
class Part : public TPawnComponent {
public:
    // The component pointer starts null and is filled in by createComponentBase. It is handed to
    // the part before the event handlers are bound.
    Part(CEvent* hub, const CStringHash& name, bool body) : TPawnComponent(hub, name) {
        ComponentBase* component = nullptr;
        XelEngine::createComponentBase(XelEngine::getComponentManager(), component, false);
        SetComponent(component);
        if (body) {
            BindTransformQueries();
        } else {
            BindTransformSetters();
        }
        BindShadowOutlineEvents();
        BindChildTarget(component);
    }
};

struct Stage {
    Stage() {
        // Must come before the loop, because the constructor of Part asks for the global manager.
        XelEngine::setComponentManager(manager.get());
        for (int i = 0; i < kPawns; ++i) {
            TPawn* pawn = CreatePawnTask(&root, nullptr);
            auto* body = AttachPart<Part>(pawn, CStringHash("body"), true);
            AttachPart<Part>(pawn, CStringHash("damage"), false);
            AttachPart<Part>(pawn, CStringHash("hit"), false);
            // Set once the three parts are attached, and different for each pawn: number 3 stands
            // at (3, 0, -3).
            pawn->SetTrans(Vector4{static_cast<float>(i), 0.0f, static_cast<float>(-i), 1.0f});
            pawns.push_back(pawn);
            // A plain pointer to a component that the part set up; it is good until the destructor
            // clears the root.
            bodies.push_back(body->GetComponent());
        }
    }
    ~Stage() {
        // Parts go first, then the components queued for deletion, and the global is cleared while
        // the manager still exists.
        root.destroyChildren();
        manager->deleteQueued();
        XelEngine::setComponentManager(nullptr);
    }

    std::unique_ptr<XelEngine::ComponentManager> manager = std::make_unique<XelEngine::ComponentManager>();
    CTask root;
    std::vector<TPawn*> pawns;
    std::vector<ComponentBase*> bodies;
};

void BM_ComponentWorldPosition(benchmark::State& state) {
    Stage stage;
    float sum = 0.0f;
    timeIterations(state, g_directNanoseconds, [&] {
        for (ComponentBase* body : stage.bodies) {
            Vector4 position;
            body->getWorldPosition(position);
            // The sum gives the loop a result that is used, so the compiler cannot drop the
            // queries.
            sum += position.x;
        }
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_ComponentWorldPosition);

void BM_PawnGetTrans(benchmark::State& state) {
    Stage stage;
    float sum = 0.0f;
    timeIterations(state, g_hubNanoseconds, [&] {
        for (TPawn* pawn : stage.pawns) {
            sum += pawn->GetTrans().x;
        }
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_PawnGetTrans);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_hubNanoseconds > 0.0 && g_directNanoseconds > 0.0) {
            // One pass asks for 200 positions, so a pass of 4,000 ns means 20 ns per query.
            const double hub = g_hubNanoseconds / kPawns;
            const double direct = g_directNanoseconds / kPawns;
            std::printf(
                "position of %d pawns: GetTrans %.1f ns per query; getWorldPosition %.1f ns per query; "
                "GetTrans / getWorldPosition = %.1f\n",
                kPawns, hub, direct, hub / direct);
        }
    });
}
