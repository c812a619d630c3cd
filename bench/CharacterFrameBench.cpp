// One frame of 300 characters driven by their AI: each character's update turns the AI's stick into a
// move order sent on its pawn's hub (heard by the character, its movement and its action manager),
// checks the action kind, steps the movement, tests the combo's pad cancel and hands its body shake to
// the model, with the shake itself stepping; against a plain loop that resolves the same orders and
// copies orders and offsets between arrays.
#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Character/ShakeBodyComponent.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "bench/BenchClock.h"
#include "bench/BenchMain.h"
#include "tests/support/PackageWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using TestSupport::CsvTextWriter;
using Xellib::Vector4;

constexpr int kCharacters = 300;

double g_componentNanoseconds = 0.0;
double g_plainNanoseconds = 0.0;

// An AI pad whose stick turns a little every frame.
class BenchAi : public CAIPad {
public:
    Stick getLeftStick() const override { return {std::sin(angle), std::cos(angle)}; }
    float angle = 0.0f;
};

CAIPad* makeAi(CCharacterComponent*, TPawn*) {
    return XelEngine::createComponent<BenchAi>(true);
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

struct Stage {
    Stage() {
        XelEngine::setComponentManager(manager.get());
        SetAIComponentFactory(&makeAi);
        CCharacterSetting setting;
        setting.movement.given = 1;
        CActionManagerSetting request;
        request.actionPackage = actions.data();
        request.actionPackageSize = actions.size();
        request.comboPackage = combo.data();
        request.comboPackageSize = combo.size();
        for (int i = 0; i < kCharacters; ++i) {
            hubs.push_back(std::make_unique<CEvent>());
            CEvent& hub = *hubs.back();
            auto* character =
                XelEngine::createComponent<CCharacterComponent>(true, &hub, CStringHash("Hero"), setting);
            character->requestStart(true);
            hub.Send("NewAction", &request);
            hub.Send("AddAIControl", nullptr);
            hub.Send("StartShake", nullptr);
            static_cast<BenchAi*>(character->aiComponent)->angle = static_cast<float>(i) * 0.37f;
            characters.push_back(character);
        }
    }
    ~Stage() {
        for (CCharacterComponent* character : characters) {
            delete character;
        }
        manager->deleteQueued();
        SetAIComponentFactory(nullptr);
        XelEngine::setComponentManager(nullptr);
    }

    std::unique_ptr<XelEngine::ComponentManager> manager = std::make_unique<XelEngine::ComponentManager>();
    std::vector<std::uint8_t> actions = actionPackage();
    std::vector<std::uint8_t> combo = comboPackage();
    std::vector<std::unique_ptr<CEvent>> hubs;
    std::vector<CCharacterComponent*> characters;
};

void BM_CharacterFrame(benchmark::State& state) {
    Stage stage;
    timeIterations(state, g_componentNanoseconds, [&] {
        for (CCharacterComponent* character : stage.characters) {
            static_cast<BenchAi*>(character->aiComponent)->angle += 0.01f;
            character->shakeBody->update(1.0f);
            if (character->shakeBody->timeLeft <= 0.0f) {
                character->shakeBody->Start();
            }
            character->update(1.0f);
        }
        benchmark::DoNotOptimize(stage.characters.back()->moveOrder);
    });
}
BENCHMARK(BM_CharacterFrame);

void BM_PlainFrame(benchmark::State& state) {
    std::vector<float> angles;
    for (int i = 0; i < kCharacters; ++i) {
        angles.push_back(static_cast<float>(i) * 0.37f);
    }
    std::vector<MoveOrder> orders(kCharacters);
    std::vector<Vector4> shakes(kCharacters);
    std::vector<Vector4> offsets(kCharacters);
    timeIterations(state, g_plainNanoseconds, [&] {
        for (std::size_t i = 0; i < kCharacters; ++i) {
            angles[i] += 0.01f;
            MoveOrder order{};
            ResolveStickDirection(order, Vector4{std::sin(angles[i]), 0.0f, std::cos(angles[i]), 0.0f}, 0.0f,
                                  0.0f);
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
