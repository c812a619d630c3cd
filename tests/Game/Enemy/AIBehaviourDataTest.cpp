#include "Game/Enemy/AIBehaviourData.h"

#include "Game/Enemy/StageDataPackMap.h"
#include "SampleGame/Writers/AIDataWriter.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "tests/support/ErrorLines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using TestSupport::AIDataWriter;

namespace {

// A pack image and its head, kept alive together.
struct Pack {
    std::vector<std::uint8_t> image;
    DataPack::Head head;
};

std::unique_ptr<Pack> packOf(const AIDataWriter& w, const std::string& without = {}) {
    auto pack = std::make_unique<Pack>();
    pack->image = w.pack(without);
    pack->head.load(pack->image.data(), static_cast<std::uint32_t>(pack->image.size()));
    return pack;
}

AIDataWriter threeBehaviours() {
    AIDataWriter w;
    w.listedActions = {"Attack00", "Attack01"};
    for (int i = 0; i < 3; ++i) {
        AIDataWriter::Behaviour b;
        b.key = 100 + i;
        b.id = 10 + i;
        b.interrupt = i == 2;
        b.action = 12 + i;
        b.parameters = {i, 1, 2, 3, 4};
        b.start[1] = {15, 90, 0};
        b.transitions[2] = {{AIDataWriter::Condition{0}, AIDataWriter::Condition{10, 500, 0},
                             AIDataWriter::Condition{50, 1, 2}},
                            11};
        w.behaviours.push_back(b);
    }
    w.summons[1] = {4, 1, 2, 3};
    w.summons[3] = {-1, 9, 9, 9};
    w.summons[5] = {4, 7, 7, 7};
    w.wanders[0] = {-5, 1, 1, 1.0f, 1.0f, 1};
    w.wanders[2] = {2, 30, 90, 1.5f, 4.0f, 25};
    w.personalRadius = 2.5f;
    w.appearNames = {"AppearA", "", "AppearC"};
    return w;
}

std::string logOf(const std::function<void()>& body) {
    return TestSupport::errorLinesOf(body);
}

TEST(AIBehaviourData, ReadsTheRecordsInPlace) {
    auto pack = packOf(threeBehaviours());
    AIBehaviourData data;
    data.Read(pack->head);
    ASSERT_EQ(data.behaviours().size(), 3u);
    const std::uint8_t* info = pack->head.GetBinaries().at(CHashWrap("ai_info")).address;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(data.behaviours()[i], info + 4 + 208 * i);
    }
    const AIBehaviourRecord r = data.behaviour(2);
    EXPECT_EQ(r.key(), 102);
    EXPECT_EQ(r.id(), 12);
    EXPECT_TRUE(r.interrupts());
    EXPECT_FALSE(data.behaviour(0).interrupts());
    EXPECT_EQ(r.actionId(), 14);
    EXPECT_EQ(r.parameter(0), 2);
    EXPECT_EQ(r.parameter(4), 4);
    EXPECT_EQ(r.startCondition(0).id, 0);
    EXPECT_EQ(r.startCondition(1).id, 15);
    EXPECT_EQ(r.startCondition(1).a, 90);
    EXPECT_EQ(r.transitionCondition(0, 0).id, -1);
    EXPECT_EQ(r.transitionCondition(2, 1).id, 10);
    EXPECT_EQ(r.transitionCondition(2, 1).a, 500);
    EXPECT_EQ(r.transitionCondition(2, 2).b, 2);
    EXPECT_EQ(r.nextId(0), -1);
    EXPECT_EQ(r.nextId(2), 11);

    EXPECT_STREQ(data.ListedActionName(1), "Attack01");
    EXPECT_STREQ(data.ListedActionName(2), "");
    EXPECT_EQ(data.ListedActionName(60), nullptr);
    float radius = 0.0f;
    const std::int32_t bits = data.PersonalAreaBits();
    std::memcpy(&radius, &bits, 4);
    EXPECT_EQ(radius, 2.5f);
    EXPECT_STREQ(data.AppearName(1), "AppearA");
    EXPECT_EQ(data.AppearName(2), nullptr); // empty name
    EXPECT_STREQ(data.AppearName(3), "AppearC");
    EXPECT_EQ(data.AppearName(0), nullptr);
    EXPECT_EQ(data.AppearName(4), nullptr);
}

TEST(AIBehaviourData, SkipsUnusedRecordsAndTheFirstOfAnIdWins) {
    auto pack = packOf(threeBehaviours());
    AIBehaviourData data;
    data.Read(pack->head);
    EXPECT_EQ(data.summons().size(), 2u);
    AISummonRecord summon;
    ASSERT_TRUE(data.FindSummon(4, summon));
    EXPECT_EQ(summon.first, 1);
    EXPECT_EQ(summon.count, 3);
    EXPECT_FALSE(data.FindSummon(-1, summon));
    AIWanderRecord wander;
    EXPECT_FALSE(data.FindWander(-5, wander));
    ASSERT_TRUE(data.FindWander(2, wander));
    EXPECT_EQ(wander.shortestWait, 30);
    EXPECT_EQ(wander.waitBound, 90);
    EXPECT_EQ(wander.shortestWalk, 1.5f);
    EXPECT_EQ(wander.longestWalk, 4.0f);
    EXPECT_EQ(wander.walkOnPercent, 25);
}

