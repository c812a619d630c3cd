/*
 * Checks what registering packages leaves behind, without playing an action. Tests build a package
 * in memory, pass it to registActData and read back the manager's tables and records, the
 * reference counts of the shared resources and the reported errors. Parsed packages and resources
 * are shared between managers, so some tests use a second manager to show what is reused and what
 * is released with its owner.
 */
#include "Runtime/Private/Obj/Component/Action/ActManager.h"

#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/Resource/ResourceManager.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/Obj/Component/Action/ActManagerFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace XelEngine::Component::Action;
using TestSupport::ActBinaryRecord;
using TestSupport::CsvTextWriter;
using TestSupport::PackageWriter;
using XelEngine::Private::ResourceManager;

// Adds nothing to the fixture but a suite name. The manager is in no object tree here, which is
// enough while nothing is played.
class ActManagerTest : public EngineTest::ActManagerFixture {};

using EngineTest::kAdjustColumns;

// Reads the fixed-size binary form, where texts are cut to their fields and unused motion slots
// are skipped.
TEST_F(ActManagerTest, BinaryTableFieldsAndOneRecordPerId) {
    ActBinaryRecord run;
    run.name = "pl\\sub\\run";
    run.slots = {{"body", "run_qmo", "run_qma"}, {"", "", ""}, {"weapon", "w_run", ""}};
    run.startFrame = 2;
    run.endFrame = 50;
    run.playSpeed = 1.5f;
    run.fusionFrame = 4;
    run.loop = 7;
    run.codes[0] = 1;
    run.codes[2] = 4;
    run.targets[0] = std::string(20, 'n'); // fills its field: no NUL before the next one
    run.targets[1] = "xx";
    run.targets[2] = "fall";
    ActBinaryRecord walk;
    // Longer than the name field, so 64 of the 70 characters are kept.
    walk.name = std::string(70, 'w');
    walk.slots = {{"body", "walk", ""}};
    const auto image =
        PackageWriter("actmng_orig").add("t", TestSupport::buildActBinaryTable({run, walk})).build();
    manager->registActData(image.data(), image.size(), 0);
    // Registering the same image again must not add its two tables a second time.
    manager->registActData(image.data(), image.size(), 0);

    ASSERT_EQ(manager->actTables().size(), 2u);
    // The lookup takes the action name without the folder that is part of the stored name.
    const ActTableRecord* r = manager->findActTable("run");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->id, 0xAD71C38Bu);
    EXPECT_EQ(r->name, "pl\\sub\\run");
    // The slot in the middle has no target and is dropped, so "weapon" moves up to index 1.
    ASSERT_EQ(r->motions.size(), 2u);
    EXPECT_EQ(r->motions[0].targetName, "body");
    EXPECT_EQ(r->motions[0].qmoName, "run_qmo");
    EXPECT_EQ(r->motions[0].qmaName, "run_qma");
    EXPECT_EQ(r->motions[1].targetName, "weapon");
    EXPECT_FLOAT_EQ(r->startFrame, 2);
    EXPECT_FLOAT_EQ(r->endFrame, 50);
    EXPECT_FLOAT_EQ(r->playSpeed, 1.5f);
    EXPECT_FLOAT_EQ(r->fusionFrame, 4);
    // The loop value is reduced to a flag: 7 reads back as 1.
    EXPECT_EQ(r->isLoop, 1);
    EXPECT_EQ(r->nextFlow[0], 1);
    EXPECT_EQ(r->nextFlow[2], 4);
    EXPECT_EQ(r->nextName[0], std::string(16, 'n'));
    EXPECT_EQ(r->nextName[1], "xx");
    EXPECT_EQ(r->nextName[2], "fall");
    EXPECT_EQ(manager->actTables()[1].name, std::string(64, 'w'));
}

