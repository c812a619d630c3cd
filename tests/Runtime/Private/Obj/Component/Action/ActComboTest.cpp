/*
 * Exercises ActCombo from the loading of combo packages to the selection, queuing and posting of
 * entries. The loading tests write CSV text, wrap it in a package and compare the tables that come
 * out. The input tests skip that step: they write tables straight into data() and drive update()
 * with a fake pad whose button masks they set by hand. An entry passes from a selected table into
 * the candidates, then into pending once its input is met, and leaves through the entriesPosted
 * callback when comboStart is true. The component manager and the variable registry are
 * program-wide state, so tests must set, restore or avoid clashing with them.
 */
#include "Runtime/Private/Obj/Component/Action/ActCombo.h"

#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAlert.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/PackageWriter.h"
#include "Xellib/Source/Resource/DataPack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>

using XelEngine::Component::Action::ActCombo;
using XelEngine::Component::Action::ActManager;

TEST(ActCombo, DataPacksCreateRegisterAndRetireTheirActionComponents) {
    XelEngine::ComponentManager manager;
    XelEngine::setComponentManager(&manager);
    // The hooks and the manager must both be in place before head.load(), because the pack's
    // ActManager and ActCombo are expected to be registered as soon as it returns.
    XelEngine::Component::Action::installDataPackHooks();

    TestSupport::DataPackWriter writer;
    TestSupport::ActBinaryRecord run;
    run.name = "run";
    writer.add(
        "eko_act", "qactpkg",
        TestSupport::PackageWriter("actmng_orig").add("t", TestSupport::buildActBinaryTable({run})).build());
    writer.add("eko_adj", "qadjpkg", TestSupport::PackageWriter("actadj_pkg").build());
    // Three CSV sections follow one another: header, variables, main. The variables section has a
    // column line but no rows. The main section has the single column "name", so the row
    // "table,run" gives a table called "run"; values are matched by column name, not by a fixed
    // position.
    writer.add("eko_combo", "qcmbpkg",
               TestSupport::PackageWriter("CmbPkg3")
                   .add("c", std::string("_csv,version\r\nh,1\r\n_csv,name\r\n_csv,name\r\ntable,run"))
                   .build());
    // Declared outside the block below, so the bytes outlive the head that was loaded from them.
    const auto image = writer.build();
    // These pointers are declared outside the block because the components are inspected again
    // after the head is destroyed.
    ActManager* actions = nullptr;
    ActCombo* combo = nullptr;
    {
        DataPack::Head head;
        head.load(image.data(), static_cast<std::uint32_t>(image.size()));
        actions = head.GetActManager();
        combo = head.GetActCombo();
        ASSERT_NE(actions, nullptr);
        ASSERT_NE(combo, nullptr);
        EXPECT_TRUE(manager.isRegistered(actions));
        EXPECT_EQ(actions->className(), "ActManager");
        EXPECT_TRUE(actions->impl().deleteWithParent);
        ASSERT_EQ(actions->actTables().size(), 1u);
        EXPECT_EQ(actions->actTables()[0].name, "run");
        EXPECT_EQ(combo->className(), "ActCombo");
        ASSERT_EQ(combo->data().tables.size(), 1u);
        EXPECT_EQ(combo->data().tables[0]->name, "run");
    }
    // Destroying the pack hands both to the end-of-frame deletion.
    EXPECT_TRUE(manager.isDeleted(actions));
    EXPECT_TRUE(manager.isDeleted(combo));
    // Reading the component is still valid here: it is marked deleted and inactive, but its memory
    // goes away with deleteQueued(). Neither pointer may be used after that call.
    EXPECT_FALSE(actions->isActive());
    manager.deleteQueued();
    // Hooks and manager pointer are global, while the manager is a local of this test. Without
    // this reset, later tests would inherit the hooks and a pointer to a dead manager.
    DataPack::setEngineHooks({});
    XelEngine::setComponentManager(nullptr);
}

