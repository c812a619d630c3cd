/*
 * Feeds action-adjustment data through its databases and checks what each keeps. One binary
 * package fills the lists, the event types with their presets, and the damage reactions; action
 * tables are then registered as CSV and read into records, whose events are built from those event
 * types, so the package has to be registered first. Motion blends load from their own text. The
 * databases are singletons, and loading again follows different rules: lists, types and reactions
 * are replaced, presets already known are kept, and blends are merged by name.
 */
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"

#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/DataBase/EventDataBaseFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace XelEngine::Component::Action;
using TestSupport::CsvTextWriter;
using TestSupport::PackageWriter;
using XelEngine::SyntaxVector;

// Rows below fill these cells in order: event name, condition, timing, then name/value pairs. A
// row may stop early and leave the rest empty.
const std::vector<std::string> kAdjustColumns{"evt_name", "syntax",   "syntax_timing", "v_name0", "v_value0",
                                              "v_name1",  "v_value1", "v_name2",       "v_value2"};

std::string listsText() {
    return CsvTextWriter().table({"type", "i_name0", "i_var0"}).row("Weapon", {"0", "Slash", "3"}).build();
}

// The presets follow the definitions in the same text as two further tables: the first holds a and
// b, the second holds c. That makes three presets from one package member.
std::string eventsText(bool withPresets) {
    CsvTextWriter w;
    w.table({"type", "timing", "memo", "v_name0", "v_typetext0", "v_type0", "v_init0", "v_arraynum0",
             "v_name1", "v_typetext1", "v_type1", "v_init1", "v_arraynum1"})
        .row("Hit", {"0", "0", "", "power", "INT", "", "5", "", "weapon", "Weapon", "", "", ""});
    if (withPresets) {
        w.table(kAdjustColumns)
            .row("0", {"_base_info_", "", "", "act_name", "priset_a"})
            .row("1", {"Hit", "x==1", "", "power", "9", "_evt_frame_st", "10", "_evt_frame_ed", "20"})
            .row("2", {"_base_info_", "", "", "act_name", "b"})
            .row("3", {"Hit", "", "", "_evt_frame_st", "1"})
            .table(kAdjustColumns)
            .row("0", {"_base_info_", "", "", "act_name", "priset_c"});
    }
    return w.build();
}

// "Light" covers the awkward cells: a gap between numbered actions, a column number beyond those
// read, a three-part vector and several spellings of a flag. "Heavy" is nearly empty, to show the
// defaults.
std::string damageText() {
    return CsvTextWriter()
        .table({"grd_action0", "grd_action1", "grd_action2", "grd_action10", "grd_blowrate", "grd_rotblow",
                "grd_bound", "air_action0", "air_blowrate", "air_rotblow", "bef_moverate"})
        .row("Light", {"a", "", "b", "z", "1;2;3", "True", "0", "up", "", "false", "0.5"})
        .row("Heavy", {"", "", "", "", "", "2", "", "", "4", "", ""})
        .build();
}

class ActAdjustDataBaseTest : public EngineTest::EventDataBaseFixture {
protected:
    // Callers pass a temporary image that is gone when this returns, so nothing the databases keep
    // may point into the package bytes.
    void regist(const std::vector<std::uint8_t>& image) {
        ActAdjustDataBase::getInstance()->registAdjDataBase(image.data(), image.size());
    }
    static std::vector<std::uint8_t> package(bool withPresets) {
        return PackageWriter("AdjDataBase")
            .add("list", listsText())
            .add("event", eventsText(withPresets))
            .add("damage", damageText())
            .build();
    }
};

