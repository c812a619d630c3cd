#include "Runtime/Private/DataBase/EventDataBase.h"

#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Xellib/Source/System/Memory.h"
#include "tests/Runtime/Private/DataBase/EventDataBaseFixture.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::CsvTextWriter;
using XelEngine::sEvent;
using XelEngine::SyntaxVector;

class EventDataBaseTest : public EngineTest::EventDataBaseFixture {
protected:
    // Types: Basic {a INT, b BOOL[3], c STRING, f FLOAT, v VECTOR3, w Weapon list}.
    void loadBasic() {
        loadLists(
            CsvTextWriter().table({"type", "i_name0", "i_var0"}).row("Weapon", {"0", "Slash", "3"}).build());
        loadEvents(CsvTextWriter()
                       .table(definitionColumns(6))
                       .row("Basic", {"0", "0",     "",  "a", "INT",     "", "7",     "", "b", "BOOL",
                                      "",  "",      "3", "c", "STRING",  "", "",      "", "f", "FLOAT",
                                      "",  "1.5",   "",  "v", "VECTOR3", "", "1;2;3", "", "w", "Weapon",
                                      "",  "Slash", ""})
                       .build(),
                   2, &lists);
    }
};

TEST_F(EventDataBaseTest, LayoutOfVariables) {
    loadBasic();
    ASSERT_EQ(events.findEventIndex("Basic"), 0);
    const auto& basic = events.events()[0];
    EXPECT_EQ(basic.offsets, (std::vector<std::int32_t>{0, 4, 7, 71, 75, 87}));
    EXPECT_EQ(events.getDataSize(0), 151);
    EXPECT_EQ(basic.variables[5].type, 15);
    EXPECT_EQ(basic.variables[5].typeText, "Weapon");
    EXPECT_EQ(events.getEventName(0), "Basic");
    EXPECT_EQ(events.getEventName(3), "");
    const auto place = events._findVariable(0, "b", 2);
    EXPECT_EQ(place.offset, 6u);
    EXPECT_EQ(place.size, 1u);
    EXPECT_EQ(events._findVariable(0, "b", 3).type, -1); // index equal to the array count
    EXPECT_EQ(events._findVariable(0, "b", -1).type, -1);
    EXPECT_EQ(events._findVariable(0, "a$x", 0).type, -1); // "$" through a plain variable
}

TEST_F(EventDataBaseTest, WritesAndReadsThroughTheDeclaredType) {
    loadBasic();
    sEvent e(&events, "Basic", &lists);
    ASSERT_NE(e.data, nullptr);
    EXPECT_EQ(e.getInt("a"), 7); // defaults written at creation
    EXPECT_EQ(e.getString("f"), "1.500000");
    EXPECT_EQ(e.getVector("v"), (SyntaxVector{1, 2, 3, 1}));
    EXPECT_EQ(e.getString("v"), "1.000000,2.000000,3.000000");
    EXPECT_FLOAT_EQ(e.getFloat("v"), 1.0f);

    ASSERT_TRUE(events._changeEventVariable(e, "a", 0, "12abc"));
    EXPECT_EQ(e.getInt("a"), 12);
    EXPECT_EQ(e.getString("a"), "12");
    EXPECT_TRUE(e.getBool("a"));
    EXPECT_FLOAT_EQ(e.getFloat("a"), 12.0f);
    EXPECT_EQ(e.getVector("a"), (SyntaxVector{12, 12, 12, 1}));

    events._changeEventVariable(e, "f", 0, "0.5");
    EXPECT_FALSE(e.getBool("f"));
    EXPECT_EQ(e.getInt("f"), 0);
    events._changeEventVariable(e, "f", 0, "1e30");
    EXPECT_EQ(e.getInt("f"), 2147483647); // out of range truncates to the limit, not undefined

    events._changeEventVariable(e, "b", 1, "True");
    EXPECT_TRUE(e.getBool("b", 1));
    EXPECT_EQ(e.getString("b", 1), "1");
    EXPECT_FALSE(e.getBool("b", 0));

    const std::string seventy(70, 'x');
    events._changeEventVariable(e, "c", 0, seventy);
    EXPECT_EQ(e.getString("c"), std::string(64, 'x'));
    events._changeEventVariable(e, "c", 0, "ab");
    EXPECT_EQ(e.getString("c"), "ab"); // the rest of the slot is zero-filled again

    EXPECT_EQ(e.getInt("none"), 0);
    EXPECT_EQ(e.getVector("none"), (SyntaxVector{0, 0, 0, 1}));
    EXPECT_EQ(e.getString("none"), "");
    EXPECT_FALSE(events._changeEventVariable(e, "none", 0, "1"));
    EXPECT_FALSE(events._changeEventVariable(e, "b", 3, "1"));
    EXPECT_EQ(e.getVariableInfo("b").arrayCount, 3);
    EXPECT_EQ(e.getVariableInfo("zz").type, -1);
    memory.free(e.data);
}

