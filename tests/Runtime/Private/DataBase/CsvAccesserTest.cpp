/*
 * Exercises the singleton that holds named CSV tables: text is registered under one or more names,
 * then cells are looked up by table, row and column name, and tables can also be built by hand.
 * Failed lookups answer with empty or default values. The tests share that one object, and the
 * table counts and indexes they expect hold only if it has no tables when they begin.
 */
#include "Runtime/Private/DataBase/CsvAccesser.h"

#include "SampleGame/Writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::CsvTextWriter;
using XelEngine::CsvAccesser;

// Uses the overload taking several names, which are handed to the tables of the text in order. The
// result is the number of tables registered, not an index.
int regist(const std::string& text, const std::vector<std::string>& names) {
    return CsvAccesser::getInstance()->registTable(text.data(), text.size(), names);
}

std::string twoRows(bool trailing) {
    return CsvTextWriter().table({"a", "b"}).row("r1", {"1", "2"}).row("r2", {"3", "4"}).build(trailing);
}

TEST(CsvAccesser, RegistersOneTableWithItsRowsColumnsAndCells) {
    CsvAccesser* csv = CsvAccesser::getInstance();
    EXPECT_STREQ(csv->getName(), "CsvAccesser");
    const std::string text = twoRows(false);
    // The first cell of the header line is the table mark, so columns start at the second cell.
    // Lines are joined by CR LF, with none after the last unless trailing is asked for.
    EXPECT_EQ(text, "_csv,a,b\r\nr1,1,2\r\nr2,3,4");
    EXPECT_EQ(csv->registTable(text.data(), text.size(), "t"), 1);
    EXPECT_EQ(csv->getColumnNames("t"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(csv->getRowNames("t"), (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(csv->getCell("t", "r2", "b"), "4");
    EXPECT_EQ(csv->getInt("t", "r1", "a"), 1);
}

TEST(CsvAccesser, TrailingLineBreakAddsAnEmptyRow) {
    const std::string text = twoRows(true);
    ASSERT_EQ(regist(text, {"t"}), 1);
    // The text is split at line breaks, so a final break leaves one more, empty line, and that
    // becomes a row whose name is "".
    EXPECT_EQ(CsvAccesser::getInstance()->getRowNames("t"), (std::vector<std::string>{"r1", "r2", ""}));
    EXPECT_EQ(CsvAccesser::getInstance()->getCell("t", "", "a"), "");
}

TEST(CsvAccesser, CommaMarkIsDecodedInValuesOnly) {
    const std::string text = "_csv,v\r\nx~;~y,x~;~y\r\n";
    ASSERT_EQ(regist(text, {"t"}), 1);
    CsvAccesser* csv = CsvAccesser::getInstance();
    // The row is found by its raw name with the mark still in it; only the returned value has the
    // mark turned into a comma.
    EXPECT_EQ(csv->getCell("t", "x~;~y", "v"), "x,y");
    EXPECT_EQ(csv->getRowNames("t")[0], "x~;~y");
    // The writer encodes commas the same way.
    EXPECT_EQ(CsvTextWriter().table({"v"}).row("r", {"1,2"}).build(), "_csv,v\r\nr,1~;~2");
}

TEST(CsvAccesser, SeveralTablesInOneText) {
    const std::string text =
        CsvTextWriter().table({"a"}).row("r", {"1"}).table({"b", "c"}).row("s", {"2", "3"}).build();
    CsvAccesser* csv = CsvAccesser::getInstance();
    EXPECT_EQ(CsvAccesser::countTables(text.data(), text.size()), 2);
    // With one name for two tables, the first is registered and the second ignored.
    EXPECT_EQ(regist(text, {"one"}), 1);
    EXPECT_EQ(csv->tableCount(), 1u);
    EXPECT_EQ(csv->getRowNames("one"), (std::vector<std::string>{"r"}));
    // Names pair up with tables from the left: x gets the first, y the second, and z is left over
    // and registers nothing.
    EXPECT_EQ(regist(text, {"x", "y", "z"}), 2);
    EXPECT_EQ(csv->getCell("y", "s", "c"), "3");
    EXPECT_EQ(csv->findTableIndex("z"), -1);
    const std::string plain = "head,a\r\nr,1";
    // Text without the "_csv" mark still counts as one table, and its first line serves as the
    // header.
    EXPECT_EQ(CsvAccesser::countTables(plain.data(), plain.size()), 1);
    ASSERT_EQ(regist(plain, {"p"}), 1);
    EXPECT_EQ(csv->getCell("p", "r", "a"), "1");
}

TEST(CsvAccesser, ReplacesInPlaceAndRemovesKeepingOrder) {
    CsvAccesser* csv = CsvAccesser::getInstance();
    const std::string text = twoRows(false);
    regist(text, {"t1"});
    regist(text, {"t2"});
    regist(text, {"t3"});
    const std::string other = "_csv,z\r\nq,9";
    regist(other, {"t2"});
    // Registering a known name swaps the content but keeps the slot, so t2 stays at 1 between its
    // neighbours, and its old row r1 no longer answers.
    EXPECT_EQ(csv->findTableIndex("t2"), 1);
    EXPECT_EQ(csv->getCell("t2", "q", "z"), "9");
    EXPECT_EQ(csv->getCell("t2", "r1", "a"), "");
    csv->removeTable("t1");
    csv->removeTable("none");
    // Removal closes the gap and shifts later tables down by one, so an index held from before
    // would now name another table. Removing an unknown name changes nothing.
    EXPECT_EQ(csv->findTableIndex("t2"), 0);
    EXPECT_EQ(csv->findTableIndex("t3"), 1);
    EXPECT_EQ(csv->tableCount(), 2u);
}

TEST(CsvAccesser, MissingNamesAndShortOrLongRows) {
    CsvAccesser* csv = CsvAccesser::getInstance();
    const std::string text = "_csv,a,b\r\nr,1\r\nr,5,6\r\nlong,1,2,3,4\r\n";
    regist(text, {"t"});
    EXPECT_EQ(csv->getCell("t", "r", "b"), ""); // short row keeps an empty cell; first "r" answers
    EXPECT_EQ(csv->getCell("t", "r", "nope"), "");
    EXPECT_EQ(csv->getCell("nope", "r", "a"), "");
    EXPECT_EQ(csv->getCell("t", "long", "b"), "2"); // surplus cells are dropped
    // Duplicates are kept as rows, though lookups by name reach the first: r, r, long and the
    // empty row from the final break make four.
    EXPECT_EQ(csv->getRowNames("t").size(), 4u);
    EXPECT_TRUE(csv->getRowNames("nope").empty());
    // An empty cell converts to 0, false, or a vector whose fourth part is 1.
    EXPECT_EQ(csv->getInt("t", "r", "b"), 0);
    EXPECT_FALSE(csv->getBool("t", "r", "b"));
    EXPECT_EQ(csv->getVector("t", "r", "b"), (XelEngine::SyntaxVector{0, 0, 0, 1}));
}

TEST(CsvAccesser, TypedGetters) {
    const std::string text = CsvTextWriter()
                                 .table({"v"})
                                 .row("int", {"12abc"})
                                 .row("float", {"0.25"})
                                 .row("bool", {"True"})
                                 .row("vec", {"1;2;3"})
                                 .build();
    regist(text, {"t"});
    CsvAccesser* csv = CsvAccesser::getInstance();
    // Number parsing stops at the first character that does not fit, so "12abc" gives 12.
    EXPECT_EQ(csv->getInt("t", "int", "v"), 12);
    EXPECT_FLOAT_EQ(csv->getFloat("t", "float", "v"), 0.25f);
    EXPECT_TRUE(csv->getBool("t", "bool", "v"));
    EXPECT_EQ(csv->getVector("t", "vec", "v"), (XelEngine::SyntaxVector{1, 2, 3, 1}));
}

TEST(CsvAccesser, TextEndsAtSizeOrNul) {
    const char text[] = "_csv,a\r\nr,123\0,tail";
    // The sized constructor keeps the embedded NUL and the tail behind it, so it is the parser
    // that has to stop there. The 1 taken off drops the literal's own terminator.
    regist(std::string(text, sizeof text - 1), {"nul"});
    EXPECT_EQ(CsvAccesser::getInstance()->getCell("nul", "r", "a"), "123");
    // The header line with its break takes 8 characters and "r,1" three more, so a size of 11 cuts
    // "123" to "1".
    CsvAccesser::getInstance()->registTable(text, 11, "cut");
    EXPECT_EQ(CsvAccesser::getInstance()->getCell("cut", "r", "a"), "1");
    // Empty text registers no table, not an empty one, so the name stays unknown.
    EXPECT_EQ(CsvAccesser::getInstance()->registTable("", 0, "empty"), 0);
    EXPECT_EQ(CsvAccesser::getInstance()->findTableIndex("empty"), -1);
}

TEST(CsvAccesser, IsCsvTextBlock) {
    EXPECT_TRUE(XelEngine::isCsvTextBlock("_csv,a"));
    EXPECT_TRUE(XelEngine::isCsvTextBlock("csv0,a"));
    // The mark is matched with its case.
    EXPECT_FALSE(XelEngine::isCsvTextBlock("_CSV,a"));
}

TEST(CsvAccesser, WritingSide) {
    CsvAccesser* csv = CsvAccesser::getInstance();
    regist(twoRows(false), {"other"});
    // The result is the table's index: "other" already holds 0, so "w" gets 1.
    EXPECT_EQ(csv->createTable("w", {"x", "y"}), 1);
    EXPECT_TRUE(csv->addRow("w", "r"));
    // Unlike registered text, a table built by hand refuses a second row of the same name.
    EXPECT_FALSE(csv->addRow("w", "r"));
    EXPECT_FALSE(csv->addRow("nope", "r"));
    EXPECT_TRUE(csv->setCell("w", "r", "y", "5"));
    // Writing to an unknown column is refused and does not create it.
    EXPECT_FALSE(csv->setCell("w", "r", "z", "5"));
    EXPECT_EQ(csv->getCell("w", "r", "y"), "5");
    EXPECT_EQ(csv->getRowNames("w").size(), 1u);
    // An existing name is cleared in place.
    EXPECT_EQ(csv->createTable("other", {"k"}), 0);
    EXPECT_TRUE(csv->getRowNames("other").empty());
    EXPECT_EQ(csv->getColumnNames("other"), (std::vector<std::string>{"k"}));
}

} // namespace