namespace {

using TestSupport::CsvTextWriter;
using TestSupport::PackageWriter;
using XelEngine::Component::Action::ComboEntry;

// Joins the sections in the order header, variables, main under one package entry. The "\r\n"
// between them is needed so that the next section starts on a line of its own.
std::vector<std::uint8_t> currentPackage(const std::string& header, const CsvTextWriter& variables,
                                         const CsvTextWriter& main) {
    std::string text = header + "\r\n" + variables.build() + "\r\n" + main.build();
    return PackageWriter("CmbPkg3").add("combo", text).build();
}

// The counts given here limit how many v_next and v_variable columns the loader reads from the
// main section, so a test can set them apart from the columns really present.
std::string headerText(int maxNext, int maxVariables, const std::string& repeat = "3",
                       const std::string& hold = "1.0") {
    return CsvTextWriter()
        .table({"version", "max_next_id", "max_variables", "default_repeat_cnt", "default_hold_time"})
        .row("h", {"1", std::to_string(maxNext), std::to_string(maxVariables), repeat, hold})
        .build();
}

// Sixteen columns: nine fixed ones, four next ids and three variable values. tip() fills its rows
// by position, so a change to this order or to these counts has to be made there as well.
const std::vector<std::string> kMainColumns = {
    "_uniqueID",        "name",        "input_text",  "push",
    "push_option",      "access_text", "jump_tip",    "jump_table_name",
    "jump_access_text", "v_next0",     "v_next1",     "v_next2",
    "v_next3",          "v_variable0", "v_variable1", "v_variable2"};

// Builds one "tip" row for kMainColumns. The name is used as access text too, and the input is
// "Pad_A" with push 0.
std::vector<std::string> tip(const std::string& id, const std::string& name,
                             std::vector<std::string> next = {}, std::vector<std::string> vars = {}) {
    std::vector<std::string> row = {id, name, "Pad_A", "0", "", name, "0", "", ""};
    // Pads with blanks, or cuts, so that the variable values begin at column 13 whatever the
    // caller passes. For example {"2", "", "3"} becomes {"2", "", "3", ""}.
    next.resize(4);
    vars.resize(3);
    row.insert(row.end(), next.begin(), next.end());
    row.insert(row.end(), vars.begin(), vars.end());
    return row;
}

void load(ActCombo& combo, const std::vector<std::uint8_t>& package) {
    combo.loadComboData(package.data(), package.size());
}

// Components need a manager to register with.
struct ManagerScope {
    XelEngine::ComponentManager manager;
    // Declare the scope before any component in a test: locals are destroyed in reverse order, so
    // the components then go while the manager is still set. The destructor body clears the global
    // pointer before the manager member itself is destroyed.
    ManagerScope() { XelEngine::setComponentManager(&manager); }
    ~ManagerScope() { XelEngine::setComponentManager(nullptr); }
};

// Unique variable names per test: the registry is shared by the whole program.
std::string unique(const std::string& base) {
    // The number rises with each call, not with each test, so a name that is needed twice has to
    // be kept in a variable. A fresh call yields a name that was not registered.
    static int serial = 0;
    return base + "_" + std::to_string(++serial);
}

} // namespace