// The record count in the data is not taken at its word. A count of 5 with room for one record
// gives one table, and zero or a negative count gives none.
TEST_F(ActManagerTest, BinaryCountIsCheckedAgainstTheEntry) {
    ActBinaryRecord a;
    a.name = "a";
    for (const int count : {5, -3, 0}) {
        // Each count gets a fresh manager, because tables from an earlier round would otherwise be
        // counted too.
        auto* other = XelEngine::createComponent<ActManager>(false);
        const auto image =
            PackageWriter("actmng_orig").add("t", TestSupport::buildActBinaryTable({a}, count)).build();
        other->registActData(image.data(), image.size(), 0);
        EXPECT_EQ(other->actTables().size(), count > 0 ? 1u : 0u) << count;
        delete other;
    }
    // Unknown block types and blocks too short for a header register nothing.
    const auto unknown = PackageWriter("what").build();
    manager->registActData(unknown.data(), unknown.size(), 0);
    manager->registActData(unknown.data(), 10, 0);
    // One report comes from the unknown type and one from the block cut to 10 bytes.
    EXPECT_EQ(EngineTest::reports(), (std::vector<std::string>{"false@342", "false@342"}));
}

// The parsed form of a package is kept in a shared data base, and managers take their tables from
// there.
TEST_F(ActManagerTest, CsvTablesMergeByIdAndAreParsedOncePerPackage) {
    const auto package =
        actPackage(CsvTextWriter()
                       .table(TestSupport::actTableColumns(2))
                       .row("0", actRow("pl\\sub\\run", {{"body", "run_m", "", ""}, {"", "x", "", ""}},
                                        {"", "50", "1", "3", "5", "0", "4", "fall"}))
                       .row("1", actRow("idle", {}, {"10", "", "", "", "0", "0"}))
                       .build());
    manager->registActData(package.data(), package.size(), 0);
    auto* second = XelEngine::createComponent<ActManager>(false);
    second->registActData(package.data(), package.size(), 0);
    // The same bytes at another address are found again.
    const std::vector<std::uint8_t> copy = package;
    second->registActData(copy.data(), copy.size(), 0);
    // Three registrations by two managers leave one entry, since the lookup goes by the package's
    // content and not by its address.
    EXPECT_EQ(ActFileConstructDataBase::getInstance()->actFileCount(), 1u);
    EXPECT_EQ(second->actTables().size(), 2u);

    const ActTableRecord* run = manager->findActTable("run");
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->motions.size(), 1u); // the second target cell is empty
    EXPECT_EQ(run->motions[0].qmoName, "run_m");
    EXPECT_FLOAT_EQ(run->startFrame, 0.0f);
    EXPECT_FLOAT_EQ(run->endFrame, 50.0f);
    EXPECT_FLOAT_EQ(run->playSpeed, 1.0f);
    // As in the binary form, a value other than 0 counts as a loop: the cell holds 5.
    EXPECT_EQ(run->isLoop, 1);
    EXPECT_EQ(run->nextFlow[0], 4);
    EXPECT_EQ(run->nextName[0], "fall");
    const ActTableRecord* idle = manager->findActTable("idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_FLOAT_EQ(idle->endFrame, 0.0f); // empty cells read as 0
    EXPECT_FLOAT_EQ(idle->playSpeed, 0.0f);
    EXPECT_EQ(idle->isLoop, 0);
    EXPECT_TRUE(manager->hasAction("idle"));
    EXPECT_FALSE(manager->hasAction("nothing"));
    delete second;
}