TEST(AIBehaviourData, ACountOfZeroGivesNoBehaviours) {
    AIDataWriter w = threeBehaviours();
    w.countOverride = 0;
    auto pack = packOf(w);
    AIBehaviourData data;
    data.Read(pack->head);
    EXPECT_TRUE(data.behaviours().empty());
}

TEST(AIBehaviourData, RefusesDamagedEntriesAndChangesNothing) {
    auto good = packOf(threeBehaviours());
    const struct {
        const char* name;
        std::function<void(AIDataWriter&)> damage;
    } cases[] = {
        {"negative count", [](AIDataWriter& w) { w.countOverride = -1; }},
        {"count past the records", [](AIDataWriter& w) { w.countOverride = 4; }},
        {"condition 51", [](AIDataWriter& w) { w.behaviours[1].start[3].id = 51; }},
        {"condition -2", [](AIDataWriter& w) { w.behaviours[0].transitions[1].conditions[2].id = -2; }},
        {"action 89", [](AIDataWriter& w) { w.behaviours[2].action = 89; }},
        {"action -1", [](AIDataWriter& w) { w.behaviours[0].action = -1; }},
    };
    for (const auto& c : cases) {
        AIDataWriter w = threeBehaviours();
        c.damage(w);
        auto pack = packOf(w);
        AIBehaviourData data;
        data.Read(good->head);
        EXPECT_THROW(data.Read(pack->head), Xellib::Resource::CorruptImage) << c.name;
        EXPECT_EQ(data.behaviours().size(), 3u) << c.name;
        EXPECT_EQ(data.behaviours()[0], good->head.GetBinaries().at(CHashWrap("ai_info")).address + 4)
            << c.name;
    }
    // Entries cut short or with names that never end.
    const struct {
        const char* entry;
        std::size_t keep;
        bool unterminated;
    } cuts[] = {
        {"ai_list", 1919, false},   {"ai_list", 1920, true},   {"ai_info", 3, false},
        {"ai_summon", 143, false},  {"ai_wander", 287, false}, {"ai_personal", 3, false},
        {"ai_personal", 100, true},
    };
    for (const auto& cut : cuts) {
        const AIDataWriter w = threeBehaviours();
        auto pack = std::make_unique<Pack>();
        TestSupport::DataPackWriter writer;
        w.addTo(writer, cut.entry);
        std::vector<std::uint8_t> bytes = cut.entry == std::string("ai_list")     ? w.list()
                                          : cut.entry == std::string("ai_info")   ? w.info()
                                          : cut.entry == std::string("ai_summon") ? w.summon()
                                          : cut.entry == std::string("ai_wander") ? w.wander()
                                                                                  : w.personal();
        bytes.resize(cut.keep);
        if (cut.unterminated) {
            std::fill(bytes.end() - 32, bytes.end(), std::uint8_t('x'));
        }
        writer.add(cut.entry, "bin", bytes);
        pack->image = writer.build();
        pack->head.load(pack->image.data(), static_cast<std::uint32_t>(pack->image.size()));
        AIBehaviourData data;
        EXPECT_THROW(data.Read(pack->head), Xellib::Resource::CorruptImage) << cut.entry << " " << cut.keep;
    }
}

TEST(AIBehaviourData, AMissingEntryIsAMissingKey) {
    for (const char* entry : {"ai_list", "ai_info", "ai_summon", "ai_wander", "ai_personal"}) {
        auto pack = packOf(threeBehaviours(), entry);
        AIBehaviourData data;
        try {
            data.Read(pack->head);
            ADD_FAILURE() << entry;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key") << entry;
        }
    }
}

TEST(AIBehaviourData, LoadRefusesWithALogLineAndLeavesNoData) {
    auto pack = packOf(threeBehaviours());
    AIBehaviourData data;
    data.Read(pack->head);
    std::string log = logOf([&] { EXPECT_FALSE(data.Load("em_ai")); });
    EXPECT_NE(log.find("AI data \"em_ai\" refused"), std::string::npos) << log;
    EXPECT_TRUE(data.behaviours().empty());

    StageDataPackMap map;
    map[CHashWrap("em_ai")] = Xellib::Resource::Handle(); // known, never loaded
    SetStageDataPackMap(&map);
    log = logOf([&] { EXPECT_FALSE(data.Load("em_other")); });
    EXPECT_NE(log.find("invalid unordered_map<K, T> key"), std::string::npos) << log;
    log = logOf([&] { EXPECT_FALSE(data.Load("em_ai")); });
    EXPECT_NE(log.find("Null pointer access. I am unavailable."), std::string::npos) << log;
    log = logOf([&] { EXPECT_FALSE(data.Load(nullptr)); });
    EXPECT_NE(log.find("AI data \"\" refused"), std::string::npos) << log;
    EXPECT_TRUE(data.behaviours().empty());
    EXPECT_TRUE(data.summons().empty());
}

} // namespace