TEST(ActCombo, LoadsCurrentPackagesTablesEntriesAndVariables) {
    ManagerScope scope;
    const std::string x = unique("X");
    const std::string y = unique("Y");
    ActCombo combo;
    CsvTextWriter main;
    // The "orphan" row comes before any table row and is dropped. Both "table" and "table_tip"
    // open a new table, and the tips after it belong to that table, so "ground" gets two entries.
    main.table(kMainColumns)
        .row("tip", tip("9", "orphan"))
        .row("table", {"0", "ground"})
        .row("tip", tip("1", "slash", {"2", "", "3"}, {"2", "", "z"}))
        .row("tip", tip("2", "thrust"))
        .row("table_tip", {"0", "air"});
    load(combo,
         currentPackage(
             headerText(4, 3, "5", "0.5"),
             CsvTextWriter().table({"name", "type", "memo"}).row("v", {x, "0", ""}).row("v", {y, "3", ""}),
             main));
    const auto& tables = combo.data().tables;
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0]->name, "ground");
    EXPECT_EQ(tables[1]->name, "air");
    ASSERT_EQ(tables[0]->entries.size(), 2u);
    const ComboEntry& slash = *tables[0]->entries[0];
    EXPECT_EQ(slash.uniqueId, 1);
    EXPECT_EQ(slash.inputText, "Pad_A");
    // Next ids are read up to the first blank: {"2", "", "3"} gives just 2, and the 3 behind the
    // gap is lost.
    EXPECT_EQ(slash.nextIds, (std::vector<std::int32_t>{2}));
    // Unlike next ids, blank variable values are kept, because the position of a value tells which
    // variable it belongs to.
    EXPECT_EQ(slash.variableValues, (std::vector<std::string>{"2", "", "z"}));
    EXPECT_EQ(combo.defaultRepeatCount(), 5);
    EXPECT_FLOAT_EQ(combo.defaultHoldTime(), 0.5f);
    EXPECT_EQ(ActCombo::getEntryVariable(slash, x), "2");
    EXPECT_EQ(ActCombo::getEntryVariable(slash, unique("never")), "");

    // A second package appends; a variable declared again keeps its first position.
    const ComboEntry* kept = tables[0]->entries[0].get();
    CsvTextWriter second;
    second.table(kMainColumns).row("table", {"0", "extra"}).row("tip", tip("1", "kick", {}, {"a", "b"}));
    load(combo,
         currentPackage(headerText(4, 2),
                        CsvTextWriter().table({"name", "type", "memo"}).row("v", {y, "0", ""}), second));
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[2]->name, "extra");
    // Loading another package must not move or rebuild entries that are already there, since
    // candidates, pending and the current entry refer to them by raw pointer.
    EXPECT_EQ(tables[0]->entries[0].get(), kept);
    // This package declares y alone, yet y still reads the second value, "b", because its position
    // comes from the first declaration.
    EXPECT_EQ(ActCombo::getEntryVariable(*tables[2]->entries[0], y), "b");
    // The type is kept as well: the second package says 0, but the 3 from the first one stays.
    EXPECT_EQ(XelEngine::Component::Action::getComboVariableType(y), 3);
    // The temporary tables are gone.
    EXPECT_LT(XelEngine::CsvAccesser::getInstance()->findTableIndex("__tmp_main_csvname__"), 0);
}

TEST(ActCombo, HugeOrNegativeCountsAreBoundedByTheColumnsPresent) {
    ManagerScope scope;
    // A negative count has to act as zero, and a huge one must neither reserve memory nor loop by
    // its own size. With 1 << 30 the result is bounded by the four v_next and three v_variable
    // columns.
    for (const int count : {-5, 1 << 30}) {
        ActCombo combo;
        CsvTextWriter main;
        main.table(kMainColumns).row("table", {"0", "t"}).row("tip", tip("1", "a", {"4", "5"}, {"p"}));
        load(combo,
             currentPackage(headerText(count, count), CsvTextWriter().table({"name", "type", "memo"}), main));
        ASSERT_EQ(combo.data().tables.size(), 1u);
        const ComboEntry& entry = *combo.data().tables[0]->entries[0];
        if (count < 0) {
            EXPECT_TRUE(entry.nextIds.empty());
            EXPECT_TRUE(entry.variableValues.empty());
        } else {
            // The two blank columns after 5 end the list, while the two blank variable values
            // below are kept.
            EXPECT_EQ(entry.nextIds, (std::vector<std::int32_t>{4, 5}));
            EXPECT_EQ(entry.variableValues, (std::vector<std::string>{"p", "", ""}));
        }
    }
}

TEST(ActCombo, VariableColumnsAfterAMissingOneAreStillRead) {
    ManagerScope scope;
    const std::string a = unique("A");
    const std::string b = unique("B");
    const std::string c = unique("C");
    ActCombo combo;
    CsvTextWriter main;
    // "v_variable1" is missing: its value reads as empty and the third keeps its position.
    main.table({"_uniqueID", "name", "v_variable0", "v_variable2"})
        .row("table", {"0", "t"})
        .row("tip", {"1", "slash", "x", "z"});
    // Zero next ids and three variables are announced, so index 1 is looked up, not found and left
    // empty, rather than ending the read.
    load(combo, currentPackage(headerText(0, 3),
                               CsvTextWriter()
                                   .table({"name", "type", "memo"})
                                   .row("v", {a, "2", ""})
                                   .row("v", {b, "2", ""})
                                   .row("v", {c, "2", ""}),
                               main));
    ASSERT_EQ(combo.data().tables.size(), 1u);
    const ComboEntry& entry = *combo.data().tables[0]->entries[0];
    EXPECT_EQ(entry.variableValues, (std::vector<std::string>{"x", "", "z"}));
    EXPECT_EQ(ActCombo::getEntryVariable(entry, b), "");
    EXPECT_EQ(ActCombo::getEntryVariable(entry, c), "z");
}

