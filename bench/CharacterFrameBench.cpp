// One frame of 30, 300 or 1,000 characters on a fighting stage, each a pawn with its character part and
// its AI (the game's own CAIComponent, behaviour data read from a stage data pack): each AI steps its
// behaviour (a walk to the stage's centre) and turns it into a stick; each character's update turns
// the stick into a move order sent on its pawn's hub (heard by the character, its movement and its
// action manager), checks the action kind, steps the movement, tests the combo's pad cancel and hands
// its body shake to the model, with the shake itself stepping. Against a plain loop over one record a
// character doing the same work: the turn's start condition tested and the walk kept, the stick towards
// the same point from the same position, the order resolved against the facing, the move vector from it,
// the cancel entry's button tested against the order's buttons, the shake stepped with the same random
// draws and its offset handed on. What the plain loop leaves out is the engine's own way of doing it:
// the sends on the hub, the virtual updates, the action kind read as a name and the components apart
// in memory. Both sides are timed by the thread's CPU (medians of frames), so a busy machine does not
// charge either with another process's time slices; the heap allocations of the steady frames are
// counted.
#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Character/ShakeBodyComponent.h"
#include "Game/Enemy/AIAngles.h"
#include "Game/Enemy/AIComponent.h"
#include "Game/Enemy/StageDataPackMap.h"
#include "Game/Pawn/CharacterStates.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Game/Player/MoveOrder.h"
#include "Platform/Rand.h"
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
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSupport::CsvTextWriter;
using Xellib::Vector4;

constexpr int kSizes[] = {30, 300, 1000};
// Where every AI walks: the centre of the stage, 20 m across, in the data's centimetres.
constexpr float kCentre[2] = {1000.0f, 1000.0f};

struct SizeFigures {
    double componentNs = 0.0;
    double plainNs = 0.0;
    double allocationsPerFrame = -1.0;
};
std::map<int, SizeFigures> g_figures;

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
    explicit Stage(int count) {
        XelEngine::setComponentManager(manager.get());
        SetAIComponentFactory(&CreateAIComponent);
        CCharacterSetting setting;
        setting.movement.given = 1;
        CActionManagerSetting request;
        request.actionPackage = actions.data();
        request.actionPackageSize = actions.size();
        request.comboPackage = combo.data();
        request.comboPackageSize = combo.size();
        for (int i = 0; i < count; ++i) {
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
    const int count = static_cast<int>(state.range(0));
    Stage stage(count);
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
    SizeFigures& figures = g_figures[count];
    figures.componentNs = medianThreadNs(state, [&] {
        const std::int64_t before = g_allocations.load();
        stage.frame();
        allocations += g_allocations.load() - before;
        ++frames;
    });
    figures.allocationsPerFrame =
        frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : -1.0;
    state.counters["allocations_per_frame"] = figures.allocationsPerFrame;
    state.counters["ns_per_character"] = figures.componentNs / count;
}
BENCHMARK(BM_CharacterFrame)->ArgName("characters")->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);

// One character's per-frame state, as the plain loop keeps it.
struct PlainCharacter {
    Vector4 position;
    float facing = 0.0f;
    std::int32_t hits = 0;      // the turn starts on the first hit
    std::int32_t behaviour = 0; // 0 the walk, 1 the turn
    float timeInBehaviour = 0.0f;
    float speed = 1.0f;
    MoveOrder order;
    Vector4 move;
    std::int32_t cancelButton = 0; // the combo's cancel entry's button
    bool cancelQueued = false;
    float shakeLeft = 0.0f;
    Vector4 shake;
    Vector4 modelOffset;
};

float plainShakeAxis(float amplitude) {
    if (amplitude < 0.0f) {
        return 0.0f;
    }
    return static_cast<float>(Crt::rand() % 1000) * 0.001f * 2.0f * amplitude - amplitude;
}

void BM_PlainFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // The body shake's settings as CShakeBodyComponent starts with them.
    const struct {
        float shakeTime = 1.0f;
        float shakeLength = 0.5f;
        float amplitudeX = 0.045f;
        float amplitudeY = -1.0f;
        float amplitudeZ = 0.045f;
    } shakeSettings;
    std::vector<PlainCharacter> characters(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        characters[std::size_t(i)].position = placeOf(i);
        characters[std::size_t(i)].cancelButton = 9; // R1
    }
    const Vector4 centre{kCentre[0] * 0.01f, 0.0f, kCentre[1] * 0.01f, 1.0f};
    g_figures[count].plainNs = medianThreadNs(state, [&] {
        for (PlainCharacter& c : characters) {
            // The behaviours: the turn's start condition, else the walk goes on.
            if (c.behaviour == 0 && c.hits >= 1) {
                c.behaviour = 1;
                c.timeInBehaviour = 0.0f;
            }
            c.timeInBehaviour += 1.0f / 60.0f;
            // The walk's stick, resolved against the facing into the order, and the move from it.
            const float yaw = YawTowards(c.position, centre);
            const float magnitude = CAIComponent::kStickScale;
            MoveOrder order{};
            ResolveStickDirection(order,
                                  Vector4{std::sin(yaw) * magnitude, 0.0f, std::cos(yaw) * magnitude, 0.0f},
                                  c.facing, 0.0f);
            c.order = order;
            c.move = Vector4{order.direction.x * c.speed, order.direction.y * c.speed,
                             order.direction.z * c.speed, 0.0f};
            // The cancel test.
            c.cancelQueued = c.order.pressed != 0 && (c.order.pressed & (1u << c.cancelButton)) != 0;
            // The shake, restarted when spent, stepped and handed to the model.
            if (c.shakeLeft <= 0.0f) {
                c.shakeLeft = shakeSettings.shakeLength;
            }
            const float strength = c.shakeLeft / shakeSettings.shakeTime;
            const float z = plainShakeAxis(strength * shakeSettings.amplitudeZ);
            const float y = plainShakeAxis(strength * shakeSettings.amplitudeY);
            const float x = plainShakeAxis(strength * shakeSettings.amplitudeX);
            c.shakeLeft -= 1.0f / 60.0f;
            c.shake = c.shakeLeft > 0.0f ? Vector4{x, y, z, 0.0f} : Vector4{};
            c.modelOffset = c.shake;
        }
        benchmark::DoNotOptimize(characters.data());
    });
}
BENCHMARK(BM_PlainFrame)->ArgName("characters")->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        const auto smallest = g_figures.find(kSizes[0]);
        for (const auto& [count, f] : g_figures) {
            if (f.componentNs <= 0.0 || f.plainNs <= 0.0) {
                continue;
            }
            std::printf(
                "frame of %d characters with their AI: components %.1f us (%.0f ns a character); plain "
                "loop %.1f us; ratio %.1f (goal <= 4); %.3f heap allocations a frame (goal 0)",
                count, f.componentNs / 1000.0, f.componentNs / count, f.plainNs / 1000.0,
                f.componentNs / f.plainNs, f.allocationsPerFrame);
            if (smallest != g_figures.end() && smallest->second.componentNs > 0.0 && count != kSizes[0]) {
                std::printf("; a character costs %.2fx what it does at %d (goal at 1,000 within 1.2x)",
                            (f.componentNs / count) / (smallest->second.componentNs / kSizes[0]), kSizes[0]);
            }
            std::printf("\n");
        }
    });
}
