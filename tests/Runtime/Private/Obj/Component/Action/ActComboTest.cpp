#include "Runtime/Private/Obj/Component/Action/ActCombo.h"

#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAlert.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "tests/support/DataPackWriter.h"
#include "tests/support/PackageWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using XelEngine::Component::Action::ActCombo;
using XelEngine::Component::Action::ActManager;

TEST(ActCombo, DataPacksCreateRegisterAndRetireTheirActionComponents) {
    XelEngine::ComponentManager manager;
    XelEngine::setComponentManager(&manager);
    XelEngine::Component::Action::installDataPackHooks();

    TestSupport::DataPackWriter writer;
    TestSupport::ActBinaryRecord run;
    run.name = "run";
    writer.add(
        "eko_act", "qactpkg",
        TestSupport::PackageWriter("actmng_orig").add("t", TestSupport::buildActBinaryTable({run})).build());
    writer.add("eko_adj", "qadjpkg", TestSupport::PackageWriter("actadj_pkg").build());
    writer.add("eko_combo", "qcmbpkg",
               TestSupport::PackageWriter("CmbPkg3")
                   .add("c", std::string("_csv,version\r\nh,1\r\n_csv,name\r\n_csv,name\r\ntable,run"))
                   .build());
    const auto image = writer.build();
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
    EXPECT_FALSE(actions->isActive());
    manager.deleteQueued();
    DataPack::setEngineHooks({});
    XelEngine::setComponentManager(nullptr);
}

namespace {

using TestSupport::CsvTextWriter;
using TestSupport::PackageWriter;
using XelEngine::Component::Action::ComboEntry;

std::vector<std::uint8_t> currentPackage(const std::string& header, const CsvTextWriter& variables,
                                         const CsvTextWriter& main) {
    std::string text = header + "\r\n" + variables.build() + "\r\n" + main.build();
    return PackageWriter("CmbPkg3").add("combo", text).build();
}

std::string headerText(int maxNext, int maxVariables, const std::string& repeat = "3",
                       const std::string& hold = "1.0") {
    return CsvTextWriter()
        .table({"version", "max_next_id", "max_variables", "default_repeat_cnt", "default_hold_time"})
        .row("h", {"1", std::to_string(maxNext), std::to_string(maxVariables), repeat, hold})
        .build();
}

const std::vector<std::string> kMainColumns = {
    "_uniqueID",        "name",        "input_text",  "push",
    "push_option",      "access_text", "jump_tip",    "jump_table_name",
    "jump_access_text", "v_next0",     "v_next1",     "v_next2",
    "v_next3",          "v_variable0", "v_variable1", "v_variable2"};

std::vector<std::string> tip(const std::string& id, const std::string& name,
                             std::vector<std::string> next = {}, std::vector<std::string> vars = {}) {
    std::vector<std::string> row = {id, name, "Pad_A", "0", "", name, "0", "", ""};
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
    ManagerScope() { XelEngine::setComponentManager(&manager); }
    ~ManagerScope() { XelEngine::setComponentManager(nullptr); }
};

// Unique variable names per test: the registry is shared by the whole program.
std::string unique(const std::string& base) {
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
    EXPECT_EQ(slash.nextIds, (std::vector<std::int32_t>{2}));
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
    EXPECT_EQ(tables[0]->entries[0].get(), kept);
    EXPECT_EQ(ActCombo::getEntryVariable(*tables[2]->entries[0], y), "b");
    EXPECT_EQ(XelEngine::Component::Action::getComboVariableType(y), 3);
    // The temporary tables are gone.
    EXPECT_LT(XelEngine::CsvAccesser::getInstance()->findTableIndex("__tmp_main_csvname__"), 0);
}

TEST(ActCombo, HugeOrNegativeCountsAreBoundedByTheColumnsPresent) {
    ManagerScope scope;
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
            EXPECT_EQ(entry.nextIds, (std::vector<std::int32_t>{4, 5}));
            EXPECT_EQ(entry.variableValues, (std::vector<std::string>{"p", "", ""}));
        }
    }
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
        withHeader.table(columns)
            .row("header", {"2", "1", "1"})
            .row("table", {"old2"})
            .row("tip", {"1", "a", "Pad_B", "0", "", "0", "", "", "7", "9"});
        load(combo, PackageWriter("CmbPkg2").add("combo", withHeader.build()).build());
        const ComboEntry& second = *combo.data().tables[1]->entries[0];
        EXPECT_EQ(second.nextIds, (std::vector<std::int32_t>{7}));
        EXPECT_EQ(second.variableValues, (std::vector<std::string>{"9"}));
    }
    static std::vector<std::string> alerts;
    alerts.clear();
    const auto previous = XelEngine::setEngineAlertObserverForTesting(
        [](const std::string& code, const std::string& message) { alerts.push_back(code + "|" + message); });
    ActCombo combo;
    combo.setUserName("hero");
    load(combo, PackageWriter("CmbPkg").add("combo", std::string("_csv,a")).build());
    load(combo, PackageWriter("Other").add("combo", std::string("_csv,a")).build());
    load(combo, PackageWriter("CmbPkg3").build());
    XelEngine::setEngineAlertObserverForTesting(previous);
    EXPECT_TRUE(combo.data().tables.empty());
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
    EXPECT_EQ(names, (std::vector<std::string>{"one", "three"}));
    combo.selectAllTables(false);
    EXPECT_TRUE(combo.data().candidates.empty());

    int first = 0;
    int second = 0;
    combo.addBinding("X", &first);
    combo.addBinding("X", &second);
    combo.addBinding("Y", &first);
    ASSERT_EQ(combo.data().bindings.size(), 2u);
    EXPECT_EQ(combo.data().bindings[0].values.size(), 2u);
    EXPECT_EQ(combo.data().bindings[0].values[1].kind, 1);
    combo.removeBinding("nothing");
    combo.removeBinding("X");
    ASSERT_EQ(combo.data().bindings.size(), 1u);
    EXPECT_EQ(combo.data().bindings[0].variable, "Y");
}