TEST(ActCombo, LoadsOlderPackagesAndRejectsTheOldest) {
    ManagerScope scope;
    const std::string v = unique("V");
    std::vector<std::string> columns;
    for (int k = 0; k < 8; ++k) {
        columns.push_back("v_value" + std::to_string(k));
    }
    columns.insert(columns.end(), {"v_next0", "v_variable0"});
    {
        // Without a header row: no next ids and no values.
        ActCombo combo;
        // In this format a single section carries everything, and the row tags "variable", "table"
        // and "tip" tell the rows apart. The tip fields are read by position: id, name, input,
        // push, access text, jump flag, jump table, jump access text. There is no push option
        // among them, so that stays empty.
        CsvTextWriter text;
        text.table(columns)
            .row("variable", {v, "0", ""})
            .row("table", {"old"})
            .row("tip", {"1", "slash", "Pad_B", "3", "cancel", "1", "air", "up", "", "", "7", "9"});
        load(combo, PackageWriter("CmbPkg2").add("combo", text.build()).build());
        ASSERT_EQ(combo.data().tables.size(), 1u);
        const ComboEntry& entry = *combo.data().tables[0]->entries[0];
        EXPECT_EQ(entry.name, "slash");
        EXPECT_EQ(entry.push, 3);
        EXPECT_EQ(entry.accessText, "cancel");
        EXPECT_TRUE(entry.jumpTip);
        EXPECT_EQ(entry.jumpTableName, "air");
        EXPECT_EQ(entry.jumpAccessText, "up");
        EXPECT_TRUE(entry.pushOption.empty());
        EXPECT_TRUE(entry.nextIds.empty());
        EXPECT_TRUE(entry.variableValues.empty());

        // With one: the counts it gives hold for the rows after it.
        CsvTextWriter withHeader;
        // The row now has ten values for ten columns, so 7 falls under v_next0 and 9 under
        // v_variable0, and the header's counts of one let both be read.
        withHeader.table(columns)
            .row("header", {"2", "1", "1"})
            .row("table", {"old2"})
            .row("tip", {"1", "a", "Pad_B", "0", "", "0", "", "", "7", "9"});
        load(combo, PackageWriter("CmbPkg2").add("combo", withHeader.build()).build());
        const ComboEntry& second = *combo.data().tables[1]->entries[0];
        EXPECT_EQ(second.nextIds, (std::vector<std::int32_t>{7}));
        EXPECT_EQ(second.variableValues, (std::vector<std::string>{"9"}));
    }
    // Static because the observer lambda has no captures and must still reach the list. Being
    // static, it also keeps its content between runs of the test, hence the clear().
    static std::vector<std::string> alerts;
    alerts.clear();
    // The previous observer is kept and put back once the loads are done, so later alerts no
    // longer land in this list.
    const auto previous = XelEngine::setEngineAlertObserverForTesting(
        [](const std::string& code, const std::string& message) { alerts.push_back(code + "|" + message); });
    ActCombo combo;
    combo.setUserName("hero");
    load(combo, PackageWriter("CmbPkg").add("combo", std::string("_csv,a")).build());
    load(combo, PackageWriter("Other").add("combo", std::string("_csv,a")).build());
    load(combo, PackageWriter("CmbPkg3").build());
    XelEngine::setEngineAlertObserverForTesting(previous);
    EXPECT_TRUE(combo.data().tables.empty());
    // Just the "CmbPkg" load raises an alert, with the user name put directly before the text. A
    // package of another name and a "CmbPkg3" without entries load nothing and stay silent.
    EXPECT_EQ(alerts, (std::vector<std::string>{"old_virsion_data|heroLoad ComboData"}));
}

