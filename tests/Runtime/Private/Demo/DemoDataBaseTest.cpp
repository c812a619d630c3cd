/*
 * Checks how cutscene packages are turned into records and taken back again. The tests build a
 * package in memory, register it through the data base singleton, and compare the resulting
 * record, casts, action files and resource reference counts with what was written. Those
 * singletons outlive a test, so the fixture has to unregister what is left before its arena goes.
 * Reference counts are the main measure: a file shared by two cutscenes counts 2, and an undone
 * registration must bring its share back down.
 */
#include "Runtime/Private/Demo/DemoDataBase.h"

#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "tests/Runtime/Private/Demo/DemoFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using DemoTest::DemoFixture;
using DemoTest::ResourceManager;
using TestSupport::DemoCastRow;
using TestSupport::DemoPackageWriter;
using XelEngine::DemoActFileDataBase;
using XelEngine::DemoCastDataBase;
using XelEngine::DemoData;

class DemoDataBaseTest : public DemoFixture {
protected:
    // A cutscene with its own model "<name>_mdl", the shared model "shared" and one motion.
    static std::vector<std::uint8_t> package(const std::string& name, std::uint32_t version = 0,
                                             float length = 100.0f) {
        // The block ends up with four files: a model and a texture under the cutscene's own name,
        // then a model and a texture both called "shared". Two cutscenes built here overlap in
        // just that pair, which is what the counts of 2 below rest on.
        std::vector<TestSupport::DemoFile> models = DemoTest::modelAndTexture(name + "_mdl");
        for (TestSupport::DemoFile& file : DemoTest::modelAndTexture("shared")) {
            models.push_back(std::move(file));
        }
        return DemoPackageWriter(version)
            .length(length)
            .cast({.castName = "hero"})
            .files("mdl_tex_files", models)
            .files("qmo_files", {{name + "_mot", DemoTest::motionImage()}})
            .build();
    }
};

