/*
 * Writes selector documents, walks them into a CSelecterScript and checks which string lists a
 * CSelecter ends up with as its parameters change. In these documents element 0 is a node and
 * element 1 an entry; on a node, key 0 names the parameter it tests and key 1 the value for which
 * its parent picks it, and a node without key 1 is the parent's default branch. A CSelecter is
 * bound to a script with Setup, after which SetParam returns the new selection. The last test
 * loads the global script from a file.
 */
#include "Xellib/Source/Resource/SelecterScript.h"
#include "Platform/Rand.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/Resource/Selecter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using TestSupport::BinaryXmlWriter;

namespace {

void entry(BinaryXmlWriter& doc, BinaryXmlWriter::NodeId parent, const char* name,
           std::initializer_list<const char*> texts) {
    const auto node = doc.element(parent, 1);
    doc.hashOf(node, 2, name);
    // Key 2 holds the hashed name and the texts take the keys from 3 on without gaps, since
    // reading stops at the first missing key.
    std::uint32_t key = 3;
    for (const char* text : texts) {
        doc.string(node, key++, text);
    }
}

// weapon: sword -> {motion: slash_a, slash_b}; default -> by stance: air -> {motion: aerial}
// root entries: motion: idle; effect: spark (inherited by children read after it)
std::vector<std::uint8_t> weaponScript() {
    BinaryXmlWriter doc;
    const auto root = doc.element(doc.root(), 0);
    doc.hashOf(root, 0, "weapon");
    // These two have to come before the children: a child takes over what its parent has read up
    // to that point.
    entry(doc, root, "motion", {"idle"});
    entry(doc, root, "effect", {"spark"});
    const auto sword = doc.element(root, 0);
    doc.hashOf(sword, 1, "sword");
    entry(doc, sword, "motion", {"slash_a", "slash_b"});
    const auto other = doc.element(root, 0);
    doc.hashOf(other, 0, "stance");
    const auto air = doc.element(other, 0);
    doc.hashOf(air, 1, "air");
    entry(doc, air, "motion", {"aerial"});
    const auto leaf = doc.element(root, 0);
    doc.hashOf(leaf, 1, "bow"); // no parameter: its own entries even with children
    const auto ignored = doc.element(leaf, 0);
    doc.hashOf(ignored, 1, "x");
    entry(doc, ignored, "motion", {"never"});
    return doc.build();
}

std::string first(const StringListTable* table, const char* name) {
    const char* text = StringListMap::GetAt(*table, name, 0);
    return text != nullptr ? text : "(none)";
}

} // namespace

TEST(SelecterScript, SelectsThroughBranchesDefaultsAndInheritedEntries) {
    const auto image = weaponScript();
    CSelecterScript script;
    script.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
    // The six are root, sword, other, air, leaf and ignored; the last counts too, although no
    // selection here reaches it.
    EXPECT_EQ(script.GetNodeCount(), 6);
    EXPECT_EQ(script.GetParameters().size(), 2u);

    CSelecter selecter;
    selecter.Setup(&script);
    EXPECT_EQ(selecter.GetParam("weapon"), CHashWrap());
    // weapon 0 -> default child -> stance 0 has no child nor default -> that node's inherited entries.
    EXPECT_EQ(first(selecter.GetSelection(), "motion"), "idle");

    const StringListTable* sword = selecter.SetParam("weapon", "sword");
    EXPECT_EQ(first(sword, "motion"), "slash_a");
    EXPECT_STREQ(StringListMap::GetAt(*sword, "motion", 1), "slash_b");
    EXPECT_EQ(first(sword, "effect"), "spark");
    EXPECT_THROW(StringListMap::GetAt(*sword, "motion", 2), std::out_of_range);
    EXPECT_EQ(StringListMap::GetAt(*sword, "absent", 0), nullptr);

    // No child is named axe, so weapon falls to the default child, which tests stance.
    selecter.SetParam("weapon", "axe");
    EXPECT_EQ(first(selecter.SetParam("stance", "air"), "motion"), "aerial");
    // bow tests no parameter and its child has a key 1, so there is no default branch to follow
    // and the inherited entries apply. stance is still air here and has no effect.
    EXPECT_EQ(first(selecter.SetParam("weapon", "bow"), "motion"), "idle");

    // An undeclared parameter changes nothing.
    const StringListTable* before = selecter.GetSelection();
    EXPECT_EQ(selecter.SetParam("speed", "fast"), before);
    EXPECT_THROW(selecter.GetParam("speed"), std::out_of_range);
}

TEST(SelecterScript, RandomPickAndEmptyLists) {
    StringListTable table;
    table[CHashWrap("empty")];
    static const char* texts[] = {"a", "b", "c"};
    table[CHashWrap("three")] = {texts[0], texts[1], texts[2]};
    EXPECT_EQ(StringListMap::GetRandom(table, "empty"), nullptr);
    EXPECT_EQ(StringListMap::GetRandom(table, "absent"), nullptr);
    // Seeding twice with the same number repeats the first roll, so the pick can be worked out in
    // advance: GetRandom has to take one roll modulo the list length. Pointers are compared, so it
    // must return the stored text itself.
    Crt::srand(7);
    const int roll = Crt::rand();
    Crt::srand(7);
    EXPECT_EQ(StringListMap::GetRandom(table, "three"), texts[roll % 3]);
}

