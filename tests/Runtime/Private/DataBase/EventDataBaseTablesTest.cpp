/*
 * Checks how event definitions and timelines move between CSV tables and the event database.
 * Definition text becomes event types with typed variables, merged with types already present
 * according to a load mode; the types can be exported to a table and read back, and timeline rows
 * are turned into event records that refer to them. The fixture owns the database, the lists and
 * the arena, and types must be loaded before the timeline rows that use them.
 */
#include "Runtime/Private/DataBase/EventDataBase.h"

#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "tests/Runtime/Private/DataBase/EventDataBaseFixture.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::CsvTextWriter;
using XelEngine::CsvAccesser;
using XelEngine::sEvent;

class EventDataBaseTables : public EngineTest::EventDataBaseFixture {
protected:
    // The type must already be loaded, since its index is used without a check.
    std::vector<std::string> variableNames(const char* type) const {
        std::vector<std::string> names;
        for (const auto& v :
             events.events()[static_cast<std::size_t>(events.findEventIndex(type))].variables) {
            names.push_back(v.name);
        }
        return names;
    }
    std::vector<std::string> typeNames() const {
        std::vector<std::string> names;
        for (const auto& t : events.events()) {
            names.push_back(t.name);
        }
        return names;
    }
};

TEST_F(EventDataBaseTables, VariableIndexesComeFromTheColumnNumbers) {
    const std::string text = CsvTextWriter()
                                 .table({"timing", "v_name0", "v_typetext0", "v_name1", "v_name5",
                                         "v_typetext5", "v_name99999999999"})
                                 .row("T", {"0", "first", "INT", "", "sixth", "FLOAT", ""})
                                 .row("U", {"0", "", "", "", "", "", "huge"})
                                 .build();
    loadEvents(text);
    // Empty names leave no hole: index 1 has an empty name and 2 to 4 have no columns, so "sixth"
    // from column number 5 ends up second. Its type is still taken from the column with its own
    // number, v_typetext5.
    EXPECT_EQ(variableNames("T"), (std::vector<std::string>{"first", "sixth"}));
    EXPECT_EQ(events.events()[0].variables[1].type, 3);
    // A column number past the int range clamps (index 2147483647, whose column does not exist) instead of
    // overflowing, and the indexes are not counted up to it.
    EXPECT_TRUE(variableNames("U").empty());
    // The temporary tables are gone again.
    EXPECT_EQ(CsvAccesser::getInstance()->tableCount(), 0u);
}

TEST_F(EventDataBaseTables, TypeTextResolutionOrder) {
    loadLists(CsvTextWriter().table({"type"}).row("Weapon", {"0"}).build());
    const std::string text =
        CsvTextWriter()
            .table(definitionColumns(5))
            .row("Base", {"0", "3", "", "x", "INT", "", "", ""})
            .row("T",
                 {"0", "0", "", "a", "VECTOR3",          "", "", "", "b", "Weapon", "",  "", "", "c", "Base",
                  "",  "",  "", "d", "\x97\x5c\x96\xf1", "", "", "", "e", "what",   "6", "", ""})
            .build();
    // The lists have to be passed here because the helper defaults to none, and "Weapon" is meant
    // to be found among them.
    loadEvents(text, 2, &lists);
    std::vector<std::int32_t> codes;
    for (const auto& v : events.events()[1].variables) {
        codes.push_back(v.type);
    }
    // In order: a built-in name gives 4, the name of a list gives 15, and "Base", an event type
    // defined one row earlier at index 0, gives the code for that index. "what" matches nothing,
    // so the number 6 in its v_type cell is used.
    EXPECT_EQ(codes, (std::vector<std::int32_t>{4, 15, XelEngine::eventTypeCodeOf(0), 9, 6}));
}

TEST_F(EventDataBaseTables, LoadModes) {
    const std::string first = CsvTextWriter()
                                  .table(definitionColumns(1))
                                  .row("A", {"0", "0", "", "x", "INT", "", "1", ""})
                                  .row("B", {"0", "0", "", "y", "INT", "", "", ""})
                                  .build();
    const std::string second =
        CsvTextWriter()
            .table(definitionColumns(2))
            .row("A", {"5", "0", "", "x", "FLOAT", "", "2", "", "z", "BOOL", "", "", ""})
            .build();
    // What is expected after both texts are loaded in one mode: the order of the types, then the
    // variables, the type and initial text of x, and the kind of "A".
    struct Case {
        int mode;
        std::vector<std::string> order;
        std::vector<std::string> aVariables;
        int xType;
        const char* xInit;
        int kind;
    };
    // The second text redefines "A". Mode 2 merges: "A" keeps its place and x its INT type 0, but
    // the initial text, the kind and the new z are taken over. Mode 0 replaces: "A" moves behind
    // "B" and x becomes FLOAT, 3. Mode 1 keeps the first definition untouched.
    for (const Case& c :
         {Case{2, {"A", "B"}, {"x", "z"}, 0, "2", 5}, Case{0, {"B", "A"}, {"x", "z"}, 3, "2", 5},
          Case{1, {"A", "B"}, {"x"}, 0, "1", 0}}) {
        // One database serves the three cases, so it must be emptied before each.
        events.clear();
        loadEvents(first, c.mode);
        loadEvents(second, c.mode);
        EXPECT_EQ(typeNames(), c.order) << c.mode;
        EXPECT_EQ(variableNames("A"), c.aVariables) << c.mode;
        const auto& a = events.events()[static_cast<std::size_t>(events.findEventIndex("A"))];
        EXPECT_EQ(a.variables[0].type, c.xType) << c.mode;
        EXPECT_EQ(a.variables[0].initText, c.xInit) << c.mode;
        EXPECT_EQ(a.kind, c.kind) << c.mode;
    }
    // Merging twice adds nothing; "through" takes the code from the v_type cell.
    events.clear();
    loadEvents(first);
    loadEvents(first);
    EXPECT_EQ(variableNames("A"), (std::vector<std::string>{"x"}));
    loadEvents(CsvTextWriter()
                   .table(definitionColumns(1))
                   .row("A", {"0", "0", "", "x", "through", "3", "", ""})
                   .build());
    // The merge that kept INT against FLOAT above does let "through" change the type: x goes from
    // 0 to the 3 in its v_type cell.
    EXPECT_EQ(events.events()[0].variables[0].type, 3);
    EXPECT_EQ(events.events()[0].variables[0].typeText, "through");
    EXPECT_EQ(events.events()[0].offsets, (std::vector<std::int32_t>{0}));
}