TEST_F(DemoDataBaseTest, TheSamePackageOnlyMovesItsRecordAnotherReplacesTheRegistration) {
    const auto a = package("a");
    regist("a", a);
    regist("b", package("b"));
    // One count from a and one from b: the second registration finds the model already held and
    // adds to its count.
    EXPECT_EQ(references("shared", ResourceManager::kModel), 2);

    // Again with the same package: moved to the end, nothing counted twice.
    regist("a", a);
    EXPECT_EQ(registered(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(references("a_mdl", ResourceManager::kModel), 1);
    EXPECT_EQ(references("a_mot", ResourceManager::kMotion), 1);
    EXPECT_EQ(references("shared", ResourceManager::kTexture), 2);

    // Another version word, then another size: the earlier registration is undone first.
    for (const auto& changed : {package("a", 7), package("a", 7, 5.0f)}) {
        // The first pass changes the version from 0 to 7 at length 100; the second keeps 7 and
        // changes the length to 5. If the old registration stayed, a_mdl would count 2, shared 3,
        // and the cast table would hold two heroes.
        regist("a", changed);
        EXPECT_EQ(registered(), (std::vector<std::string>{"b", "a"}));
        EXPECT_EQ(references("a_mdl", ResourceManager::kModel), 1);
        EXPECT_EQ(references("shared", ResourceManager::kModel), 2);
        EXPECT_EQ(DemoCastDataBase::getInstance()->getCasts("a").size(), 1u);
    }
    EXPECT_EQ(demos()->findDemo("a")->demo_frame, 5.0f);
    EXPECT_EQ(demos()->findDemo("a")->version, 7u);
}

TEST_F(DemoDataBaseTest, TheKeepLimitUnregistersTheLongestRegisteredAndSharedFilesStayUntilTheLast) {
    XelEngine::initDemoDataBase();
    const auto a = package("a");
    regist("a", a);
    regist("b", package("b"));
    regist("c", package("c"));
    // Three registrations leave two records: c pushes out a, which stood at the front. Its own
    // model, its motion and its casts go with it.
    EXPECT_EQ(registered(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(references("a_mdl", ResourceManager::kModel), 0);
    EXPECT_EQ(references("a_mot", ResourceManager::kMotion), 0);
    EXPECT_TRUE(DemoCastDataBase::getInstance()->getCasts("a").empty());

    // Re-registering the older one makes it the newer: the next one removes the other.
    regist("b", package("b"));
    regist("a", a);
    // Registering b again turns b, c into c, b. Adding a would make three, so c at the front goes
    // and b, a remain.
    EXPECT_EQ(registered(), (std::vector<std::string>{"b", "a"}));

    // The shared model goes with the last cutscene that used it, and with it every block.
    EXPECT_EQ(references("shared", ResourceManager::kModel), 2);
    demos()->unregistDemo("b");
    EXPECT_EQ(references("shared", ResourceManager::kModel), 1);
    EXPECT_NE(XelEngine::Private::findModel("shared"), nullptr);
    demos()->unregistDemo("a");
    EXPECT_EQ(references("shared", ResourceManager::kModel), 0);
    // A count of 0 for a resource does not prove that its memory came back; the arena's block
    // count does.
    EXPECT_EQ(memory.cpuBlockCount(), 0u);
    // Unknown names change nothing.
    demos()->unregistDemo("a");
    EXPECT_TRUE(registered().empty());
}

TEST_F(DemoDataBaseTest, TablesFillTheRecordAndTheCastsAndEventTypesOutliveIt) {
    const auto bytes =
        DemoPackageWriter()
            .length(120.0f, true)
            .cast({.castName = "hero",
                   .swap = true,
                   .lastPos = "1,2,3,1",
                   .lastScl = "2,2,2,1",
                   .parts = {{"body", "hero_mdl", "ignored", "", ""},
                             {"sword", "sword_mdl", "", "body", "hand"}}})
            .cast({.castName = ""})
            .cast({.castName = "friend"})
            .list("Mood", {{"calm", "0"}, {"angry", "1"}})
            .eventType("Fade", 2, {{"alpha", "FLOAT", "0.5", ""}, {"mood", "Mood", "calm", ""}})
            .event({"Fade", 10.0f, 20.0f, {{"alpha", "0.25"}, {"mood", "angry"}}})
            .event({"Fade", 30.0f, 40.0f, {}})
            .files("mdl_tex_files", {{"m1", DemoTest::modelImage()},
                                     {"t1", DemoTest::textureImage()},
                                     {"m2", DemoTest::modelImage()}})
            .build();
    regist("demo", bytes);
    const DemoData* demo = demos()->findDemo("demo");
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->demo_frame, 120.0f);
    EXPECT_TRUE(demo->bg_swap);
    EXPECT_EQ(demo->edit_pos.y, 2.0f);
    // The block mixes both kinds in the order m1, t1, m2. The record sorts them into one list per
    // kind and keeps the written order within a list.
    EXPECT_EQ(demo->modelFiles, (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(demo->textureFiles, (std::vector<std::string>{"t1"}));
    EXPECT_NE(XelEngine::Private::findTexture("t1"), nullptr);
    EXPECT_EQ(demo->packageSize, bytes.size());

    ASSERT_EQ(demo->events.size(), 2u);
    EXPECT_EQ(demo->events[0].startFrame, 10.0f);
    EXPECT_EQ(demo->events[0].getFloat("alpha"), 0.25f);
    EXPECT_EQ(demo->events[0].getListItemName("mood"), "angry");
    // The second event writes no values, so alpha falls back to the 0.5 of its event type, while
    // the first event's own 0.25 wins over it.
    EXPECT_EQ(demo->events[1].getFloat("alpha"), 0.5f);

    // The empty cast row is skipped; the parts are read while their name is given.
    const std::vector<XelEngine::DemoCast*> casts = DemoCastDataBase::getInstance()->getCasts("demo");
    ASSERT_EQ(casts.size(), 2u);
    EXPECT_EQ(casts[0]->cast_name, "hero");
    EXPECT_TRUE(casts[0]->swap);
    EXPECT_EQ(casts[0]->last_pos.z, 3.0f);
    EXPECT_EQ(casts[0]->last_scl.x, 2.0f);
    ASSERT_EQ(casts[0]->parts.size(), 2u);
    EXPECT_EQ(casts[0]->parts[1].bind_joint, "hand");
    EXPECT_EQ(casts[1]->cast_name, "friend");
    // No scale was given on this row. It must read as 1, since 0 would shrink the cast to nothing
    // at its last place.
    EXPECT_EQ(casts[1]->last_scl.x, 1.0f);
    EXPECT_EQ(casts[1]->last_scl.w, 1.0f);
    EXPECT_TRUE(casts[1]->parts.empty());
    // The pair holds the place of the cutscene's cast list and the place of the cast in it. The
    // friend was written as the third row but is number 1, as the empty row takes no place. An
    // unknown cast gives -1 while the first number is still found.
    EXPECT_EQ(DemoCastDataBase::getInstance()->findCastIndex("demo", "friend"),
              (std::pair<std::int32_t, std::int32_t>{0, 1}));
    EXPECT_EQ(DemoCastDataBase::getInstance()->findCastIndex("demo", "nobody"),
              (std::pair<std::int32_t, std::int32_t>{0, -1}));

    demos()->unregistDemo("demo");
    // The type and the list stay after their cutscene has gone, and the block count of 0 below
    // shows that they hold nothing in the arena.
    EXPECT_GE(XelEngine::DemoEventDataBase::getInstance()->findEventIndex("Fade"), 0);
    EXPECT_NE(XelEngine::DemoListDataBase::getInstance()->findList("Mood"), nullptr);
    EXPECT_EQ(memory.cpuBlockCount(), 0u);

    // A demo table without a row gives length 0.
    regist("short", DemoPackageWriter().build());
    ASSERT_NE(demos()->findDemo("short"), nullptr);
    EXPECT_EQ(demos()->findDemo("short")->demo_frame, 0.0f);
}

TEST_F(DemoDataBaseTest, CastActionFilesAreCopiedForTheCastOfTheirIndex) {
    const std::string listTable = TestSupport::CsvTextWriter().table({"type"}).build();
    const std::string eventTable = TestSupport::CsvTextWriter().table({"type", "timing"}).build();
    // The number of a block counts kept casts, not rows: hero is 0 and friend is 1, because the
    // empty row is skipped. Block 2 would fit the friend's row but names nobody.
    std::vector<std::uint8_t> bytes = DemoPackageWriter()
                                          .length(10.0f)
                                          .cast({.castName = "hero"})
                                          .cast({.castName = ""})
                                          .cast({.castName = "friend"})
                                          .castTables(1, listTable, eventTable)
                                          .castActs(1, {{1, 2, 3}, {4, 5}})
                                          .castActs(0, {{9}})
                                          .castActs(2, {{7}})  // names no cast
                                          .castActs(-1, {{8}}) // no index
                                          .subBlock("cast_list_event0", {{"list", {'x'}}})
                                          .build();
    regist("demo", bytes);
    // The buffer is overwritten, so a data base that kept pointers into it would return zeros in
    // the comparisons below.
    std::fill(bytes.begin(), bytes.end(), 0); // the caller may drop the file

    const XelEngine::DemoCastActFile friendFiles =
        DemoActFileDataBase::getInstance()->getCastActFiles("demo", "friend");
    ASSERT_NE(friendFiles.listTable.data, nullptr);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(friendFiles.listTable.data), friendFiles.listTable.size),
        listTable);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(friendFiles.eventTable.data) % 32, 0u);
    ASSERT_EQ(friendFiles.actPackages.size(), 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(friendFiles.actPackages[1].data, friendFiles.actPackages[1].data + 2),
              (std::vector<std::uint8_t>{4, 5}));
    const XelEngine::DemoCastActFile heroFiles =
        DemoActFileDataBase::getInstance()->getCastActFiles("demo", "hero");
    EXPECT_EQ(heroFiles.actPackages.size(), 1u);
    EXPECT_EQ(heroFiles.listTable.data, nullptr); // its table block lacks the event table
    // Two entries, for hero and friend: the blocks numbered 2 and -1 added none.
    EXPECT_EQ(DemoActFileDataBase::getInstance()->lists().front().casts.size(), 2u);

    demos()->unregistDemo("demo");
    EXPECT_TRUE(DemoActFileDataBase::getInstance()->lists().empty());
    EXPECT_EQ(memory.cpuBlockCount(), 0u);
}

TEST_F(DemoDataBaseTest, DamagedPackagesRegisterNothingAndFilesBeforeTheTablesAreLeftOut) {
    const std::vector<std::uint8_t> good =
        DemoPackageWriter().length(10.0f).files("mdl_tex_files", DemoTest::modelAndTexture("m")).build();
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        // The length handed over, kept apart from the vector so that a case can pass fewer bytes
        // than it holds.
        std::size_t size;
    };
    std::vector<std::uint8_t> noEntries = TestSupport::PackageWriter("qdemopkg").build();
    std::vector<std::uint8_t> hugeCount = good;
    // Only this byte differs from the good package, so a refusal of this case comes from it alone.
    hugeCount[32] = 0xFF;
    const std::vector<Case> cases{
        {"cut short", good, good.size() - 1},
        {"header only", good, 20},
        {"no entries", noEntries, noEntries.size()},
        {"directory past the end", hugeCount, hugeCount.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        XelEngine::registDemoData(demos(), c.bytes.data(), c.size, "demo");
        EXPECT_TRUE(registered().empty());
        // Not even a partial load may remain: without a record, nothing would later release the
        // model.
        EXPECT_EQ(references("m", ResourceManager::kModel), 0);
    }

    // Files placed before the tables have no record to fill: the cutscene has none of them.
    regist("late", DemoPackageWriter()
                       .length(10.0f)
                       .files("mdl_tex_files", DemoTest::modelAndTexture("m"))
                       .files("qmo_files", {{"mot", DemoTest::motionImage()}})
                       .tablesLast()
                       .build());
    ASSERT_NE(demos()->findDemo("late"), nullptr);
    EXPECT_TRUE(demos()->findDemo("late")->modelFiles.empty());
    EXPECT_EQ(references("mot", ResourceManager::kMotion), 0);
}

TEST_F(DemoDataBaseTest, AResourceTheRegistryNoLongerHoldsIsPassedOverAtUnregistration) {
    regist("a",
           DemoPackageWriter().length(10.0f).files("mdl_tex_files", DemoTest::modelAndTexture("m")).build());
    // The registry loses the model while the record still names it. Unregistration then meets a
    // name it cannot find and must go on to the texture of the same name, whose count has to reach
    // 0.
    ResourceManager::getInstance()->remove("m", ResourceManager::kModel);
    demos()->unregistDemo("a");
    EXPECT_TRUE(registered().empty());
    EXPECT_EQ(references("m", ResourceManager::kTexture), 0);
}

} // namespace
