#include "SampleGame/LevelContent.h"

#include "SampleGame/SampleRoads.h"
#include "SampleGame/ShopContent.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"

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
    tree.zombieExperience = kZombieExperience;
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

std::string StatusRoad() {
    return "# After the first chapter's save: the equipment entry's status page.\n" + IntoPreparationRoad() +
           RoadPush("Pad_R_Down", 1130);
}

} // namespace TestSupport