TEST(ActCombo, SelectionBindingsAndCandidates) {
    ManagerScope scope;
    ActCombo combo;
    CsvTextWriter main;
    main.table(kMainColumns)
        .row("table", {"0", "a"})
        .row("tip", tip("1", "one", {"2"}))
        .row("tip", tip("2", "two"))
        .row("table", {"0", "b"})
        .row("tip", tip("1", "three"));
    load(combo, currentPackage(headerText(4, 0), CsvTextWriter().table({"name", "type", "memo"}), main));
    // Selecting a table again does not add it twice, and an unknown name is ignored, so one
    // selected table remains.
    combo.selectTable("b");
    combo.selectTable("b");
    combo.selectTable("missing");
    ASSERT_EQ(combo.data().selectedTables.size(), 1u);
    combo.selectAllTables(true);
    ASSERT_EQ(combo.data().selectedTables.size(), 2u);
    // Roots only: "two" follows "one".
    std::vector<std::string> names;
    for (const ComboEntry* entry : combo.data().candidates) {
        names.push_back(entry->name);
    }
    // Table "b" was selected first, yet its root comes last: after selecting everything, the
    // candidates follow the order of the tables.
    EXPECT_EQ(names, (std::vector<std::string>{"one", "three"}));
    combo.selectAllTables(false);
    EXPECT_TRUE(combo.data().candidates.empty());

    int first = 0;
    int second = 0;
    combo.addBinding("X", &first);
    // A second address for the same variable joins the existing binding instead of making a new
    // one, so three calls leave two bindings.
    combo.addBinding("X", &second);
    combo.addBinding("Y", &first);
    ASSERT_EQ(combo.data().bindings.size(), 2u);
    EXPECT_EQ(combo.data().bindings[0].values.size(), 2u);
    EXPECT_EQ(combo.data().bindings[0].values[1].kind, 1);
    combo.removeBinding("nothing");
    // Removes the binding with both of its addresses; the unknown name before it changes nothing.
    combo.removeBinding("X");
    ASSERT_EQ(combo.data().bindings.size(), 1u);
    EXPECT_EQ(combo.data().bindings[0].variable, "Y");
}

namespace {

using XelEngine::Component::Action::ComboTable;

// A pad whose masks stay as they were set. Nothing clears trigger between updates, so a test has
// to reset it to imitate a button that was pressed once and is then held.
class TestPad : public XelEngine::Component::InputPadBase {
public:
    std::uint32_t trigger = 0;
    std::uint32_t press = 0;
    std::uint32_t release = 0;
    std::uint32_t getTrigger() const override { return trigger; }
    std::uint32_t getPress() const override { return press; }
    std::uint32_t getRelease() const override { return release; }
};

constexpr std::uint32_t kCross = 1u << 7; // "Pad_R_Down"

// The table owns the entry through a unique_ptr, so the returned pointer stays valid when more
// entries are added. Name and access text are both "e" plus the id, which lets jumps refer to
// "e2"; ids may repeat in different tables.
ComboEntry* addEntry(ComboTable& table, std::int32_t id, const std::string& input, std::int32_t push,
                     const std::string& option = "", std::vector<std::int32_t> next = {}) {
    auto entry = std::make_unique<ComboEntry>();
    entry->uniqueId = id;
    entry->name = "e" + std::to_string(id);
    entry->accessText = entry->name;
    entry->inputText = input;
    entry->push = push;
    entry->pushOption = option;
    entry->nextIds = std::move(next);
    table.entries.push_back(std::move(entry));
    return table.entries.back().get();
}

// Tables are held by unique_ptr too, so the reference survives further addTable() calls.
ComboTable& addTable(ActCombo& combo, const std::string& name) {
    combo.data().tables.push_back(std::make_unique<ComboTable>());
    combo.data().tables.back()->name = name;
    return *combo.data().tables.back();
}

// Records what the combo reports. attach() hands over the address of this object as the user
// pointer, so it must not move or die while the combo may still call back.
struct Posts {
    std::vector<std::vector<std::string>> posted;
    std::vector<std::int32_t> queuedButtons;
    void attach(ActCombo& combo) {
        // Captureless lambdas reach the recorder through the user pointer. Names are copied out,
        // so the record does not depend on the entries later on.
        combo.data().entriesPosted = [](void* user, std::vector<ComboEntry*> posted) {
            std::vector<std::string> names;
            for (const ComboEntry* entry : posted) {
                names.push_back(entry->name);
            }
            static_cast<Posts*>(user)->posted.push_back(names);
        };
        combo.data().entriesPostedUser = this;
        combo.data().entryQueued = [](void* user, std::int32_t button, ComboEntry) {
            static_cast<Posts*>(user)->queuedButtons.push_back(button);
        };
        combo.data().entryQueuedUser = this;
    }
};

std::vector<std::string> names(const std::vector<ComboEntry*>& entries) {
    std::vector<std::string> result;
    for (const ComboEntry* entry : entries) {
        result.push_back(entry->name);
    }
    return result;
}

} // namespace

