// The mission select's seventh mission played by pad alone after the first chapter's clear: the standard
// bearer walks up with her pennant swinging on its soft body, flares up as the heroine steps into her ward,
// blinks while locked on, has her pennant torn by the first hit, and when felled is thrown, tumbles and
// dissolves.
#include "Game/Character/Character.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Context/GameCom.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Presentation/CharacterModelComponent.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/PresentationContent.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "tests/PlayThrough/RoadHarness.h"
#include "tests/support/EffectDraws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Road;
using namespace TestSupport;

// The chest's turn from the base (mrad) in the bearer's stride ("m_run": leant 0.3 rad, swaying 0.2) and at
// most in her stance ("m_stand").
constexpr int kStrideLeast = 300;
constexpr int kStanceMost = 50;

// The joints' matrices a model's first draw of the frame was drawn with (its largest vertex-shader constant
// buffer); null while the model is not drawn.
D3D11DrawRecord::Contents jointsOf(const Look& look, float marker) {
    for (const D3D11DrawRecord& draw : look.device->draws()) {
        if (ModelMarkerOf(draw) != static_cast<int>(marker)) {
            continue;
        }
        D3D11DrawRecord::Contents joints = std::make_shared<const std::vector<std::uint8_t>>();
        for (const D3D11DrawRecord::Contents& buffer : draw.vsConstants) {
            if (buffer != nullptr && buffer->size() > joints->size()) {
                joints = buffer;
            }
        }
        return joints;
    }
    return nullptr;
}

// The angle (milliradians) a body's chest joint is turned from its base joint as drawn: its first two joint
// matrices compared by their rotation parts alone, so that neither the body's facing nor the matrices'
// layout counts; -1 while not drawn.
int chestTurnOf(const D3D11DrawRecord::Contents& joints) {
    if (joints == nullptr || joints->size() < 2 * 16 * sizeof(float)) {
        return -1;
    }
    float m[32];
    std::memcpy(m, joints->data(), sizeof m);
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const double a = m[r * 4 + c];
            const double b = m[16 + r * 4 + c];
            ab += a * b;
            aa += a * a;
            bb += b * b;
        }
    }
    if (aa <= 0.0 || bb <= 0.0) {
        return -1;
    }
    // The trace of the turn between them is 1 + 2 cos(angle), whatever either one's scale.
    const double cosine = std::clamp((3.0 * ab / std::sqrt(aa * bb) - 1.0) / 2.0, -1.0, 1.0);
    return static_cast<int>(std::lround(std::acos(cosine) * 1000.0));
}

// The colour scale (its red, percent) the first draw of the marker's body model took; -1 while it is not
// drawn.
int drawnColour(const Look& look, float marker) {
    for (const D3D11DrawRecord& draw : look.device->draws()) {
        if (ModelMarkerOf(draw) == static_cast<int>(marker)) {
            const std::vector<float> scale =
                drawnConstant(draw, "ColorScale", Xellib::ConstantEngine::kFloat4);
            return scale.empty() ? -1 : static_cast<int>(std::lround(scale[0] * 100.0f));
        }
    }
    return -1;
}

// The body model of a pawn's character; null when it has none.
const CModelComponent* bodyModelOf(TPawn& pawn) {
    const TCharacter* character = findTask<TCharacter>(&pawn);
    const CCharacterComponent* component = character != nullptr ? character->GetCharacter() : nullptr;
    return component != nullptr ? component->modelComponent : nullptr;
}

// The felled pawn lying on the field under the task, depth first; null when none.
TPawn* corpseUnder(Xellib::Task* task) {
    if (task == nullptr || task->state() == Xellib::Task::Finished) {
        return nullptr;
    }
    if (auto* pawn = dynamic_cast<TPawn*>(task); pawn != nullptr && pawn->HasTag(CHashWrap("Corpse"))) {
        return pawn;
    }
    for (Xellib::Task* child = task->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (TPawn* found = corpseUnder(child)) {
            return found;
        }
    }
    return nullptr;
}

