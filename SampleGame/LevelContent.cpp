#include "SampleGame/LevelContent.h"

#include "SampleGame/ModeContent.h"
#include "SampleGame/ModeRoads.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/ShopContent.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"

#include <algorithm>

namespace TestSupport {

namespace {

// Pawn-script element tags and attribute keys of the orb's volume.
enum OrbTag : std::int32_t {
    kOrbVolume = 32,
    kOrbCategory = 49,
    kOrbShape = 53,
};
constexpr std::uint32_t kContactEvent = 51;
constexpr std::uint32_t kShapeKind = 119;
constexpr std::uint32_t kShapeRadius = 54;
constexpr std::uint32_t kCategoryOperation = 87;
constexpr std::uint32_t kCategoryName = 69;

// The mission's first script, which the select's first mission starts at the normal difficulty.
constexpr const char* kFirstMissionScript = kMissionScripts[0];

// The first mission on a stage file of its own: the same flow, its own foes in group 0.
void addMissionStage(StageDataTree& tree) {
    const auto kind =
        static_cast<std::int16_t>(StageDataTree::kZombieKind + 1 + static_cast<int>(tree.moreEnemies.size()));
    FighterSpec foe{kMissionFoePawn, "Enemy", "Player", 50.0f, 1.8f};
    foe.orbWorths = {0.0f, kMissionFoeExperience, 0.0f};
    tree.moreEnemies.push_back({foe, "ai_orb", ZombieAIData()});

    StageDataTree::Chapter mission;
    mission.script = kFirstMissionScript;
    mission.stageFile = kMissionStageFile;
    mission.code = MissionCode();
    // Two rows of five, 6 and 8 metres in front of the start point (2, 0, 3), two metres apart.
    for (int n = 0; n < kMissionFoeCount; ++n) {
        const float x = -2.0f + 2.0f * static_cast<float>(n % 5);
        const float z = 9.0f + 2.0f * static_cast<float>(n / 5);
        mission.characters.push_back(StageDataTree::ZombieEntry(x, 0.0f, z).kind(kind).i16(0x30, kind));
    }
    tree.chapters.push_back(std::move(mission));
}

} // namespace

std::vector<std::uint8_t> OrbPawnScript(const char* category) {
    PawnScriptWriter doc;
    const auto volume = doc.element(doc.root(), kOrbVolume);
    doc.text(volume, 0, "pickup").hash(volume, kContactEvent, "AddItem");
    const auto shape = doc.element(volume, kOrbShape);
    doc.hash(shape, kShapeKind, "Sphere").real(shape, kShapeRadius, kOrbReach);
    const auto kind = doc.element(volume, kOrbCategory);
    doc.hash(kind, kCategoryOperation, "set").hash(kind, kCategoryName, category);
    return doc.build();
}

void AddLevelContent(StageDataTree& tree) {
    addMissionStage(tree);
    tree.moreDocuments.push_back({"orb00_yellow", "Pawn", OrbPawnScript("YellowOrb")});
    tree.moreDocuments.push_back({"orb01_red", "Pawn", OrbPawnScript("RedOrb")});
    std::vector<ScreenWriter::Text>& texts = tree.boot.texts;
    for (const char* name : kStatusNames) {
        texts.push_back({0, "STATUSUP_ITEM", name});
    }
    texts.push_back({0, "STATUS_UP_KEYHELP", "Spend your points"});
    texts.push_back({0, "STATUSUP_MESSAGE_SKILL_NEW", "%s learned a new skill"});
    texts.push_back({0, "STATUSUP_MESSAGE_EXC", "%s can reach EXC level 3"});
    texts.push_back({0, "STATUSUP_MESSAGE_EXC", "%s can reach EXC level 2"});
}

std::string LevelUpScript(int from) {
    constexpr const char* kDecide = "Pad_R_Down";
    std::string rows = RoadPush(kDecide, from);
    int frame = from;
    bool first = true;
    for (const int points : kLevelUpSpent) {
        if (!first) {
            rows += RoadPush("Pad_L_Right", frame += 20);
        }
        first = false;
        for (int n = 0; n < points; ++n) {
            rows += RoadPush(kDecide, frame += 20);
        }
    }
    return rows + RoadPush(kDecide, frame + 20) + RoadPush("Pad_L_Right", frame + 40) +
           RoadPush(kDecide, frame + 60);
}

std::string MissionLevelRoad() {
    return MissionRoad() + "# The mission's foes fought down, their orbs gathered, the level-up answered.\n" +
           SampleFightScript(kMissionFightRounds, kMissionFightFrom) +
           RoadTaps("Pad_R_Right", kMissionResultFrom, kMissionLevelUpAt - 10, 20) +
           LevelUpScript(kMissionLevelUpAt) +
           RoadTaps("Pad_R_Right", kMissionLevelUpAt + kLevelUpFrames, kMissionLevelRoadFrames - 100, 20);
}

std::string StatusRoad() {
    return "# After the mission's save: the equipment entry's status page.\n" + IntoPreparationRoad() +
           RoadPush("Pad_R_Down", 1130);
}

} // namespace TestSupport
