// One frame of 300 characters on a fighting stage, each a pawn with its character part and its AI
// (the game's own CAIComponent, behaviour data read from a stage data pack): each AI steps its
// behaviour (a walk to the stage's centre) and turns it into a stick; each character's update turns
// the stick into a move order sent on its pawn's hub (heard by the character, its movement and its
// action manager), checks the action kind, steps the movement, tests the combo's pad cancel and hands
// its body shake to the model, with the shake itself stepping. Against a plain loop over the same
// records: the stick towards the same point from the same positions, the order resolved, orders and
// offsets copied between arrays. Both sides are timed by the thread's CPU (medians of frames), so a
// busy machine does not charge either with another process's time slices; the heap allocations of the
// steady frames are counted.
#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Character/ShakeBodyComponent.h"
#include "Game/Enemy/AIAngles.h"
#include "Game/Enemy/AIComponent.h"
#include "Game/Enemy/StageDataPackMap.h"
#include "Game/Pawn/CharacterStates.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/Writers/AIDataWriter.h"
#include "SampleGame/Writers/PackageWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/BasicString.h"
#include "bench/BenchClock.h"
#include "bench/BenchMain.h"
#include "bench/CountingNew.h"
#include "tests/support/RecordingTask.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSupport::CsvTextWriter;
using Xellib::Vector4;

constexpr int kCharacters = 300;
// Where every AI walks: the centre of the stage, 20 m across, in the data's centimetres.
constexpr float kCentre[2] = {1000.0f, 1000.0f};

double g_componentNs = 0.0;
double g_plainNs = 0.0;
double g_allocationsPerFrame = -1.0;

Vector4 placeOf(int i) {
    return {static_cast<float>(i % 20), 0.0f, static_cast<float>(i / 20), 1.0f};
}

std::vector<std::uint8_t> actionPackage() {
    // The name, twelve settings (start 0, open end, speed 1) and the cells of one motion.
    const auto row = [](const char* name) {
        std::vector<std::string> cells{name, "0", "-1", "1"};
        cells.resize(TestSupport::actTableColumns(1).size());
        return cells;
    };
    return TestSupport::PackageWriter("actmng_orig", 1)
        .add("t", CsvTextWriter()
                      .table(TestSupport::actTableColumns(1))
                      .row("0", row("Walk\\Front"))
                      .row("1", row("Idle"))
                      .build())
        .build();
}

// Ground table: Slash and a Cancel entry on R1.
std::vector<std::uint8_t> comboPackage() {
    const std::string header =
        CsvTextWriter()
            .table({"version", "max_next_id", "max_variables", "default_repeat_cnt", "default_hold_time"})
            .row("h", {"1", "2", "0", "3", "1.0"})
            .build();
    CsvTextWriter main;
    main.table({"_uniqueID", "name", "input_text", "push", "push_option", "access_text", "jump_tip",
                "jump_table_name", "jump_access_text", "v_next0"})
        .row("table", {"0", "GroundTable"})
        .row("tip", {"1", "Slash", "Pad_R_Down", "", "", "", "", "", "", ""})
        .row("tip", {"2", "Cancel", "Pad_R1", "", "", "", "", "", "", ""});
    return TestSupport::PackageWriter("CmbPkg3").add("combo", header + "\r\n" + main.build()).build();
}

// The enemies' AI: a walk to the centre at full speed (action 5) that starts at once and never ends,
// beside a turn (action 9) that only a hit starts; every frame tests both.
std::vector<std::uint8_t> aiPack() {
    TestSupport::AIDataWriter writer;
    TestSupport::AIDataWriter::Behaviour walk;
    walk.key = 100;
    walk.id = 0;
    walk.action = 5;
    walk.parameters = {static_cast<std::int32_t>(kCentre[0]), 0, static_cast<std::int32_t>(kCentre[1]), 100,
                       0};
    TestSupport::AIDataWriter::Behaviour turn;
    turn.key = 101;
    turn.id = 1;
    turn.interrupt = 1;
    turn.action = 9;
    turn.parameters = {90, 10, 0, 0, 0};
    turn.start[0] = {4, 1, 0}; // hit at least once
    writer.behaviours = {walk, turn};
    return writer.pack();
}