// What the mission shows of the bearer, as figures: the frames her pennant and her torn pennant were drawn;
// the frames the pennant's joints moved while she stood still (the cloth swinging on its own); the frames
// effects were drawn before her first hit (the ward's flare); until then, the frames her chest was drawn
// in her stride and in her stance and the longest run of frames it was drawn in between; the frame of her
// first hit; while she lives, the colour scale her body's draws took at least and at most (percent), the
// frames it was flashed brighter and the times it rose again. Once she is felled and lies drawn: the frame
// she fell, the frames her body turned (thrown and tumbling), the highest it was thrown (centimetres), the
// darkest colour scale her body's draws took and the most her draw copy was dissolved (percent). Read,
// never written.
Looker bearerFigures() {
    struct Last {
        D3D11DrawRecord::Contents pennant;
        Xellib::Vector4 turn;
        bool turned = false;
        Xellib::Vector4 at;
        bool placed = false;
        int between = 0;
        int colour = 0;
        bool rising = false;
    };
    auto last = std::make_shared<Last>();
    return [last](const Look& look) {
        if (look.game == nullptr || look.device == nullptr || look.sceneName != "stage" ||
            std::string(look.game->GetFlowScriptName().GetString()) != kPresentationScript) {
            return;
        }
        std::map<std::string, int>& seen = *look.figures;
        const auto most = [&](const std::string& name, int value) {
            seen[name] = seen.count(name) != 0 ? std::max(seen[name], value) : value;
        };
        const auto least = [&](const std::string& name, int value) {
            seen[name] = seen.count(name) != 0 ? std::min(seen[name], value) : value;
        };
        const bool bodyDrawn = jointsOf(look, kBearerMarker) != nullptr;
        const D3D11DrawRecord::Contents pennant = jointsOf(look, kPennantMarker);
        const bool pennantMoved =
            last->pennant != nullptr && pennant != nullptr && *last->pennant != *pennant;
        last->pennant = pennant;

        CEnemyManager* enemies = CEnemyManager::GetCurrent();
        const std::vector<TPawn*> live = enemies != nullptr ? enemies->LivePawns(-1) : std::vector<TPawn*>{};
        if (live.empty()) {
            if (seen.count("hit-at") == 0) {
                return;
            }
            if (seen.count("fell-at") == 0) {
                look.figure("fell-at", look.frame);
            }
            TPawn* corpse = corpseUnder(look.scene);
            const CModelComponent* model = corpse != nullptr ? bodyModelOf(*corpse) : nullptr;
            if (model == nullptr || !bodyDrawn) {
                return;
            }
            const Xellib::Vector4 turn = model->getLocalRotation();
            if (last->turned &&
                (turn.x != last->turn.x || turn.y != last->turn.y || turn.z != last->turn.z)) {
                seen["tumble-frames"] += 1;
            }
            last->turn = turn;
            last->turned = true;
            most("thrown-height", static_cast<int>(std::lround(corpse->GetTrans().y * 100.0f)));
            if (const int colour = drawnColour(look, kBearerMarker); colour >= 0) {
                least("darkest", colour);
            }
            // The sample's model shader takes no dissolve constant: the value the draw received is its copy.
            if (model->drawCopy().dissolveExists) {
                most("dissolved", static_cast<int>(std::lround(model->drawCopy().dissolveValue * 100.0f)));
            }
            return;
        }
        TPawn& bearer = *live.front();
        seen["pennant-frames"] += pennant != nullptr ? 1 : 0;
        seen["torn-frames"] += jointsOf(look, kTornPennantMarker) != nullptr ? 1 : 0;
        const Xellib::Vector4 at = bearer.GetTrans();
        const bool standing = last->placed && at.x == last->at.x && at.z == last->at.z;
        last->at = at;
        last->placed = true;
        seen["swing-frames"] += pennantMoved && standing ? 1 : 0;
        const bool unhurt = bearer.GetHpRate() >= 1.0f;
        if (!unhurt && seen.count("hit-at") == 0) {
            look.figure("hit-at", look.frame);
        }
        // Her stride leans her chest 300 to 360 mrad, her stance at most 50: until she is hit, the frames
        // her chest is drawn in between come only from a blend of the two.
        const int chest = chestTurnOf(jointsOf(look, kBearerMarker));
        if (unhurt && chest >= 0) {
            seen["stride-frames"] += chest >= kStrideLeast ? 1 : 0;
            seen["stance-frames"] += chest <= kStanceMost ? 1 : 0;
            const bool between = chest > kStanceMost + 30 && chest < kStrideLeast - 30;
            last->between = between ? last->between + 1 : 0;
            most("between-run", last->between);
        }
        if (unhurt && std::any_of(look.device->draws().begin(), look.device->draws().end(),
                                  TestSupport::isEffectDraw)) {
            seen["flare-frames"] += 1;
        }
        // Locked on, she flashes brighter than she is drawn otherwise and back, again and again.
        if (const int colour = drawnColour(look, kBearerMarker); colour >= 0) {
            least("colour-least", colour);
            most("colour-most", colour);
            seen["blink-frames"] += colour > 110 ? 1 : 0;
            const bool rising = colour > last->colour;
            seen["flashes"] += rising && !last->rising && last->colour > 0 ? 1 : 0;
            last->rising = rising;
            last->colour = colour;
        }
    };
}