TEST_F(EventDataBaseTables, ExportReadsBack) {
    loadLists(CsvTextWriter().table({"type"}).row("Weapon", {"0"}).build());
    loadEvents(CsvTextWriter()
                   .table(definitionColumns(2))
                   .row("A", {"2", "1", "memo", "x", "INT", "", "1", "2", "w", "Weapon", "", "", ""})
                   .row("B", {"0", "0", "", "y", "A", "", "", ""})
                   .build(),
               2, &lists);
    events.exportTable("out");
    auto* csv = CsvAccesser::getInstance();
    // The variable columns start after type, timing and memo.
    EXPECT_EQ(csv->getColumnNames("out")[3], "v_name0");
    // The variable y has event type "A" as its type. The export writes the resolved code into
    // v_type0, and "A" sits at index 0.
    EXPECT_EQ(csv->getCell("out", "B", "v_type0"), std::to_string(XelEngine::eventTypeCodeOf(0)));
    // A fresh database makes sure that what is checked next came through the exported table. The
    // lists are passed again so that "Weapon" can resolve to 15.
    XelEngine::EventDataBase copy;
    copy.loadTable("out", &lists, 0, true);
    ASSERT_EQ(copy.events().size(), 2u);
    EXPECT_EQ(copy.events()[0].kind, 2);
    EXPECT_EQ(copy.events()[0].memo, "memo");
    EXPECT_EQ(copy.events()[0].variables[0].arrayCount, 2);
    EXPECT_EQ(copy.events()[0].variables[1].type, 15);
    EXPECT_EQ(copy.events()[1].variables[0].type, XelEngine::eventTypeCodeOf(0));
}

TEST_F(EventDataBaseTables, TimelineRows) {
    loadEvents(CsvTextWriter()
                   .table(definitionColumns(2))
                   .row("Hit", {"0", "0", "", "hit", "INT", "", "0", "4", "name", "STRING", "", "", ""})
                   .build());
    const std::string timeline =
        CsvTextWriter()
            .table({"evt_name", "syntax", "syntax_timing", "frame_st", "frame_ed", "v_name0", "v_value0",
                    "v_name1", "v_value1", "v_name2", "v_value2", "v_name3", "v_value3"})
            .row("r0", {"Hit", "x==1", "2", "3.5", "", "hit", "1", "hit", "2", "name", "a,b", "", "9"})
            .row("r1", {"Gone", "", "", "1", "2", "hit", "1"})
            .build(true);
    CsvAccesser::getInstance()->registTable(timeline.data(), timeline.size(), "tl");
    std::vector<sEvent> list(5);
    // Existing records carry ids 0 to 4, so the appended ones should go on from 5.
    for (int i = 0; i < 5; ++i) {
        list[static_cast<std::size_t>(i)].id = i;
    }
    XelEngine::createEventsFromTable("tl", list, events, nullptr);
    // Three records join the five: "Hit", the unknown "Gone" and the empty row left by the
    // trailing break. A row is not dropped for lacking a known type, unlike in the action tables.
    ASSERT_EQ(list.size(), 8u);
    // The reference is taken after the append, since growing the vector may move its elements.
    const sEvent& hit = list[5];
    EXPECT_EQ(hit.id, 5);
    EXPECT_EQ(hit.syntax, "x==1");
    EXPECT_EQ(hit.syntaxTiming, 2);
    EXPECT_FLOAT_EQ(hit.startFrame, 3.5f);
    // An empty frame_ed cell reads as 0.
    EXPECT_FLOAT_EQ(hit.endFrame, 0.0f);
    // Naming "hit" twice fills successive elements of its array, 1 then 2, and the used count is 2
    // although the array has room for 4. The last pair has no name, so its 9 goes nowhere.
    EXPECT_EQ(hit.getInt("hit", 0), 1);
    EXPECT_EQ(hit.getInt("hit", 1), 2);
    EXPECT_EQ(hit.usedCounts[0], 2);
    EXPECT_EQ(hit.getString("name"), "a,b");
    // The unknown type keeps its record, marked by a type index of -1, and still takes the next
    // id.
    EXPECT_EQ(list[6].typeIndex, -1);
    EXPECT_EQ(list[6].id, 6);
    EXPECT_EQ(list[7].name, ""); // the trailing line break's empty row
    // The record's data block is given back to the fixture's memory by hand once its last value
    // has been read.
    memory.free(hit.data);
}

} // namespace
