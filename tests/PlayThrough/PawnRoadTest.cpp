// The survival select's fourth mission played by pad alone after the first chapter's clear: the lantern
// bearer, an enemy whose pawn script builds every kind of part, walks up to the heroine and falls to her
// slashes.
#include "Game/Character/Armor.h"
#include "Game/Character/Berserk.h"
#include "Game/Character/Character.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Character/Tension.h"
#include "Game/Context/GameCom.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/DamageVolume.h"
#include "Game/Pawn/Ecstasy.h"
#include "Game/Pawn/EffectParts.h"
#include "Game/Pawn/Exp.h"
#include "Game/Pawn/Face.h"
#include "Game/Pawn/FocusPoint.h"
#include "Game/Pawn/LocalParts.h"
#include "Game/Pawn/ObjectParts.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/Volume.h"
#include "Game/Presentation/BodyParts.h"
#include "Game/Presentation/CharacterModelComponent.h"
#include "Game/Presentation/ModelComponent.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/EffectContent.h"
#include "SampleGame/PawnContent.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "tests/PlayThrough/BodyLookers.h"
#include "tests/PlayThrough/RoadHarness.h"
#include "tests/support/EffectDraws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Road;
using namespace TestSupport;

// The parts the lantern bearer carries, named by kind, in the order of her script.
std::string partsOf(TPawn& pawn) {
    const std::pair<const char*, bool> kinds[] = {
        {"face", findTask<TFace>(&pawn) != nullptr},        {"lantern", findTask<TParts>(&pawn) != nullptr},
        {"lamp", findTask<TLocalPawn>(&pawn) != nullptr},   {"anchor", findTask<TObject>(&pawn) != nullptr},
        {"glow", findTask<TEffect>(&pawn) != nullptr},      {"light", findTask<TVolume>(&pawn) != nullptr},
        {"focus", findTask<TFocusPoint>(&pawn) != nullptr}, {"exp", findTask<TExp>(&pawn) != nullptr},
        {"ecstasy", findTask<TEcstasy>(&pawn) != nullptr},  {"armor", findTask<TArmor>(&pawn) != nullptr},
        {"berserk", findTask<TBerserk>(&pawn) != nullptr},  {"aura", findTask<TAura>(&pawn) != nullptr},
        {"hurt", findTask<TDamageVolume>(&pawn) != nullptr}};
    std::string text;
    for (const auto& [name, there] : kinds) {
        if (there) {
            text += (text.empty() ? "" : " ") + std::string(name);
        }
    }
    return text;
}

// The value her body model is drawn with for the body part (above 0 masks it); -1 without a body model.
float drawnMask(TPawn& pawn, const char* part) {
    const TCharacter* character = findTask<TCharacter>(&pawn);
    const CCharacterComponent* component = character != nullptr ? character->GetCharacter() : nullptr;
    if (component == nullptr || component->modelComponent == nullptr) {
        return -1.0f;
    }
    return component->modelComponent->drawCopy()
        .vertexColorMask[static_cast<std::size_t>(*FindBodyPart(CHashWrap(part)))];
}

// The side (texels) of the texture the draw samples in slot 0; 0 without one.
unsigned sampledSide(const D3D11DrawRecord& draw) {
    ID3D11ShaderResourceView* view = draw.state.ps.resources[0];
    auto* texture = view != nullptr ? dynamic_cast<ID3D11Texture2D*>(view->resource()) : nullptr;
    if (texture == nullptr) {
        return 0;
    }
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    return desc.Width;
}

// A draw of the field's decals (scorches and blood on the floor).
bool isDecalDraw(const D3D11DrawRecord& draw) {
    return TestSupport::usesShader(draw, Xellib::shaderCode("BLD0"), 0xFF00001);
}

// A draw of the cutscenes' spark: an effect draw whose own picture (slot 0) is the spark's.
bool isSparkDraw(const D3D11DrawRecord& draw) {
    D3D11DrawRecord own = draw;
    own.state.ps.resources.fill(nullptr);
    own.state.ps.resources[0] = draw.state.ps.resources[0];
    return TestSupport::isEffectDraw(draw) && TestSupport::samplesTexel(own, kSparkTexel);
}

// Where the device drew the first model of the marker in the frame (its world matrix's translation);
// empty when it drew none.
std::optional<DrawnBody> drawnModel(ID3D11DeviceContext* device, float marker) {
    for (const D3D11DrawRecord& draw : device->draws()) {
        const auto& matrices = draw.vsConstants[0];
        const auto& bones = draw.vsConstants[1];
        if (ModelMarkerOf(draw) == static_cast<int>(marker) && matrices != nullptr &&
            matrices->size() >= 32 * sizeof(float) && bones != nullptr &&
            bones->size() >= 32 * sizeof(float)) {
            return drawnBodyOf(draw);
        }
    }
    return std::nullopt;
}