TEST(ActCombo, PressCountsHoldTimesAndAutoCombo) {
    ManagerScope scope;
    ActCombo combo;
    TestPad pad;
    ComboTable& table = addTable(combo, "t");
    // Push 3 asks for repeated presses, with the number taken from the option. Here the option is
    // blank, so the default of three applies.
    ComboEntry* repeat = addEntry(table, 1, "Pad_R_Down", 3);
    ComboEntry* hold = addEntry(table, 2, "Pad_R_Down", 5, "0.5");
    ComboEntry* holdDefault = addEntry(table, 3, "Pad_R_Up", 5);
    // Push 5 asks for a hold, given in seconds and counted at 60 frames per second: 0.5 gives 30,
    // and a blank option uses the default of 1.0, which gives 60. Other kinds of push have no hold
    // time and give 0.
    EXPECT_FLOAT_EQ(combo.getHoldFrames(*hold), 30.0f);
    EXPECT_FLOAT_EQ(combo.getHoldFrames(*holdDefault), 60.0f);
    EXPECT_FLOAT_EQ(combo.getHoldFrames(*repeat), 0.0f);
    combo.selectAllTables(true);
    combo.data().setPad(&pad);
    // Keeps the posting window shut, so satisfied entries are not posted while the counters are
    // being checked.
    combo.data().comboStart = false;
    for (int press = 1; press <= 3; ++press) {
        pad.trigger = kCross;
        pad.press = kCross;
        combo.update(1.0f);
        // The second update sees the button held but not newly pressed. That must not count as
        // another press, and the check after it shows that a count once reached stays.
        pad.trigger = 0;
        combo.update(1.0f);
        EXPECT_EQ(combo.isInputSatisfied(*repeat), press == 3) << press;
    }
    // Held through 6 updates so far; a release resets the timer.
    pad.press = 0;
    combo.update(1.0f);
    EXPECT_FLOAT_EQ(combo.data().holdTimers[0].time, 0.0f);
    pad.press = kCross;
    // The timer starts from zero, so it is full at update 30 exactly. Had the six earlier updates
    // still counted, the entry would be satisfied at update 24.
    for (int frame = 1; frame <= 30; ++frame) {
        combo.update(1.0f);
        EXPECT_EQ(combo.isInputSatisfied(*hold), frame >= 30) << frame;
    }

    ActCombo autoCombo;
    Posts posts;
    posts.attach(autoCombo);
    addEntry(addTable(autoCombo, "a"), 1, "AutoCombo", 0);
    autoCombo.selectAllTables(true);
    autoCombo.data().setPad(&pad);
    autoCombo.data().comboStart = false;
    // "AutoCombo" is met without a button, in both updates, but the entry is queued and reported
    // once: something already pending is not reported again.
    autoCombo.update(1.0f);
    autoCombo.update(1.0f);
    EXPECT_EQ(autoCombo.data().pending.size(), 1u);
    EXPECT_EQ(posts.queuedButtons, (std::vector<std::int32_t>{17}));
    autoCombo.data().comboStart = true;
    autoCombo.update(1.0f);
    EXPECT_EQ(posts.posted, (std::vector<std::vector<std::string>>{{"e1"}}));
}

