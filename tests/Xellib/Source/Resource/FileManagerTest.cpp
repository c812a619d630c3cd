/*
 * Writes small binary XML documents, walks them into a CFileManager and checks the table of
 * entries that comes out. The kFiles array is both the input for the writers and the expected
 * result. Lookups by plain name go through the list published with SetGlobal, so a test publishes
 * its list before it calls GetEntry. The broken documents here have to end in CorruptImage.
 */
#include "Xellib/Source/Resource/FileManager.h"

#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "Xellib/Source/Resource/CorruptImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

using TestSupport::BinaryXmlWriter;

namespace {

struct ListedFile {
    const char* name;
    const char* path;
    const char* kind;
    bool asDataPack;
};

const ListedFile kFiles[] = {
    {"script_variable", "Script/script_variable.cat", "cat", true},
    {"title_bgm", "Sound/acb/title_bgm.acb", "acb", false},
    {"ui_common", "Ui/common.cat", "cat", false},
};

void addEntry(BinaryXmlWriter& doc, BinaryXmlWriter::NodeId parent, const ListedFile& file) {
    const auto node = doc.element(parent, 0);
    doc.hashOf(node, 0, file.name).string(node, 1, file.path).hashOf(node, 2, file.kind);
    // Key 3 marks a data pack by being there at all: it is written with the value 0, and the tests
    // still expect asDataPack to be true.
    if (file.asDataPack) {
        doc.value(node, 3, 0);
    }
}

std::vector<std::uint8_t> flatList() {
    BinaryXmlWriter doc;
    for (const ListedFile& file : kFiles) {
        addEntry(doc, doc.root(), file);
    }
    return doc.build();
}

// Puts the same three entries at different depths: the first under element 5, the second under 5
// and 6, the third inside the second. Elements 5 and 6 just group, so they must add nothing to the
// table.
std::vector<std::uint8_t> nestedList() {
    BinaryXmlWriter doc;
    const auto group = doc.element(doc.root(), 5);
    addEntry(doc, group, kFiles[0]);
    const auto inner = doc.element(group, 6);
    // An entry's own children are read too.
    const auto withChild = doc.element(inner, 0);
    // Written out by hand because addEntry does not hand back the node it makes, and that node is
    // the parent of the third entry.
    doc.hashOf(withChild, 0, kFiles[1].name)
        .string(withChild, 1, kFiles[1].path)
        .hashOf(withChild, 2, kFiles[1].kind);
    addEntry(doc, withChild, kFiles[2]);
    return doc.build();
}

void parse(CFileManager& list, const std::vector<std::uint8_t>& image) {
    list.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
}

} // namespace

TEST(FileManager, NestedAndFlatListsGiveTheSameTable) {
    const auto flat = flatList();
    const auto nested = nestedList();
    for (const auto* image : {&flat, &nested}) {
        CFileManager list;
        parse(list, *image);
        CFileManager::SetGlobal(&list);
        ASSERT_EQ(list.GetEntries().size(), 3u);
        for (const ListedFile& file : kFiles) {
            SCOPED_TRACE(file.name);
            const CFileManager::Entry& entry = CFileManager::GetEntry(file.name);
            EXPECT_EQ(entry.name, CHashWrap(file.name));
            EXPECT_EQ(entry.path, file.path);
            EXPECT_EQ(entry.kind, CHashWrap(file.kind));
            EXPECT_EQ(entry.asDataPack, file.asDataPack);
        }
    }
    // The list unpublishes itself when it goes.
    EXPECT_EQ(CFileManager::GetGlobal(), nullptr);
}

TEST(FileManager, LaterEntryOverwritesButKeepsDataPackFlag) {
    BinaryXmlWriter doc;
    // The first entry carries key 3 and the second does not, so path and kind are replaced while
    // the flag, once set, stays.
    addEntry(doc, doc.root(), {"dup", "first.cat", "cat", true});
    addEntry(doc, doc.root(), {"dup", "second.cat", "bin", false});
    const auto image = doc.build();
    CFileManager list;
    parse(list, image);
    const CFileManager::Entry& entry = list.GetEntries().at(CHashWrap("dup"));
    EXPECT_EQ(entry.path, "second.cat");
    EXPECT_EQ(entry.kind, CHashWrap("bin"));
    EXPECT_TRUE(entry.asDataPack);
}

TEST(FileManager, UnknownNameIsOutOfRange) {
    CFileManager list;
    const auto image = flatList();
    parse(list, image);
    CFileManager::SetGlobal(&list);
    try {
        CFileManager::GetEntry("not_listed");
        FAIL() << "unknown name";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }
    // The name looked up next is in the list, so the exception comes from having no published list
    // and not from the name.
    CFileManager::SetGlobal(nullptr);
    EXPECT_THROW(CFileManager::GetEntry("script_variable"), std::out_of_range);
}

TEST(FileManager, SharedLinksAreRefusedInsteadOfWalkedForEver) {
    // Thirty nested elements; each one's sibling word is pointed at its own child, so a walk that
    // followed every link would visit 2^30 records.
    BinaryXmlWriter doc;
    std::vector<BinaryXmlWriter::NodeId> chain{doc.element(doc.root(), 5)};
    for (int i = 1; i < 30; ++i) {
        chain.push_back(doc.element(chain.back(), 5));
    }
    auto image = doc.build();
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        const std::uint32_t child = doc.offsetOf(chain[i + 1]);
        // The first four bytes of a record hold its sibling link as an offset. The last element
        // has no child, so 29 of the 30 links are changed.
        std::memcpy(image.data() + doc.offsetOf(chain[i]), &child, 4);
    }
    CFileManager list;
    EXPECT_THROW(parse(list, image), Xellib::Resource::CorruptImage);
}

TEST(FileManager, DamagedListKeepsNoEntries) {
    BinaryXmlWriter doc;
    addEntry(doc, doc.root(), kFiles[0]);
    addEntry(doc, doc.root(), kFiles[1]);
    // The third entry's path points far outside the document.
    const auto broken = doc.element(doc.root(), 0);
    doc.hashOf(broken, 0, "broken").value(broken, 1, 0x00FFFFFF).hashOf(broken, 2, "cat");
    const auto image = doc.build();
    CFileManager list;
    EXPECT_THROW(parse(list, image), Xellib::Resource::CorruptImage);
    // Two good entries were read before the bad one, so an empty table shows that a failed walk
    // also drops what it had already taken in.
    EXPECT_TRUE(list.GetEntries().empty());
}