TEST(SelecterScript, MoreThanAThousandNodesIsRefused) {
    BinaryXmlWriter doc;
    for (int i = 0; i < 1001; ++i) {
        doc.element(doc.root(), 0);
    }
    const auto image = doc.build();
    CSelecterScript script;
    try {
        script.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
        FAIL() << "1001 nodes";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid array<T, N> subscript");
    }
}

TEST(SelecterScript, ContextLackingABranchParameterIsOutOfRange) {
    const auto image = weaponScript();
    CSelecterScript script;
    script.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
    // Setup was not called, so this context holds no weapon parameter, which the root needs for
    // its test.
    CSelecter empty;
    EXPECT_THROW(script.GetRoot()->Select(empty), std::out_of_range);
}

namespace {

const StringListTable& selectAll(const CSelecterScript& script, CSelecter& context) {
    context.Setup(&script);
    return *context.GetSelection();
}

} // namespace

TEST(SelecterScript, EntriesStopAtAGapAndChildrenSeeOnlyWhatCameBefore) {
    BinaryXmlWriter doc;
    const auto root = doc.element(doc.root(), 0);
    const auto gap = doc.element(root, 1);
    // Key 4 is missing, so reading ends after key 3 and the text under key 5 is not taken.
    doc.hashOf(gap, 2, "motion").string(gap, 3, "first").string(gap, 5, "third");
    const auto child = doc.element(root, 0);       // no parameter, the root's default branch
    const auto grandChild = doc.element(child, 0); // the child's default branch
    entry(doc, grandChild, "own", {"deep"});
    entry(doc, root, "late", {"after the child"});
    const auto image = doc.build();
    CSelecterScript script;
    script.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
    CSelecter context;
    const StringListTable& chosen = selectAll(script, context);
    // The root tests nothing but still hands over to its default branch, and so does the child.
    EXPECT_EQ(first(&chosen, "own"), "deep");
    ASSERT_EQ(chosen.at(CHashWrap("motion")).size(), 1u);
    EXPECT_EQ(first(&chosen, "motion"), "first");
    // late was written after the child, so it reached the root's own table but not the selection.
    EXPECT_EQ(StringListMap::GetAt(chosen, "late", 0), nullptr);
    EXPECT_EQ(first(&script.GetRoot()->entries, "late"), "after the child");
}

TEST(SelecterScript, AnEntryOutsideEveryNodeIsRefused) {
    BinaryXmlWriter doc;
    entry(doc, doc.root(), "motion", {"idle"});
    const auto image = doc.build();
    CSelecterScript script;
    EXPECT_THROW(script.Walk(image.data(), static_cast<std::uint32_t>(image.size())),
                 Xellib::Resource::CorruptImage);
    CSelecter context;
    EXPECT_TRUE(selectAll(CSelecterScript(), context).empty());
}

TEST(SelecterScript, LoadReplacesTheOneGlobalAndRefusesAnEmptyDocument) {
    TestSupport::TempDir dir{true};
    const auto load = [](BinaryXmlWriter& doc) {
        TestSupport::DataPackWriter documents;
        documents.addDocument("Action", "Selecter", doc.build());
        TestSupport::writeBytes("GameData/XmlScript.cat", documents.build());
        CFileCatalog catalog;
        catalog.Initialize(0x200000);
        CFileCatalog::Entry* xml = catalog.Request("XmlScript", "cat", "XmlScript.cat", true);
        // ASSERT_TRUE leaves the lambda and not the test, so the checks after a load must not take
        // it for granted that Load ran.
        ASSERT_TRUE(TestSupport::pollUntilLoaded(catalog));
        CXmlReader::SetSystemDocumentPack(xml);
        CSelecterScript::Load();
        // The pack comes from catalog, which is destroyed at the end of this call, so the global
        // pointer has to be cleared first. The loaded script is read later, after the catalog is
        // gone.
        CXmlReader::SetSystemDocumentPack(nullptr);
    };
    EXPECT_EQ(CSelecterScript::GetGlobal(), nullptr);
    BinaryXmlWriter good;
    const auto root = good.element(good.root(), 0);
    good.hashOf(root, 0, "weapon");
    load(good);
    const CSelecterScript* first = CSelecterScript::GetGlobal();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNodeCount(), 1);
    load(good);
    ASSERT_NE(CSelecterScript::GetGlobal(), nullptr);
    // Still 1 and not 2: the second load replaces the nodes instead of adding to them.
    EXPECT_EQ(CSelecterScript::GetGlobal()->GetNodeCount(), 1);

    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    testing::internal::CaptureStdout();
    BinaryXmlWriter empty;
    // Element 7 is neither a node nor an entry, so the document has content but no root node.
    empty.element(empty.root(), 7);
    load(empty);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("action selecter refused"), std::string::npos) << log;
    ASSERT_NE(CSelecterScript::GetGlobal(), nullptr);
    // The old script is gone although the new document was refused: the global holds a script
    // without nodes, and a selecter bound to it gives an empty table instead of null.
    EXPECT_EQ(CSelecterScript::GetGlobal()->GetRoot(), nullptr);
    CSelecter context;
    context.Setup(CSelecterScript::GetGlobal());
    EXPECT_TRUE(context.GetSelection()->empty());
}