// What the mission shows while the lantern bearer stands: the parts she carries (a note, at her first
// look), the frames her face, lantern and lamp models were drawn, the frames effects were drawn before
// she took a hit (her glow), the frame of her first hit, her berserk gauge at the first look and at its
// highest in high tension (percent), the frame she went berserk, and whether she fell; of the parts her
// hits change, the frames each model was drawn before the first hit and from a few frames after it, the
// frames a floor decal was drawn before it, the first frame her lantern's hum plays and the first frame
// her aura's flag is set, and the lamp's drawn height (cm) as it first stands and at its highest; how her
// arm was drawn (masked or bare) before the hit and after, the frames the cutscenes' spark was drawn
// before her first hit and after, the frame her sparks went out after the hit, and the frames her wisp was
// drawn in each look with its drawn distance from over the heroine's drawn head, and the frames her
// lantern was drawn with dim or bright glass before the hit and after. All read, never written.
Looker lanternFigures() {
    auto noted = std::make_shared<bool>(false);
    return [noted](const Look& look) {
        if (look.game == nullptr || look.device == nullptr || look.sceneName != "stage" ||
            std::string(look.game->GetFlowScriptName().GetString()) != kPawnMissionScript) {
            return;
        }
        std::map<std::string, int>& seen = *look.figures;
        CEnemyManager* enemies = CEnemyManager::GetCurrent();
        const std::vector<TPawn*> live = enemies != nullptr ? enemies->LivePawns(-1) : std::vector<TPawn*>{};
        if (seen.count("aura-flag-at") == 0 && look.game->GetFlag(kLanternAuraFlag) != 0) {
            look.figure("aura-flag-at", look.frame);
        }
        if (live.empty()) {
            if (seen.count("berserk-first") != 0 && seen.count("fell-at") == 0) {
                look.figure("fell-at", look.frame);
            }
            return;
        }
        TPawn& lantern = *live.front();
        const bool firstLook = !*noted;
        if (firstLook) {
            *noted = true;
            look.note("lantern parts " + partsOf(lantern));
        }
        const auto drew = [&](float marker) {
            return std::any_of(look.device->draws().begin(), look.device->draws().end(),
                               [marker](const D3D11DrawRecord& draw) {
                                   return ModelMarkerOf(draw) == static_cast<int>(marker);
                               });
        };
        seen["face-frames"] += drew(kFaceMarker) ? 1 : 0;
        seen["lamp-frames"] += drew(kLampMarker) ? 1 : 0;
        seen["lantern-frames"] += drew(kLanternMarker) || drew(kLitLanternMarker) ? 1 : 0;
        const bool unhurt = lantern.GetHpRate() >= 1.0f;
        if (!unhurt && seen.count("hit-at") == 0) {
            look.figure("hit-at", look.frame);
        }
        // A hit's changes reach the device by the next frames' draws.
        const bool settled = !unhurt && look.frame >= seen["hit-at"] + 3;
        for (const auto& [name, marker] :
             {std::pair{"lit", kLitLanternMarker}, std::pair{"veil", kVeilMarker},
              std::pair{"sparks", kSparksMarker}}) {
            if (drew(marker) && (unhurt || settled)) {
                seen[std::string(name) + (unhurt ? "-before" : "-after")] += 1;
            }
        }
        // Her lantern's glass as it is drawn, dim or bright.
        for (const D3D11DrawRecord& draw : look.device->draws()) {
            const int marker = ModelMarkerOf(draw);
            const unsigned side = sampledSide(draw);
            if ((marker == static_cast<int>(kLanternMarker) ||
                 marker == static_cast<int>(kLitLanternMarker)) &&
                (side == kDimGlassSide || side == kBrightGlassSide) && (unhurt || settled)) {
                seen[std::string(side == kDimGlassSide ? "glass-dim" : "glass-bright") +
                     (unhurt ? "-before" : "-after")] += 1;
            }
        }
        // Her cloaked arm as her body is drawn, before the first hit and once it has bared it; the frame she
        // is built in draws the copy made before.
        if (const float mask = drawnMask(lantern, kLanternArm);
            mask >= 0.0f && !firstLook && (unhurt || settled)) {
            seen[std::string(mask > 0.0f ? "arm-masked" : "arm-bare") + (unhurt ? "-before" : "-after")] += 1;
        }
        // The burst her volume plays where a hit lands, by its own picture: the cutscenes' spark, not the
        // hit's.
        if (std::any_of(look.device->draws().begin(), look.device->draws().end(), isSparkDraw)) {
            seen[unhurt ? "spark-before" : "spark-after"] += 1;
        }
        // Her sparks dying out after a hit.
        if (settled && seen.count("sparks-after") != 0 && !drew(kSparksMarker) &&
            seen.count("sparks-gone-at") == 0) {
            look.figure("sparks-gone-at", look.frame);
        }
        // Her wisp: drawn in its bright look, and its distance (cm) from above the heroine's head at first
        // and at its nearest.
        seen["wisp-frames"] += drew(kBrightLanternWispMarker) ? 1 : 0;
        seen["plain-wisp-frames"] += drew(kLanternWispMarker) ? 1 : 0;
        const std::optional<DrawnBody> wisp = drawnModel(look.device, kBrightLanternWispMarker);
        if (const std::optional<DrawnBody> heroine = drawnHeroine(look.device); wisp && heroine) {
            const int apart = static_cast<int>(std::lround(
                std::hypot(wisp->x - heroine->x, wisp->y - heroine->y - 1.0f, wisp->z - heroine->z) *
                100.0f));
            if (seen.count("wisp-first-at") == 0) {
                look.figure("wisp-first-at", look.frame);
                look.figure("wisp-first", apart);
            } else {
                seen["wisp-nearest"] =
                    seen.count("wisp-nearest") != 0 ? std::min(seen["wisp-nearest"], apart) : apart;
            }
        }
        if (unhurt && std::any_of(look.device->draws().begin(), look.device->draws().end(), isDecalDraw)) {
            seen["decal-before"] += 1;
        }
        if (const std::optional<DrawnBody> lamp = drawnModel(look.device, kLampMarker)) {
            const int height = static_cast<int>(std::lround(lamp->y * 100.0f));
            if (seen.count("lamp-low") == 0) {
                look.figure("lamp-low", height);
            }
            seen["lamp-high"] = std::max(seen["lamp-high"], height);
        }
        if (drew(kHaloMarker) && seen.count("halo-shown-at") == 0) {
            look.figure("halo-shown-at", look.frame);
        }
        if (!drew(kHaloMarker) && seen.count("halo-shown-at") != 0 && seen.count("halo-gone-at") == 0) {
            look.figure("halo-gone-at", look.frame);
        }
        if (seen.count("hum-at") == 0 && cuePlaying(kLanternHumCue)) {
            look.figure("hum-at", look.frame);
        }
        if (unhurt && std::any_of(look.device->draws().begin(), look.device->draws().end(),
                                  TestSupport::isEffectDraw)) {
            seen["glow-frames"] += 1;
        }
        // Her berserk gauge and tension, as the game holds them: the sample draws no gauge for a foe, and her
        // going berserk changes nothing drawn.
        if (const TBerserk* berserk = findTask<TBerserk>(&lantern)) {
            const int percent = static_cast<int>(std::lround(berserk->GetBerserkGauge().Rate() * 100.0f));
            if (seen.count("berserk-first") == 0) {
                look.figure("berserk-first", percent);
            }
            if (dynamic_cast<const THighTension*>(berserk->GetCurrentState()) != nullptr) {
                seen["berserk-high"] = std::max(seen["berserk-high"], percent);
            }
            if (dynamic_cast<const TBerserkTension*>(berserk->GetCurrentState()) != nullptr &&
                seen.count("berserk-at") == 0) {
                look.figure("berserk-at", look.frame);
            }
        }
    };
}