TEST_F(EventDataBaseTest, ListVariablesStoreItemNames) {
    loadBasic();
    sEvent e(&events, "Basic", &lists);
    struct Case {
        const char* written;
        int asInt;
        const char* asString;
        const char* itemName;
    };
    for (const Case& c :
         {Case{"3", 3, "3", "Slash"}, Case{"Slash", 3, "3", "Slash"}, Case{"9", 0, "9", "9"}}) {
        ASSERT_TRUE(events._changeEventVariable(e, "w", 0, c.written));
        EXPECT_EQ(e.getInt("w"), c.asInt) << c.written;
        EXPECT_EQ(e.getString("w"), c.asString) << c.written;
        EXPECT_EQ(e.getListItemName("w"), c.itemName) << c.written;
    }
    EXPECT_EQ(e.getListItemName("a"), "");
    memory.free(e.data);
}

TEST_F(EventDataBaseTest, EmbeddedEventsAndSubEventViews) {
    // Cast comes after Holder but has timing 3, so it is registered first and Holder embeds it.
    loadEvents(CsvTextWriter()
                   .table(definitionColumns(2))
                   .row("Holder", {"0", "0", "", "cast", "Cast", "0", "", "3", "n", "INT", "", "4", ""})
                   .row("Cast", {"0", "3", "", "target", "STRING", "", "", "", "rate", "FLOAT", "", "1", ""})
                   .build());
    ASSERT_EQ(events.findEventIndex("Cast"), 0);
    const auto& holder = events.events()[1];
    EXPECT_EQ(holder.variables[0].type, XelEngine::eventTypeCodeOf(0));
    EXPECT_EQ(holder.variables[0].typeText, "Cast");
    EXPECT_EQ(events.getDataSize(1), 3 * 68 + 4);
    sEvent e(&events, "Holder", nullptr);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(e.getFloat("cast$rate", k), 1.0f) << k;
    }
    EXPECT_EQ(e.getInt("n"), 4);
    EXPECT_FALSE(events._changeEventVariable(e, "cast", 0, "1")); // not writable as a whole
    const sEvent view = e.getSubEvent("cast", 2);
    EXPECT_EQ(view.name, "Cast");
    EXPECT_EQ(view.startFrame, -1.0f);
    EXPECT_EQ(view.data, e.data + 2 * 68);
    ASSERT_TRUE(events._changeEventVariable(e, "cast$rate", 2, "2.5"));
    EXPECT_FLOAT_EQ(view.getFloat("rate"), 2.5f);
    EXPECT_FLOAT_EQ(e.getFloat("cast$rate", 1), 1.0f);
    EXPECT_EQ(e.getSubEvents("cast").size(), 3u);
    const auto none = e.getSubEvents("zz");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].data, nullptr);
    EXPECT_EQ(none[0].typeIndex, 0);
    EXPECT_EQ(e.getSubEvent("n").data, nullptr);
    memory.free(e.data);
}

TEST_F(EventDataBaseTest, ResizeAndUnregisteredTypes) {
    loadBasic();
    sEvent e(&events, "Basic", &lists);
    EXPECT_TRUE(events._resizeVariableArray(e, "b", 9));
    EXPECT_EQ(e.usedCounts[1], 3);
    EXPECT_TRUE(events._resizeVariableArray(e, "b", 0));
    EXPECT_EQ(e.usedCounts[1], 1);
    EXPECT_FALSE(events._resizeVariableArray(e, "zz", 2));
    memory.free(e.data);

    sEvent unknown(&events, "Nope", &lists);
    EXPECT_EQ(unknown.typeIndex, -1);
    EXPECT_EQ(unknown.data, nullptr);
    EXPECT_TRUE(unknown.usedCounts.empty());
    EXPECT_EQ(unknown.getInt("a"), 0);
    EXPECT_FALSE(events._resizeVariableArray(unknown, "a", 1));
    sEvent empty;
    EXPECT_EQ(empty.getVariableInfo("a").type, -1);
}

