#include "SampleGame/PresentationContent.h"

#include "SampleGame/ModeContent.h"
#include "SampleGame/PawnScriptParts.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/BustImageWriter.h"
#include "SampleGame/Writers/ChainImageWriter.h"
#include "SampleGame/Writers/ColliderImageWriter.h"
#include "SampleGame/Writers/Qmd2Writer.h"

namespace TestSupport {

namespace {

// The pennant's soft body: the model's items in "model_physics" are these prefixes and its name.
constexpr const char* kChainPrefix = "phys_";
constexpr const char* kColliderPrefix = "coll_";
constexpr const char* kBustRows = "bust_rows";
constexpr const char* kPennant = "pennant";
constexpr const char* kTornPennant = "pennant_torn";
// Where the heroine starts the stage.
constexpr float kPresentationStartX = 2.0f;
constexpr float kPresentationStartZ = 3.0f;

// A pennant on a pole: the skeleton the soft body names (a chest with two bust joints, and three cloth
// joints reaching back level from the pole's top, which gravity pulls down), one triangle, its first
// vertex's x the marker.
std::vector<std::uint8_t> pennantModel(float marker) {
    Qmd2Writer w;
    w.flags(0x0497);
    for (int i = 0; i < 3; ++i) {
        Qmd2Writer::Vertex vertex;
        vertex.position = {i == 0 ? marker : i == 1 ? 0.2f : -0.2f, i == 2 ? 0.4f : 0.0f, -0.6f};
        w.vertex(vertex);
    }
    w.joint("base", {0.0f, 0.0f, 0.0f}, -1);
    w.joint("thorax", {0.0f, 0.0f, 0.0f}, 0);
    w.joint("bust_R00", {-0.1f, 0.0f, 0.1f}, 1);
    w.joint("bust_L00", {0.1f, 0.0f, 0.1f}, 1);
    w.joint("flag0", {0.0f, 0.5f, -0.1f}, 1);
    w.joint("flag1", {0.0f, 0.0f, -0.3f}, 4);
    w.joint("flag2", {0.0f, 0.0f, -0.3f}, 5);
    w.material(Qmd2Writer::code("SKN0"));
    w.mesh({0, 1, 2});
    w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
    w.bounds({-0.3f, -0.1f, -0.8f}, {0.3f, 0.7f, 0.2f});
    return w.build();
}

// The cloth: "flag0" pinned to the pole, "flag1" and "flag2" free under gravity, keeping most of their
// speed; the last link kept within a range of the one before it.
std::vector<std::uint8_t> pennantChain() {
    ChainImageWriter w;
    for (auto& category : w.sets[0].categories) {
        category.gravityScale = 1.0f;
        category.velocityKeep = 0.96f;
    }
    w.constraintParams(0, 1, {1, {0.0f, 0.2f, 0.35f}});
    w.chains = {{{"flag0", 1}, {"flag1"}, {"flag2"}}};
    w.constraints = {{0, 1, 0, 2, 0, 0, 1}};
    return w.build();
}

// The body the cloth falls against: a sphere round the chest and a capsule from the base up to it.
std::vector<std::uint8_t> pennantColliders() {
    ColliderImageWriter w;
    ColliderImageWriter::Record chest;
    chest.kind = ColliderImageWriter::kSphere;
    chest.jointA = "thorax";
    chest.radius = 15.0f;
    ColliderImageWriter::Record trunk;
    trunk.jointA = "base";
    trunk.jointB = "thorax";
    trunk.radius = 20.0f;
    w.records = {chest, trunk};
    return w.build();
}

std::vector<std::uint8_t> bustRows() {
    BustImageWriter w;
    w.rows = {{BustImageWriter::Body::box(5.0f, 0.1f, 0.2f), BustImageWriter::Body::box(5.0f, 0.1f, 0.2f)}};
    return w.build();
}

void flareOnTheChest(PawnScriptWriter& doc, PawnScriptWriter::NodeId under, const char* name) {
    const auto flare = doc.element(under, PawnTag::kEffect);
    doc.text(flare, 0, name).text(flare, 2, kHitEffect);
    BindToTheChest(doc, flare);
}

void bearerElements(PawnScriptWriter& doc, const std::string& data) {
    // The pennant on her back, with its soft body; the torn one its part swaps to.
    const auto pennant = doc.element(doc.root(), PawnTag::kParts);
    doc.text(pennant, 0, kPennant);
    const auto whole = doc.element(pennant, PawnTag::kModelOf);
    doc.hash(whole, 1, data).hash(whole, 82, kPennant).text(whole, 94, kPennant).integer(whole, 95, 0);
    const auto torn = doc.element(pennant, PawnTag::kModelOf);
    doc.hash(torn, 1, data).hash(torn, 82, kTornPennant);
    BindToTheChest(doc, pennant);

    // Her ward: a capsule she casts on the heroine's place (the mission's start); whoever stands in it
    // makes her flare up.
    const auto ward = doc.element(doc.root(), PawnTag::kVolume);
    doc.text(ward, 0, "ward").hash(ward, 51, "BearerWarded");
    const auto place = doc.element(ward, PawnTag::kPosition);
    doc.real(place, 54, kPresentationStartX).real(place, 55, 0.0f).real(place, 56, kPresentationStartZ);
    const auto touches = doc.element(ward, PawnTag::kCollisionCategory);
    doc.hash(touches, 87, "set").hash(touches, 69, "Object");
    const auto shape = doc.element(ward, PawnTag::kCapsule);
    doc.real(shape, 67, 0.5f).real(shape, 68, 2.0f);
    const auto warded = doc.element(doc.root(), PawnTag::kOnEventBuild);
    doc.hash(warded, 76, "BearerWarded");
    flareOnTheChest(doc, warded, "flare");

    // A blood stain under her that stays a few seconds after she is gone.
    const auto stain = doc.element(doc.root(), PawnTag::kDecal);
    doc.text(stain, 0, "stain").boolean(stain, 107, true).real(stain, 91, 3.0f);

    // Her first hit tears the pennant.
    const auto hit = doc.element(doc.root(), PawnTag::kOnEventBuild);
    doc.hash(hit, 76, "UpdateDamage");
    const auto swap = doc.element(hit, PawnTag::kSwapModel);
    doc.text(swap, 3, kPennant).hash(swap, 92, kTornPennant);

    // Felled, her body is thrown and tumbles; then it darkens and dissolves.
    doc.hash(doc.element(doc.root(), PawnTag::kSendName), 90, "EnableDieDissolve");
    const auto felled = doc.element(doc.root(), PawnTag::kOnEventBuild);
    doc.hash(felled, 76, "Dead");
    doc.hash(doc.element(felled, PawnTag::kSendName), 90, "UnrealPhysics");
}

} // namespace

void AddPresentationUnlock(UnlockTableWriter& table) {
    AddMissionUnlock(table, kPresentationMission);
}

void AddPresentationMission(StageDataTree& tree) {
    FighterSpec bearer{kBearerPawn, "Enemy", "Player", kBearerHealth, 1.7f};
    bearer.bodyMarker = kBearerMarker;
    bearer.focusPoint = true;
    bearer.fusionFrames = kBearerBlendFrames;
    bearer.packageStamp = kBearerStamp;
    bearer.moreElements = &bearerElements;
    bearer.moreModels = {{kPennant, pennantModel(kPennantMarker)},
                         {kTornPennant, pennantModel(kTornPennantMarker)}};
    const auto kind = static_cast<std::int16_t>(StageDataTree::kZombieKind + 1 + tree.moreEnemies.size());
    tree.moreEnemies.push_back({bearer, "ai_bearer", TargetAndApproachAIData(3, 100)});

    BootDataTree::ModelPhysics& physics = tree.boot.modelPhysics;
    physics.chainPrefix = kChainPrefix;
    physics.colliderPrefix = kColliderPrefix;
    physics.bustItem = kBustRows;
    physics.items.emplace_back(std::string(kChainPrefix) + kPennant, pennantChain());
    physics.items.emplace_back(std::string(kColliderPrefix) + kPennant, pennantColliders());
    physics.items.emplace_back(kBustRows, bustRows());

    StageDataTree::Chapter mission;
    mission.script = MissionScript(kPresentationMission);
    mission.stageFile = kPresentationStageFile;
    mission.code = MissionCode();
    mission.characters = {
        StageDataTree::ZombieEntry(2.0f, 0.0f, 10.0f).kind(kind).i16(0x30, kind).i16(0x3A, 0)};
    tree.chapters.push_back(std::move(mission));
    tree.moreScripts.emplace_back(MissionScript(kPresentationMission + 1), MissionCode());
}

std::string PresentationMissionRoad() {
    // Past the survival run and missions 1 to 6; she waits while the bearer walks up into reach, locks on
    // (L1) once she is near, then fights.
    return FirstChapterThenMissionRoad(6, 30, 330) + RoadPush("Pad_L1", kPresentationLockOnAt) +
           SampleFightScript(20, kPresentationFightFrom);
}

} // namespace TestSupport