TEST_F(ActAdjustDataBaseTest, PackageFillsListsTypesPresetsAndReactions) {
    regist(package(true));
    EXPECT_STREQ(ActAdjustDataBase::getInstance()->getName(), "ActAdjustDataBase");
    EXPECT_EQ(ActAdjustListDataBase::getInstance()->getListNames(), (std::vector<std::string>{"Weapon"}));
    ActAdjustEventDataBase* events = ActAdjustEventDataBase::getInstance();
    ASSERT_EQ(events->findEventIndex("Hit"), 0);
    // The type text "Weapon" is no built-in type but the name of the list in the same package, and
    // that gives 15.
    EXPECT_EQ(events->events()[0].variables[1].type, 15);
    ASSERT_EQ(events->prisets().size(), 3u);
    const EventPriset* a = events->findPriset("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->events.size(), 1u);
    // The preset's value 9 overrides the initial 5 of the definition. The names "_evt_frame_st"
    // and "_evt_frame_ed" are not variables of "Hit"; they set the start and end frame.
    EXPECT_EQ(a->events[0].getInt("power"), 9);
    EXPECT_EQ(a->events[0].syntax, "x==1");
    EXPECT_FLOAT_EQ(a->events[0].startFrame, 10.0f);
    EXPECT_FLOAT_EQ(a->events[0].endFrame, 20.0f);
    const EventPriset* b = events->findPriset("b");
    ASSERT_NE(b, nullptr);
    // Preset b names no power, so the definition's initial 5 stands, and without "_evt_frame_ed"
    // the end frame is -1.
    EXPECT_EQ(b->events[0].getInt("power"), 5);
    EXPECT_FLOAT_EQ(b->events[0].endFrame, -1.0f);
    EXPECT_NE(events->findPriset("c"), nullptr);
    // The tables used while reading the package are removed again.
    EXPECT_EQ(XelEngine::CsvAccesser::getInstance()->tableCount(), 0u);
    ASSERT_EQ(ActAdjustDamageDataBase::getInstance()->records().size(), 2u);

    // Another package type changes nothing; a second package replaces types, lists and reactions.
    regist(
        PackageWriter("Other").add("list", CsvTextWriter().table({"type"}).row("X", {"0"}).build()).build());
    EXPECT_EQ(ActAdjustListDataBase::getInstance()->getListNames(), (std::vector<std::string>{"Weapon"}));
    regist(PackageWriter("AdjDataBase")
               .add("list", CsvTextWriter().table({"type"}).row("X", {"0"}).build())
               .build());
    EXPECT_EQ(ActAdjustListDataBase::getInstance()->getListNames(), (std::vector<std::string>{"X"}));
    // This package has no event or damage member, and a missing member empties its database just
    // as an empty one would leave it.
    EXPECT_TRUE(events->events().empty());
    EXPECT_EQ(events->prisets().size(), 3u); // presets stay
    EXPECT_TRUE(ActAdjustDamageDataBase::getInstance()->records().empty());
    const std::vector<std::uint8_t> image = package(false);
    ActAdjustDataBase::getInstance()->registAdjDataBase(image.data(), 20); // cut: no header
    EXPECT_EQ(ActAdjustListDataBase::getInstance()->getListNames(), (std::vector<std::string>{"X"}));
}

// A "_base_info_" row opens an action and the event rows after it belong to that action. Rows 1, 5
// and 6 open three, and rows 2 to 4 fall under "run".
TEST_F(ActAdjustDataBaseTest, BaseInfoRowsAndEventIds) {
    regist(package(false));
    const std::string table =
        CsvTextWriter()
            .table(kAdjustColumns)
            .row("0", {"Hit", "", "", "power", "1"}) // before any action: skipped
            .row("1", {"_base_info_", "", "", "act_name", "run"})
            .row("2", {"Hit", "", "", "power", "2", "weapon", "Slash", "nothing", "1"})
            .row("3", {"Nope", "", "", "power", "3"})
            .row("4", {"Hit", "", "2"})
            .row("5", {"_base_info_", "", "", "", "", "act_name", "late"})
            .row("6", {"_base_info_", "", "", "total_frame", "30", "loop", "1", "move_speed", "2"})
            .build();
    auto* csv = XelEngine::CsvAccesser::getInstance();
    csv->registTable(table.data(), table.size(), "adj");
    // One record is already there on entry, yet three come out for three "_base_info_" rows, with
    // "run" at index 0: the old record is not kept in front.
    std::vector<ActRecord> records(1);
    ActFileConstructDataBase::getInstance()->readAdjustTable("adj", records);
    ASSERT_EQ(records.size(), 3u);
    const ActRecord& run = records[0];
    EXPECT_EQ(run.actName, "run");
    EXPECT_EQ(run.nameHash, Xellib::hashName("run"));
    // "run" gives nothing but its name, so these are the defaults: -1 for length and loop, 1 for
    // both speeds, 0 for the control value.
    EXPECT_FLOAT_EQ(run.totalFrame, -1.0f);
    EXPECT_EQ(run.loop, -1);
    EXPECT_FLOAT_EQ(run.moveSpeed, 1.0f);
    EXPECT_FLOAT_EQ(run.rotSpeed, 1.0f);
    EXPECT_EQ(run.moveRotCtrl, 0);
    // Row 3 names an unknown event type and is dropped without using up an id, so the events from
    // rows 2 and 4 are numbered 0 and 1. The unknown variable "nothing" in row 2 is ignored, and
    // the row still counts.
    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_EQ(run.events[0].id, 0);
    EXPECT_EQ(run.events[1].id, 1);
    EXPECT_EQ(run.events[0].getInt("power"), 2);
    EXPECT_EQ(run.events[0].getListItemName("weapon"), "Slash");
    EXPECT_EQ(run.events[1].getInt("power"), 5);
    EXPECT_EQ(run.events[1].syntaxTiming, 2);
    // Keys are read up to the first empty one, so "late" in the second pair of row 5 is never
    // reached. The record exists without a name and its hash is 0.
    EXPECT_EQ(records[1].actName, ""); // first key cell empty
    EXPECT_EQ(records[1].nameHash, 0u);
    EXPECT_FLOAT_EQ(records[2].totalFrame, 30.0f);
    EXPECT_EQ(records[2].loop, 1);
    EXPECT_FLOAT_EQ(records[2].moveSpeed, 2.0f);
    // The first "act_name" key of each "_base_info_" row, up to its first empty key.
    EXPECT_EQ(ActFileConstructDataBase::getInstance()->readAdjustActNames("adj"),
              (std::vector<std::string>{"run"}));
}

TEST_F(ActAdjustDataBaseTest, PresetTablesReadOnlyWhenANameIsNew) {
    regist(package(false));
    ActAdjustEventDataBase* events = ActAdjustEventDataBase::getInstance();
    auto* csv = XelEngine::CsvAccesser::getInstance();
    // The table is registered, read and removed on each call, so the checks that follow see what
    // the preset itself stores. Only the power differs between calls, which shows whether the rows
    // were read again.
    auto loadPresets = [&](const std::string& power) {
        const std::string t = CsvTextWriter()
                                  .table(kAdjustColumns)
                                  .row("0", {"_base_info_", "", "", "act_name", "priset_a"})
                                  .row("1", {"Hit", "", "", "power", power})
                                  .row("2", {"_base_info_", "", "", "act_name", "priset_b"})
                                  .build();
        csv->registTable(t.data(), t.size(), "p");
        events->loadPriset("p");
        csv->removeTable("p");
    };
    loadPresets("1");
    EXPECT_EQ(events->findPriset("a")->events[0].getInt("power"), 1);
    loadPresets("2"); // a and b exist: not read again
    EXPECT_EQ(events->findPriset("a")->events[0].getInt("power"), 1);
    // Registering directly adds to the two presets that were loaded from tables, making three.
    events->registPriset("only", {});
    EXPECT_EQ(events->prisets().size(), 3u);
    // Presets are stored under the shortened name, hence the lookups of "a" above; a name without
    // the prefix passes unchanged.
    EXPECT_EQ(stripPrisetPrefix("priset_x"), "x");
    EXPECT_EQ(stripPrisetPrefix("x"), "x");
}

TEST_F(ActAdjustDataBaseTest, DamageReactions) {
    regist(package(false));
    const ActAdjustDamageDataBase* damage = ActAdjustDamageDataBase::getInstance();
    const ActDamageRecord* light = damage->find("Light");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->groundActions, (std::vector<std::string>{"a", "b"})); // gap skipped, column 10 not read
    // Missing vector parts default to 0, except the fourth, which defaults to 1: "1;2;3" becomes
    // 1, 2, 3, 1 and the empty air cell becomes 0, 0, 0, 1.
    EXPECT_EQ(light->groundBlowRate, (SyntaxVector{1, 2, 3, 1}));
    EXPECT_TRUE(light->groundTurn);
    EXPECT_FALSE(light->groundBound);
    EXPECT_EQ(light->airActions, (std::vector<std::string>{"up"}));
    EXPECT_EQ(light->airBlowRate, (SyntaxVector{0, 0, 0, 1}));
    EXPECT_FALSE(light->airTurn);
    EXPECT_FLOAT_EQ(light->beforeMoveRate, 0.5f);
    const ActDamageRecord* heavy = damage->find("Heavy");
    // The cell holds "2": a nonzero number counts as true, as "True" does, while "0", "false" and
    // an empty cell are false.
    EXPECT_TRUE(heavy->groundTurn);
    EXPECT_TRUE(heavy->groundActions.empty());
    const std::string second = CsvTextWriter().table({"grd_action0"}).row("Other", {"x"}).build();
    ActAdjustDamageDataBase::getInstance()->loadTable(second.data(), second.size());
    // Loading replaces the whole set, so "Light" is gone and the record pointers found above are
    // not used past this point.
    EXPECT_EQ(damage->find("Light"), nullptr);
    EXPECT_EQ(damage->records().size(), 1u);
}