TEST_F(EventDataBaseTest, AWriteWithoutItsScratchBlockFails) {
    loadBasic();
    sEvent e(&events, "Basic", &lists);
    std::vector<void*> taken;
    for (std::uint32_t i = 0; i < Xellib::Memory::kCapacity; ++i) {
        void* block = Xellib::MemAlign(16, 1, "f", "g", 1);
        if (block == nullptr) {
            break;
        }
        taken.push_back(block);
    }
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(events._changeEventVariable(e, "a", 0, "5"));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(e.getInt("a"), 7);
    for (void* block : taken) {
        Xellib::MemFree(block);
    }
    EXPECT_TRUE(events._changeEventVariable(e, "a", 0, "5"));
    memory.free(e.data);
}

TEST_F(EventDataBaseTest, SelfContainingAndDanglingEmbeddedTypesAreRefused) {
    XelEngine::sEventInfo loop;
    loop.name = "Loop";
    XelEngine::sVariableInfo self;
    self.name = "me";
    self.type = XelEngine::eventTypeCodeOf(0);
    loop.variables.push_back(self);
    EXPECT_FALSE(events._registEventInfo("Loop", loop, nullptr)); // index 0 would be itself
    EXPECT_EQ(events.findEventIndex("Loop"), -1);
    loop.variables.clear();
    ASSERT_TRUE(events._registEventInfo("Loop", loop, nullptr));
    loop.variables.push_back(self);
    EXPECT_FALSE(events._registEventInfo("Loop", loop, nullptr));
    self.type = XelEngine::eventTypeCodeOf(5);
    loop.variables = {self};
    EXPECT_FALSE(events._registEventInfo("Other", loop, nullptr));
    // Through a table: a merge that would make A contain itself keeps A as it was.
    loadEvents(
        CsvTextWriter().table(definitionColumns(1)).row("A", {"0", "0", "", "x", "INT", "", "", ""}).build());
    loadEvents(
        CsvTextWriter().table(definitionColumns(1)).row("A", {"0", "0", "", "y", "A", "", "", ""}).build());
    const auto& a = events.events()[static_cast<std::size_t>(events.findEventIndex("A"))];
    ASSERT_EQ(a.variables.size(), 1u);
    EXPECT_EQ(events.getDataSize(events.findEventIndex("A")), 4);
}

TEST_F(EventDataBaseTest, ATypeRegisteredAgainDirectlyIsStillFoundByName) {
    XelEngine::sEventInfo first;
    first.name = "Hit";
    first.timing = 1;
    ASSERT_TRUE(events._registEventInfo("Hit", first, nullptr));
    XelEngine::sEventInfo second;
    second.name = "Hit";
    second.timing = 2;
    ASSERT_TRUE(events._registEventInfo("Hit", second, nullptr));
    ASSERT_EQ(events.events().size(), 1u);
    ASSERT_EQ(events.findEventIndex("Hit"), 0);
    EXPECT_EQ(events.events()[0].timing, 2);
}

TEST_F(EventDataBaseTest, TypeTextsAreNormalisedAtRegistration) {
    loadLists(CsvTextWriter().table({"type"}).row("Weapon", {"0"}).build());
    XelEngine::sEventInfo info;
    info.name = "T";
    for (auto [code, text] : {std::pair{0, "x"}, std::pair{15, "old"}, std::pair{16, "kept"},
                              std::pair{7, "Weapon"}, std::pair{8, "mine"}}) {
        XelEngine::sVariableInfo v;
        v.name = "v" + std::to_string(code);
        v.type = code;
        v.typeText = text;
        info.variables.push_back(v);
    }
    ASSERT_TRUE(events._registEventInfo("T", info, &lists));
    std::vector<std::string> texts;
    for (const auto& v : events.events()[0].variables) {
        texts.push_back(v.typeText);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"INT", "Weapon", "kept", "", "mine"}));
}

} // namespace