// From a fresh game by pad alone: the first chapter cleared and saved, then on the main menu the survival
// select's fourth mission and the character select's start. The lantern bearer stands in the stage with
// all her parts, her face, her lantern and her lamp drawn and her glow burning; her berserk gauge starts half
// full, the heroine's slashes raise her tension and the first drives her berserk a moment later; she falls
// and the mission's result comes up. Her hits light her lantern, tear her veil, show her sparks and start her
// lantern's hum; her fall marks her aura's flag. She is struck only through the volume round her chest and
// bursts in the cutscenes' spark; her cloaked arm is bared by the first hit, her sparks go out half a
// second later, and her wisp flies to the heroine and keeps over her head.
TEST(PawnRoad, TheLanternBearerShowsHerPartsGoesBerserkAtTheFirstHitAndFalls) {
    GameFolder folder;
    const RunReport run =
        playInProcess(folder.root, kPawnMissionRoad, kPawnMissionRoadFrames, {lanternFigures()});
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    for (const std::string& refused : refusals(run.log)) {
        EXPECT_NE(std::find(kNotCarriedYet.begin(), kNotCarriedYet.end(), refused), kNotCarriedYet.end())
            << refused << " refused";
    }
    EXPECT_EQ(missingContent(run.log), std::vector<std::string>{});
    EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage", "result", "menu",
                                                    "stage", "result"}));
    EXPECT_NE(
        std::find(
            run.notes.begin(), run.notes.end(),
            "lantern parts face lantern lamp anchor glow light focus exp ecstasy armor berserk aura hurt"),
        run.notes.end())
        << run.raw;

    const auto figure = [&](const char* name) {
        return run.figures.count(name) != 0 ? run.figures.at(name) : -1;
    };
    for (const char* drawn : {"face-frames", "lantern-frames", "lamp-frames"}) {
        EXPECT_GT(figure(drawn), 30) << drawn;
    }
    EXPECT_GT(figure("glow-frames"), 0) << "her glow burns before she is hit";
    EXPECT_EQ(figure("berserk-first"), static_cast<int>(kLanternBerserkStart * 100.0f));
    EXPECT_GT(figure("berserk-high"), figure("berserk-first")) << "the hits raise her tension";
    EXPECT_GT(figure("hit-at"), kPawnMissionFightFrom);
    EXPECT_GE(figure("berserk-at"), figure("hit-at")) << "the first hit drives her berserk";
    EXPECT_LT(figure("berserk-at"), figure("hit-at") + 12) << "a tenth of a second after it";
    EXPECT_GT(figure("fell-at"), figure("hit-at"));

    // Her first hit lights the lantern (its lit model swapped in), tears the veil away (hidden) and shows
    // the sparks; the hum starts a moment later.
    const std::pair<const char*, bool> hitChanges[] = {{"lit-before", false},    {"lit-after", true},
                                                       {"veil-before", true},    {"veil-after", false},
                                                       {"sparks-before", false}, {"sparks-after", true}};
    for (const auto& [drawn, wanted] : hitChanges) {
        EXPECT_EQ(figure(drawn) > 0, wanted) << drawn << " " << figure(drawn);
    }
    EXPECT_GE(figure("hum-at"), figure("hit-at")) << "the hum follows her first hit";
    EXPECT_LT(figure("hum-at"), figure("hit-at") + 20);
    // Her lamp, left where she came in, rises (up to half a metre over three seconds) while she fights.
    EXPECT_GE(figure("lamp-high") - figure("lamp-low"), 10) << "her lamp was not drawn rising";
    EXPECT_LE(figure("lamp-high") - figure("lamp-low"), 50);
    // Her volume senses her lamp's light where she comes in, and its leave hides the halo once she has
    // walked away towards the heroine.
    EXPECT_GT(figure("halo-shown-at"), kPawnMissionFightFrom - 400);
    EXPECT_GT(figure("halo-gone-at"), figure("halo-shown-at"));
    EXPECT_GT(figure("decal-before"), 0) << "the scorch under her before any blood is spilt";
    // She is struck through the volume round her chest (her body has none of its own: without it she is
    // never hurt), and it bursts in the spark her text event named: drawn once she is hit, not before.
    EXPECT_EQ(figure("spark-before"), -1) << "no spark drawn before her first hit";
    EXPECT_GT(figure("spark-after"), 0) << "the cutscenes' spark was never drawn where her hits landed";
    // Her lantern arm is masked until the first hit bares it.
    const std::pair<const char*, bool> armLooks[] = {{"arm-masked-before", true},
                                                     {"arm-bare-before", false},
                                                     {"arm-masked-after", false},
                                                     {"arm-bare-after", true}};
    for (const auto& [drawn, wanted] : armLooks) {
        EXPECT_EQ(figure(drawn) > 0, wanted) << drawn << " " << figure(drawn);
    }
    // Her lantern's glass is dim until the hit's int event picks the bright texture for its lit look.
    const std::pair<const char*, bool> glassLooks[] = {{"glass-dim-before", true},
                                                       {"glass-bright-before", false},
                                                       {"glass-dim-after", false},
                                                       {"glass-bright-after", true}};
    for (const auto& [drawn, wanted] : glassLooks) {
        EXPECT_EQ(figure(drawn) > 0, wanted) << drawn << " " << figure(drawn);
    }
    // Half a second after the hit, her hash event erases the sparks for good.
    EXPECT_GE(figure("sparks-gone-at"), figure("hit-at") + 28);
    EXPECT_LE(figure("sparks-gone-at"), figure("hit-at") + 36);
    // Her wisp, drawn in the look its alias names, goes from her chest to just over the heroine's head.
    EXPECT_GT(figure("wisp-frames"), 30) << "her wisp was not drawn in its bright look";
    EXPECT_EQ(figure("plain-wisp-frames"), 0);
    EXPECT_GT(figure("wisp-first"), 200);
    EXPECT_GE(figure("wisp-nearest"), 0);
    EXPECT_LT(figure("wisp-nearest"), 20) << "her wisp was not drawn over the heroine's head";
    // Her aura's flag is marked as she falls, not before.
    EXPECT_GE(figure("aura-flag-at"), figure("fell-at") - 2);
    EXPECT_LT(figure("aura-flag-at"), figure("fell-at") + 10);
}

} // namespace