TEST(ActCombo, PendingEntriesPostWithoutInputAndMoveToTheFrontWhenPressedAgain) {
    ManagerScope scope;
    ActCombo combo;
    TestPad pad;
    Posts posts;
    posts.attach(combo);
    ComboTable& table = addTable(combo, "t");
    addEntry(table, 1, "Pad_R_Down", 0);
    addEntry(table, 2, "Pad_R_Up", 0);
    // Push 3 with the option "1" needs a single press, so this entry is queued together with the
    // first one when the button goes down.
    addEntry(table, 3, "Pad_R_Down", 3, "1");
    combo.selectAllTables(true);
    combo.data().comboStart = false;

    // No pad: nothing counts or queues.
    combo.update(1.0f);
    EXPECT_TRUE(combo.data().pending.empty());
    combo.data().setPad(&pad);
    pad.trigger = kCross;
    combo.update(1.0f);
    EXPECT_EQ(names(combo.data().pending), (std::vector<std::string>{"e1", "e3"}));
    pad.trigger = 1u << 5; // "Pad_R_Up"
    combo.update(1.0f);
    // Pressing the first button again puts e1 and e3 ahead of e2 and leaves no duplicates, so the
    // latest input leads.
    pad.trigger = kCross;
    combo.update(1.0f);
    EXPECT_EQ(names(combo.data().pending), (std::vector<std::string>{"e1", "e3", "e2"}));

    // Input off: counters stand still, yet the pending entries post once the window opens.
    combo.data().inputEnabled = false;
    // The pad still shows a trigger at this point, so the counter would rise in the next update if
    // input were not off.
    const std::int32_t counted = combo.data().pressCounters[0].count;
    combo.data().comboStart = true;
    combo.update(1.0f);
    EXPECT_EQ(combo.data().pressCounters[0].count, counted);
    EXPECT_EQ(posts.posted.back(), (std::vector<std::string>{"e1", "e3", "e2"}));
    EXPECT_TRUE(combo.data().pending.empty());

    // A destroyed pad reads as none.
    {
        TestPad shortLived;
        combo.data().setPad(&shortLived);
    }
    EXPECT_EQ(combo.data().getPad(), nullptr);
}

TEST(ActCombo, JumpsCurrentEntriesAndCancel) {
    ManagerScope scope;
    ActCombo combo;
    Posts posts;
    posts.attach(combo);
    ComboTable& main = addTable(combo, "main");
    // Id 99 matches no entry in the table. It is skipped when the candidates are built, which
    // leaves e2.
    ComboEntry* first = addEntry(main, 1, "AutoCombo", 0, "", {2, 99});
    ComboEntry* second = addEntry(main, 2, "Pad_R_Down", 0);
    ComboEntry* lost = addEntry(main, 3, "AutoCombo", 0);
    lost->jumpTip = true;
    lost->jumpTableName = "nowhere";
    ComboTable& other = addTable(combo, "other");
    ComboEntry* target = addEntry(other, 1, "Pad_R_Up", 0);
    ComboEntry* loopA = addEntry(other, 2, "AutoCombo", 0);
    ComboEntry* loopB = addEntry(other, 3, "AutoCombo", 0);
    // These two point at each other, e2 to e3 and back, so following the jumps never reaches a
    // normal entry.
    loopA->jumpTip = loopB->jumpTip = true;
    loopA->jumpTableName = loopB->jumpTableName = "other";
    loopA->jumpAccessText = "e3";
    loopB->jumpAccessText = "e2";

    // A jump without target leaves nothing to post: no call.
    combo.data().pending = {lost};
    // The entry was put into pending by hand and no pad is set: posting does not need one.
    combo.update(1.0f);
    EXPECT_TRUE(posts.posted.empty());
    EXPECT_TRUE(combo.data().posted.empty());

    EXPECT_TRUE(combo.setCurrentEntry(first));
    EXPECT_EQ(combo.data().currentTable, &main);
    EXPECT_EQ(names(combo.data().candidates), (std::vector<std::string>{"e2"}));
    combo.queueCancel();
    EXPECT_TRUE(combo.data().pending.empty());
    // The candidates point at the entry itself, so the new text counts at once without selecting
    // again. queueCancel() looks for a candidate with the access text "Cancel" and queues it
    // without any button.
    second->accessText = "Cancel";
    combo.queueCancel();
    EXPECT_EQ(combo.data().pending, (std::vector<ComboEntry*>{second}));

    // A jump makes its target current but answers false; a loop of jumps changes nothing.
    lost->jumpTableName = "other";
    lost->jumpAccessText = "e1";
    // A false answer therefore does not mean that nothing changed: the current entry and table
    // have moved to the jump's target.
    EXPECT_FALSE(combo.setCurrentEntry(lost));
    EXPECT_EQ(combo.data().currentEntry, target);
    EXPECT_EQ(combo.data().currentTable, &other);
    EXPECT_FALSE(combo.setCurrentEntry(loopA));
    EXPECT_EQ(combo.data().currentEntry, target);
    // Never added to a table, so it is refused as a current entry.
    ComboEntry stranger;
    EXPECT_FALSE(combo.setCurrentEntry(&stranger));
    // With no table given, the search runs over the tables. It goes by access text, not by name:
    // the entry in "main" is still named "e2" but now has the text "Cancel", so the one in "other"
    // is found.
    EXPECT_EQ(combo.findEntry("e2", nullptr), loopA);
}