// The key used to recognise a package is a sum of name hashes, and it is returned together with
// the size and the stamp.
TEST_F(ActManagerTest, PackageKeysAddNameHashes) {
    const auto image = PackageWriter("actmng_pkg", 77).add("a", std::string(8, 'x')).build();
    std::uint32_t key = 0;
    std::uint64_t extent = 0;
    std::uint32_t stamp = 0;
    ASSERT_TRUE(
        ActFileConstructDataBase::computePackageKey(image.data(), image.size(), &key, &extent, &stamp));
    EXPECT_EQ(Xellib::hashName("actmng_pkg"), 0x053E04EDu);
    EXPECT_EQ(Xellib::hashName("a"), 0x4DB26158u);
    // The hashes of the package name and the entry name add up to it: 0x053E04ED + 0x4DB26158 =
    // 0x52F06645.
    EXPECT_EQ(key, 0x52F06645u);
    EXPECT_EQ(extent, image.size());
    EXPECT_EQ(stamp, 77u);
    // Directories differing in one name are two entries.
    ActFileConstructDataBase* files = ActFileConstructDataBase::getInstance();
    // Size and stamp equal those of the first package, so the entry name alone has to tell the two
    // apart.
    const auto other = PackageWriter("actmng_pkg", 77).add("b", std::string(8, 'x')).build();
    EXPECT_EQ(files->findActFile(image.data(), image.size()), -1);
    // The result is the index of the new entry. Expecting 0 and then 1 requires the data base to
    // be empty when the test starts.
    EXPECT_EQ(files->addActFile(image.data(), image.size()), 0);
    EXPECT_EQ(files->findActFile(other.data(), other.size()), -1);
    EXPECT_EQ(files->addActFile(other.data(), other.size()), 1);
    EXPECT_EQ(files->findActFile(image.data(), image.size()), 0);
    // 20 bytes are too few for a package header, so no key is computed.
    EXPECT_FALSE(ActFileConstructDataBase::computePackageKey(image.data(), 20, &key, nullptr, nullptr));
}

// Registers a package with a nested table, two motions and nested variants, and follows the
// reference counts until the managers are gone.
TEST_F(ActManagerTest, PackagesRegisterMotionsVariantsAndExpandedForms) {
    ResourceManager* resources = ResourceManager::getInstance();
    const auto motion = motionImage(30);
    // "walk" was registered plain before, by another owner.
    resources->acquireMotion(motion.data(), motion.size(), "walk", false);
    // The sixth setting is is_motexpand: it is set for "walk" and empty for "run", so just "walk"
    // is wanted in expanded form.
    const auto table = CsvTextWriter()
                           .table(TestSupport::actTableColumns(1))
                           .row("0", actRow("walk", {{"body", "walk", "", ""}}, {"", "", "", "", "", "1"}))
                           .row("1", actRow("run", {{"body", "run", "", ""}}, {}))
                           .build();
    const auto variants = PackageWriter("actqmv_pkg").add("vis", qmvImage(2, 10)).build();
    const auto image = PackageWriter("actmng_pkg")
                           .add("table", PackageWriter("actmng_orig").add("t", table))
                           .add("walk", motion)
                           .add("run", motion)
                           .add("variants", variants)
                           .build();
    manager->registActData(image.data(), image.size(), 0);
    EXPECT_EQ(manager->state().motionNames, (std::vector<std::string>{"walk", "run"}));
    EXPECT_EQ(manager->state().variantNames, (std::vector<std::string>{"vis"}));
    const auto* walk = resources->find("walk", ResourceManager::kMotion);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->expanded, 1);
    // The expanded form takes over the earlier owner's reference and adds the manager's own.
    EXPECT_EQ(walk->referenceCount, 2);
    // The three are the expanded "walk", the plain one it replaced, and "run".
    EXPECT_EQ(resources->count(ResourceManager::kMotion), 3); // the retired plain "walk" stays
    EXPECT_EQ(resources->find("run", ResourceManager::kMotion)->expanded, 0);
    EXPECT_NE(XelEngine::Private::findMotionVariant("vis"), nullptr);

    auto* second = XelEngine::createComponent<ActManager>(false);
    second->registActData(variants.data(), variants.size(), 0);
    EXPECT_EQ(resources->find("vis", ResourceManager::kMotionVariant)->referenceCount, 2);
    delete second;
    EXPECT_EQ(resources->find("vis", ResourceManager::kMotionVariant)->referenceCount, 1);
    delete manager;
    // Cleared because TearDown deletes the manager again, and deleting null does nothing.
    manager = nullptr;
    // Each registration released once: only the earlier owner's "walk" reference is left.
    EXPECT_EQ(resources->find("walk", ResourceManager::kMotion)->referenceCount, 1);
    EXPECT_EQ(resources->find("run", ResourceManager::kMotion), nullptr);
    EXPECT_EQ(resources->find("vis", ResourceManager::kMotionVariant), nullptr);
}