// From a fresh game by pad alone: the first chapter cleared and saved, then on the main menu the mission
// select's seventh mission and the character select's start. The bearer walks up, her pennant drawn and
// swinging on its own; her ward falls on the heroine and she flares up; locked on, she blinks from dark
// to full flash; the first slash tears her pennant; she falls, is thrown and tumbles, darkens and
// dissolves; the mission's result comes up.
TEST(PresentationRoad, TheBearersPennantSwingsSheBlinksFlaresIsTornThrownAndDissolves) {
    GameFolder folder;
    const RunReport run =
        playInProcess(folder.root, kPresentationRoad, kPresentationRoadFrames, {bearerFigures()});
    expectACleanRun(run);
    EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage", "result", "menu",
                                                    "stage", "result"}));

    const auto figure = [&](const char* name) {
        return run.figures.count(name) != 0 ? run.figures.at(name) : -1;
    };
    EXPECT_GT(figure("pennant-frames"), 30) << run.raw;
    EXPECT_GT(figure("swing-frames"), 10) << "the cloth swings while her body stands still";
    // She strides up and stands; each change of motion blends over her blend frames, her chest drawn
    // between the two motions' poses for part of them (where the blend's weight lies between a fifth and
    // four fifths) and never for longer.
    EXPECT_GT(figure("stride-frames"), 30) << run.raw;
    EXPECT_GT(figure("stance-frames"), 30);
    EXPECT_GE(figure("between-run"), kBearerBlendFrames / 3) << run.raw;
    EXPECT_LE(figure("between-run"), kBearerBlendFrames);
    EXPECT_GT(figure("flare-frames"), 0) << "her ward flares up before she is hit";
    EXPECT_GT(figure("hit-at"), kPresentationFightFrom);
    EXPECT_GT(figure("torn-frames"), 0) << "the first hit tears the pennant";
    EXPECT_GT(figure("blink-frames"), 30);
    EXPECT_EQ(figure("colour-least"), 100) << run.raw;
    EXPECT_GT(figure("colour-most"), 130) << "the blink flashes";
    EXPECT_GT(figure("flashes"), 1) << "again and again";
    EXPECT_GT(figure("fell-at"), figure("hit-at"));
    EXPECT_GT(figure("tumble-frames"), 10) << "her body tumbles once thrown";
    EXPECT_GT(figure("thrown-height"), 5);
    EXPECT_LT(figure("darkest"), 30) << "her body darkens";
    EXPECT_EQ(figure("dissolved"), 99);
}

} // namespace