TEST(ActCombo, BindingsCompareTheOwnersValuesByKind) {
    ManagerScope scope;
    const std::string x = unique("X");
    const std::string f = unique("F");
    XelEngine::Component::Action::registerComboVariable({x, 0, ""});
    XelEngine::Component::Action::registerComboVariable({f, 3, ""});
    ActCombo combo;
    ComboEntry entry;
    // Earlier tests may have registered variables as well, so the size and the positions are asked
    // from the registry instead of being assumed.
    entry.variableValues.resize(XelEngine::Component::Action::comboVariableCount());
    entry.variableValues[XelEngine::Component::Action::findComboVariable(x)] = "2";
    std::int32_t live = 0;
    // Without a kind given, the binding gets kind 1, which passes when the live value is at least
    // the entry's: against "2", 1 fails while 2 and 3 pass.
    combo.addBinding(x, &live);
    for (const auto& [value, passes] : std::vector<std::pair<int, bool>>{{1, false}, {2, true}, {3, true}}) {
        live = value;
        EXPECT_EQ(combo.testBindings(entry), passes) << value;
    }
    const std::vector<std::string> leaveOut = {x};
    // Zero would fail against "2", so passing here shows that the listed variable is really left
    // out.
    live = 0;
    EXPECT_TRUE(combo.testBindings(entry, &leaveOut));
    // A blank value is compared as 0 and not ignored: live 0 passes, and -1 below fails.
    entry.variableValues[XelEngine::Component::Action::findComboVariable(x)] = "";
    EXPECT_TRUE(combo.testBindings(entry));
    live = -1;
    EXPECT_FALSE(combo.testBindings(entry));
    combo.removeBinding(x);

    struct Case {
        std::int32_t kind;
        float live;
        bool passes;
    };
    entry.variableValues[XelEngine::Component::Action::findComboVariable(f)] = "1.5";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The entry's side is fixed at 1.5 and the live value stands on the left. The rows fit
    // greater, at least, less, at most, equal and not equal for kinds 0 to 5. NaN differs from any
    // number, so it passes kind 5, and the unknown kind 6 fails even on equal values.
    for (const Case& c : std::vector<Case>{{0, 1.5f, false},
                                           {0, 2.0f, true},
                                           {1, 1.5f, true},
                                           {2, 1.0f, true},
                                           {2, 1.5f, false},
                                           {3, 1.5f, true},
                                           {3, 2.0f, false},
                                           {4, 1.5f, true},
                                           {4, 1.0f, false},
                                           {5, 1.5f, false},
                                           {5, nan, true},
                                           {6, 1.5f, false}}) {
        float value = c.live;
        // The binding stores the address of value, which lives for one pass, so the whole list is
        // replaced each time before it is tested.
        combo.data().bindings = {{f, {{&value, c.kind}}}};
        EXPECT_EQ(combo.testBindings(entry), c.passes) << c.kind << " " << c.live;
    }
}