// An entry that leads back to its own package would be opened without end if it were followed.
TEST_F(ActManagerTest, NestedBlocksLeadingBackAreNotFollowed) {
    // A package whose first entry points at the package itself.
    auto image = PackageWriter("actmng_pkg").add("self", std::vector<std::uint8_t>(40, 0)).build();
    // Entry offset 0 and the whole image as its size: the package itself.
    for (int i = 0; i < 4; ++i) {
        // The first entry starts at byte 36 with a 64-byte name. Its offset and size follow as
        // four bytes each, lowest byte first.
        image[36 + 64 + i] = 0;
        image[36 + 68 + i] = static_cast<std::uint8_t>(image.size() >> (8 * i));
    }
    manager->registActData(image.data(), image.size(), 0);
    EXPECT_TRUE(manager->actTables().empty());
}

// A record registered under a known name replaces the old one with its events, and the events of
// its preset are added once.
TEST_F(ActManagerTest, AdjustTablesReplaceByNameAndApplyPresetsOnce) {
    // Has to come first, since the tables below use its event types and its preset.
    registAdjust(true);
    const auto first = adjustPackage(
        CsvTextWriter()
            .table(kAdjustColumns)
            .row("0", {"_base_info_", "", "", "act_name", "atk", "total_frame", "60", "evt_priset_name", "p"})
            .row("1", {"Hit", "", "", "power", "1"})
            .build());
    const auto second = adjustPackage(
        CsvTextWriter()
            .table(kAdjustColumns)
            .row("0", {"_base_info_", "", "", "act_name", "atk", "total_frame", "60", "evt_priset_name", "p"})
            .row("1", {"Hit", "", "", "power", "2"})
            .row("2", {"Hit", "", "", "power", "3"})
            .build());
    manager->registActData(first.data(), first.size(), 0);
    manager->registActData(second.data(), second.size(), 0);
    ASSERT_EQ(manager->actRecords().size(), 1u);
    const ActRecord& atk = manager->actRecords()[0];
    ASSERT_EQ(atk.events.size(), 3u); // two own events, the preset's one appended once
    // Power 2 shows that the second package's events took the place of the first one's.
    EXPECT_EQ(atk.events[0].getInt("power"), 2);
    // The preset gives its window as a share of the total: 0.25 and 0.5 of 60 frames are 15 and
    // 30.
    EXPECT_FLOAT_EQ(atk.events[2].startFrame, 15.0f);
    EXPECT_FLOAT_EQ(atk.events[2].endFrame, 30.0f);
    EXPECT_EQ(atk.events[2].presetMark, static_cast<std::int32_t>(Xellib::hashName("p")));
    // The player's variable record came from the adjust event data base.
    EXPECT_EQ(manager->getVariableType("flag"), 0);
}

// The length comes from the record's own total if it has one, else from the referenced table, and
// for an open end from the motion.
TEST_F(ActManagerTest, ActionLengthFromRecordTableOrMotion) {
    const auto motion = motionImage(45);
    ResourceManager::getInstance()->acquireMotion(motion.data(), motion.size(), "m45", false);
    registTable(CsvTextWriter()
                    .table(TestSupport::actTableColumns(1))
                    .row("0", actRow("fixed", {}, {"10", "50"}))
                    .row("1", actRow("open", {{"body", "m45", "", ""}}, {"5", "-1"}))
                    .row("2", actRow("none", {{"body", "gone", "", ""}}, {"5", "-1"}))
                    .build());
    struct Case {
        float total;
        const char* ref;
        float expected;
    };
    // "fixed" gives 50 - 10 = 40 and "open" gives 45 - 5 = 40. For "none" no motion is found, so
    // the end stays -1 and the result is -1 - 5 = -6. Without a table the record's -1 is returned
    // as it is.
    for (const Case& c : {Case{60, "", 60}, Case{-1, "fixed", 40}, Case{-1, "open", 40}, Case{-1, "none", -6},
                          Case{-1, "missing", -1}}) {
        ActRecord record;
        record.totalFrame = c.total;
        record.refActName = c.ref;
        EXPECT_FLOAT_EQ(manager->getActionLength(record), c.expected) << c.ref;
    }
}

} // namespace
