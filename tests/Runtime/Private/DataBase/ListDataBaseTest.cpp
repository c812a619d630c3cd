#include "Runtime/Private/DataBase/ListDataBase.h"

#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/DataBase/ActionNames.h"
#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "SampleGame/Writers/PackageWriter.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::CsvTextWriter;
using XelEngine::ListDataBase;
using XelEngine::Component::Action::ActAdjustListDataBase;

const std::vector<std::string> kColumns{"type",    "memo",   "i_name0", "i_var0", "i_memo0",
                                        "i_name1", "i_var1", "i_name2", "i_name3"};

void load(ListDataBase& db, const std::string& text, int mode) {
    db.loadFromText(text.data(), text.size(), mode, true);
}

std::vector<std::string> itemNames(const ListDataBase& db, const char* list) {
    std::vector<std::string> names;
    for (const auto& item : db.findList(list)->items) {
        names.push_back(item.name);
    }
    return names;
}

TEST(ListDataBase, ReadsItemsUpToTheFirstEmptyName) {
    ListDataBase db;
    load(db,
         CsvTextWriter()
             .table(kColumns)
             .row("Weapon", {"4", "arms", "Sword", "1", "m", "Axe", "2", "", "Late"})
             .build(true),
         0);
    ASSERT_EQ(db.getListNames(), (std::vector<std::string>{"Weapon", ""})); // trailing line break: empty list
    const auto* weapon = db.findList("Weapon");
    EXPECT_EQ(weapon->kind, 4);
    EXPECT_EQ(weapon->memo, "arms");
    EXPECT_EQ(itemNames(db, "Weapon"), (std::vector<std::string>{"Sword", "Axe"}));
    EXPECT_EQ(db.findItem("Weapon", "Sword")->memo, "m");
    EXPECT_EQ(db.findItem("Weapon", "Late"), nullptr);
    EXPECT_EQ(db.findItem("None", "Sword"), nullptr);
    EXPECT_EQ(db.getItemValue(0, "Axe"), "2");
    EXPECT_EQ(db.getItemValue(-1, "Axe"), "");
    EXPECT_EQ(db.getItemValue(2, "Axe"), "");
    EXPECT_TRUE(db.findList("")->items.empty());
    // The temporary table is gone again.
    EXPECT_EQ(XelEngine::CsvAccesser::getInstance()->findTableIndex("__TMP_CSV_NAME__"), -1);
}

TEST(ListDataBase, ModesOnAnExistingList) {
    const std::string first =
        CsvTextWriter().table(kColumns).row("L", {"1", "old", "A", "a", "", "B", "b"}).build();
    const std::string second =
        CsvTextWriter().table(kColumns).row("L", {"2", "new", "B", "b2", "", "X", "x"}).build();
    struct Case {
        int mode;
        std::vector<std::string> items;
        int kind;
        const char* bValue;
    };
    for (const Case& c : {Case{2, {"A", "X", "B"}, 2, "b2"}, Case{0, {"B", "X"}, 2, "b2"},
                          Case{1, {"A", "B"}, 1, "b"}, Case{7, {"A", "B"}, 1, "b"}}) {
        ListDataBase db;
        load(db, first, 0);
        load(db, second, c.mode);
        EXPECT_EQ(itemNames(db, "L"), c.items) << c.mode;
        EXPECT_EQ(db.findList("L")->kind, c.kind) << c.mode;
        EXPECT_EQ(db.findItem("L", "B")->value, c.bValue) << c.mode;
        EXPECT_EQ(db.getListNames().size(), 1u) << c.mode;
    }
}

TEST(ListDataBase, ExportReadsBack) {
    ListDataBase db;
    load(db,
         CsvTextWriter()
             .table(kColumns)
             .row("L", {"3", "memo", "A", "1", "ma", "B", "2"})
             .row("M", {"0"})
             .build(),
         0);
    db.exportTable("out");
    auto* csv = XelEngine::CsvAccesser::getInstance();
    EXPECT_EQ(csv->getColumnNames("out"),
              (std::vector<std::string>{"memo", "type", "i_name0", "i_name1", "i_var0", "i_var1", "i_memo0",
                                        "i_memo1"}));
    ListDataBase copy;
    copy.loadTable("out", 0, false);
    EXPECT_EQ(copy.getListNames(), (std::vector<std::string>{"L", "M"}));
    EXPECT_EQ(copy.findItem("L", "B")->value, "2");
    EXPECT_EQ(copy.findItem("L", "A")->memo, "ma");
    EXPECT_EQ(copy.findList("L")->kind, 3);
    db.clear();
    EXPECT_TRUE(db.getListNames().empty());
}

TEST(ListDataBase, BuiltinBlendVariables) {
    const auto x = XelEngine::findBuiltinVariableInfo("BLEND_X");
    EXPECT_EQ(x.type, 3);
    EXPECT_EQ(x.arrayCount, 1);
    EXPECT_EQ(x.typeText, "FLOAT");
    EXPECT_EQ(XelEngine::findBuiltinVariableInfo("BLEND_Z").type, -1);
    int player = 0;
    EXPECT_EQ(XelEngine::getBuiltinVariableText("BLEND_Y", &player), "");
    XelEngine::setBlendRatioReader([](const void* p, float& bx, float& by) {
        bx = 0.25f;
        by = 0.75f;
        return p != nullptr;
    });
    EXPECT_EQ(XelEngine::getBuiltinVariableText("BLEND_X", &player), "0.250000");
    EXPECT_EQ(XelEngine::getBuiltinVariableText("BLEND_Y", &player), "0.750000");
    EXPECT_EQ(XelEngine::getBuiltinVariableText("BLEND_Y", nullptr), "");
    EXPECT_EQ(XelEngine::getBuiltinVariableText("other", &player), "");
}

TEST(ActionNames, PadButtonIndexes) {
    using XelEngine::Component::Action::findPadButtonIndex;
    struct Case {
        const char* name;
        int index;
    };
    for (const Case& c : {Case{"Pad_R1", 8}, Case{"GroundTouch", 18}, Case{"Pad_L_Up", 0}, Case{"pad_r1", -1},
                          Case{"", -1}}) {
        EXPECT_EQ(findPadButtonIndex(c.name), c.index) << c.name;
    }
    EXPECT_EQ(XelEngine::Component::Action::InputIndexOfName("AutoCombo"), 17);
}

TEST(ActionNames, VariableTypeNames) {
    using XelEngine::Component::Action::getVariableTypeName;
    EXPECT_EQ(getVariableTypeName(0), "INT");
    EXPECT_EQ(getVariableTypeName(4), "VECTOR3");
    EXPECT_EQ(getVariableTypeName(9), "\x97\x5c\x96\xf1");
    EXPECT_EQ(getVariableTypeName(14), "\x97\x5c\x96\xf1");
    EXPECT_EQ(getVariableTypeName(15), ""); // the list data base is created empty
    const std::string lists =
        CsvTextWriter().table({"type"}).row("Weapon", {"0"}).row("Joint", {"0"}).build();
    load(*ActAdjustListDataBase::getInstance(), lists, 0);
    EXPECT_STREQ(ActAdjustListDataBase::getInstance()->getName(), "ActAdjustListDataBase");
    EXPECT_EQ(getVariableTypeName(15), "Weapon");
    EXPECT_EQ(getVariableTypeName(16), "Joint");
    EXPECT_EQ(getVariableTypeName(17), "");
}

} // namespace