TEST_F(ActAdjustDataBaseTest, MotionBlends) {
    ActMotionBlendDataBase* blends = ActMotionBlendDataBase::getInstance();
    EXPECT_STREQ(blends->getName(), "ActMotionBlendDataBase");
    const std::vector<std::string> columns{"motion_name", "qmo_file0",    "blend_rateX0", "blend_rateY0",
                                           "qmo_file1",   "blend_rateX1", "blend_rateY1"};
    const std::string first = CsvTextWriter()
                                  .table(columns)
                                  .row("r0", {"walk", "w0", "0.5", "1", "", "1", "1"})
                                  .row("r1", {"run", "r0", "0", "0", "r1", "1", "0"})
                                  .build();
    blends->loadTable(first.data(), first.size());
    ASSERT_EQ(blends->records().size(), 2u);
    // Reading skips the second slot of "walk" because its file cell is empty, although both its
    // rates are filled in. Records go by motion_name; the row keys r0 and r1 play no part.
    ASSERT_EQ(blends->find("walk")->entries.size(), 1u);
    EXPECT_FLOAT_EQ(blends->find("walk")->entries[0].rateX, 0.5f);
    EXPECT_EQ(blends->find("run")->entries[1].motionFile, "r1");
    const std::string second = CsvTextWriter().table(columns).row("x", {"walk", "w9", "2", "3"}).build();
    blends->loadTable(second.data(), second.size());
    // A reload merges by name: "walk" keeps index 0 but has its entries replaced, not extended,
    // and "run", absent from the second text, keeps its two.
    EXPECT_EQ(blends->records()[0].name, "walk");
    ASSERT_EQ(blends->find("walk")->entries.size(), 1u);
    EXPECT_EQ(blends->find("walk")->entries[0].motionFile, "w9");
    EXPECT_EQ(blends->find("run")->entries.size(), 2u);
}

} // namespace
