// An orb pawn (object body, pickup volume, glow effect, floating and follower tasks) built from its
// pawn script, as drops are built in combat, against making and attaching the same parts directly.
// Each pass makes one pawn and tears it down again (the parts and their components).
#include "Common/StartSettingsReader.h"
#include "Game/Pawn/EffectParts.h"
#include "Game/Pawn/ObjectParts.h"
#include "Game/Pawn/PawnMove.h"
#include "Game/Pawn/PawnScript.h"
#include "Game/Pawn/Volume.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using TestSupport::PawnScriptWriter;

// Each benchmark sets up its own Stage, which installs the global manager and settings, packs the
// script from orbScript into an image in memory and loads it back. The timed part makes a pawn
// under the stage's root, either from the loaded script or by calling the part functions one after
// another, and then clears the stage for the next pass. Loading the script is therefore not timed,
// only building from it. The two times meet in main as a ratio.
double g_scriptNanoseconds = 0.0;
double g_directNanoseconds = 0.0;

// Describes the same orb that BM_OrbDirect puts together by hand. The part names, the sphere of
// 0.5 and the effect name appear again there and in Stage, so a change here has to be made in
// those places too.
std::vector<std::uint8_t> orbScript() {
    PawnScriptWriter doc;
    doc.text(doc.element(doc.root(), 50), 0, "body");
    const auto volume = doc.element(doc.root(), 32);
    doc.text(volume, 0, "pickup");
    const auto shape = doc.element(volume, 53);
    doc.hash(shape, 119, "Sphere").real(shape, 54, 0.5f);
    const auto effect = doc.element(doc.root(), 5);
    doc.text(effect, 0, "glow").text(effect, 2, "Ef_Orb_Glow");
    doc.element(doc.root(), 60);
    doc.element(doc.root(), 61);
    return doc.build();
}

struct Stage {
    Stage() {
        // Members are initialised before this body runs, so the manager already exists. It is
        // installed before anything that may create components.
        XelEngine::setComponentManager(manager.get());
        XelEngine::effectPlayGenerator = &XelEngine::newEffectPlay;
        settings.ObtainGroup(CHashWrap("EffectGrid"));
        CStartSettingsReader::SetGlobal(&settings);
        TestSupport::DataPackWriter writer;
        writer.add(PawnScriptWriter::documentName("orb00_yellow"), "bin", orbScript());
        image = writer.build();
        // The image stays a member, declared before the head and the script, so its bytes are
        // still there when those two are destroyed.
        head.load(image.data(), static_cast<std::uint32_t>(image.size()));
        script.Load(head, "orb00_yellow");
        volume.shapeKind = CHashWrap("Sphere");
        volume.size = Xellib::Vector4{0.5f, 0.0f, 0.0f, 0.0f};
        effect.request.name = "Ef_Orb_Glow";
    }
    // Takes the globals back before the members they point to are destroyed.
    ~Stage() {
        CStartSettingsReader::SetGlobal(nullptr);
        XelEngine::setComponentManager(nullptr);
    }
    // The pawn and its parts go, and the components with them.
    void tearDown() {
        // The order matters: destroying the parts comes first, and the manager then deletes the
        // components queued by that.
        root.destroyChildren();
        manager->deleteQueued();
    }

    std::unique_ptr<XelEngine::ComponentManager> manager = std::make_unique<XelEngine::ComponentManager>();
    CStartSettingsReader settings;
    std::vector<std::uint8_t> image;
    DataPack::Head head;
    CPawnScript script{nullptr};
    CTask root;
    CVolumeSetting volume;
    CEffectSetting effect;
};

void BM_OrbFromScript(benchmark::State& state) {
    Stage stage;
    // Teardown is inside the timed call in both benchmarks. Being the same work on both sides, it
    // pulls the ratio towards 1.
    timeIterations(state, g_scriptNanoseconds, [&] {
        TPawn* pawn = BuildPawnFromScript(&stage.script, CreatePawnTask(&stage.root, nullptr));
        benchmark::DoNotOptimize(pawn);
        stage.tearDown();
    });
}
BENCHMARK(BM_OrbFromScript);

void BM_OrbDirect(benchmark::State& state) {
    Stage stage;
    // Hashed once before the timing, so the direct build pays nothing for turning names into
    // hashes.
    const CStringHash body("body");
    const CStringHash pickup("pickup");
    const CStringHash glow("glow");
    timeIterations(state, g_directNanoseconds, [&] {
        TPawn* pawn = CreatePawnTask(&stage.root, nullptr);
        // The parts are made in the order in which the script lists its elements.
        CreateObjectPart(pawn, body);
        CreateVolumePart(pawn, pickup, stage.volume);
        CreateEffectPart(pawn, glow, stage.effect, pawn->materialId);
        CreatePawnFloating(pawn);
        CreatePawnFollowPlayer(pawn);
        benchmark::DoNotOptimize(pawn);
        stage.tearDown();
    });
}
BENCHMARK(BM_OrbDirect);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        // Both times are needed for the ratio; a run filtered to one benchmark prints nothing.
        if (g_scriptNanoseconds > 0.0 && g_directNanoseconds > 0.0) {
            std::printf(
                "orb pawn: from its script %.0f ns, parts made directly %.0f ns; script / direct = %.2f\n",
                g_scriptNanoseconds, g_directNanoseconds, g_scriptNanoseconds / g_directNanoseconds);
        }
    });
}