// A scratch game folder with the AI pack, loaded through the file catalogue as a stage loads its packs.
struct AiData {
    AiData() : folder(std::filesystem::temp_directory_path() / "character_frame_bench") {
        std::filesystem::create_directories(folder / "GameData");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        const std::vector<std::uint8_t> bytes = aiPack();
        std::ofstream("GameData/em_ai.cat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        catalog.Initialize(0x100000);
        CFileCatalogEntry* entry = catalog.Request(CHashWrap("em_ai"), CHashWrap("cat"), "em_ai.cat", true);
        // A loaded machine (the sanitized smoke run beside the tests) can take far longer than a quiet one.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline && !entry->HasArrived() && !entry->HasFailed()) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        loaded = entry->dataPackHandle.isLoaded();
        if (loaded) {
            packs[CHashWrap("em_ai")] = entry->dataPackHandle;
        }
        SetStageDataPackMap(&packs);
    }
    ~AiData() {
        SetStageDataPackMap(nullptr);
        packs.clear();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::filesystem::path previous;
    CFileCatalog catalog;
    StageDataPackMap packs;
    bool loaded = false;
};

struct Stage {
    Stage() {
        XelEngine::setComponentManager(manager.get());
        SetAIComponentFactory(&CreateAIComponent);
        CCharacterSetting setting;
        setting.movement.given = 1;
        CActionManagerSetting request;
        request.actionPackage = actions.data();
        request.actionPackageSize = actions.size();
        request.comboPackage = combo.data();
        request.comboPackageSize = combo.size();
        for (int i = 0; i < kCharacters; ++i) {
            TPawn* pawn = CreatePawnTask(&stage, nullptr);
            CreateCharacterPart(pawn, CStringHash("Hero"), setting);
            pawn->ApplyRequests();
            pawn->SetTrans(placeOf(i));
            pawn->Send("NewAction", &request);
            pawn->Send("AddAIControl", pawn);
            pawn->Send("StartShake", nullptr);
            tsd::string script("em_ai");
            pawn->Send("SetAIScript", &script);
            CCharacterComponent* character = nullptr;
            pawn->Send("GetCharacterComponent", &character);
            characters.push_back(character);
        }
    }
    ~Stage() {
        stage.destroyChildren();
        stage.setState(Xellib::Task::Finished);
        manager->deleteQueued();
        SetAIComponentFactory(nullptr);
        XelEngine::setComponentManager(nullptr);
    }
    // Every character has its AI and walks.
    bool ready() const {
        for (CCharacterComponent* character : characters) {
            if (character == nullptr || dynamic_cast<CAIComponent*>(character->aiComponent) == nullptr) {
                return false;
            }
        }
        return true;
    }
    void frame() {
        for (CCharacterComponent* character : characters) {
            character->aiComponent->update(1.0f);
            character->shakeBody->update(1.0f);
            if (character->shakeBody->timeLeft <= 0.0f) {
                character->shakeBody->Start();
            }
            character->update(1.0f);
        }
        benchmark::DoNotOptimize(characters.back()->moveOrder);
    }

    AiData data;
    std::unique_ptr<XelEngine::ComponentManager> manager = std::make_unique<XelEngine::ComponentManager>();
    std::vector<std::uint8_t> actions = actionPackage();
    std::vector<std::uint8_t> combo = comboPackage();
    TestSupport::RecordingTask stage;
    std::vector<CCharacterComponent*> characters;
};

// Times body once per pass of the state's loop by this thread's CPU; the median pass.
template <typename Body> double medianThreadNs(benchmark::State& state, Body body) {
    std::vector<double> passes;
    for (auto _ : state) {
        const double begin = threadCpuNanoseconds();
        body();
        passes.push_back(threadCpuNanoseconds() - begin);
    }
    return passes.empty() ? 0.0 : median(passes);
}

void BM_CharacterFrame(benchmark::State& state) {
    Stage stage;
    if (!stage.data.loaded || !stage.ready()) {
        state.SkipWithError("the stage did not build");
        return;
    }
    // The first frames start the behaviours, the actions and the shakes.
    for (int i = 0; i < 4; ++i) {
        stage.frame();
    }
    // Only the frames' own allocations count, not the timing's record of them.
    std::int64_t allocations = 0;
    std::int64_t frames = 0;
    g_componentNs = medianThreadNs(state, [&] {
        const std::int64_t before = g_allocations.load();
        stage.frame();
        allocations += g_allocations.load() - before;
        ++frames;
    });
    g_allocationsPerFrame =
        frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : -1.0;
    state.counters["allocations_per_frame"] = g_allocationsPerFrame;
}
BENCHMARK(BM_CharacterFrame);

void BM_PlainFrame(benchmark::State& state) {
    std::vector<Vector4> positions;
    for (int i = 0; i < kCharacters; ++i) {
        positions.push_back(placeOf(i));
    }
    const Vector4 centre{kCentre[0] * 0.01f, 0.0f, kCentre[1] * 0.01f, 1.0f};
    std::vector<MoveOrder> orders(kCharacters);
    std::vector<Vector4> shakes(kCharacters);
    std::vector<Vector4> offsets(kCharacters);
    g_plainNs = medianThreadNs(state, [&] {
        for (std::size_t i = 0; i < kCharacters; ++i) {
            const float yaw = YawTowards(positions[i], centre);
            const float magnitude = CAIComponent::kStickScale;
            MoveOrder order{};
            ResolveStickDirection(
                order, Vector4{std::sin(yaw) * magnitude, 0.0f, std::cos(yaw) * magnitude, 0.0f}, 0.0f, 0.0f);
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
        if (g_componentNs > 0.0 && g_plainNs > 0.0) {
            std::printf(
                "frame of %d characters with their AI: components %.1f us; plain loop %.1f us; ratio %.1f "
                "(goal <= 4); %.3f heap allocations a frame (goal 0)\n",
                kCharacters, g_componentNs / 1000.0, g_plainNs / 1000.0, g_componentNs / g_plainNs,
                g_allocationsPerFrame);
        }
    });
}
