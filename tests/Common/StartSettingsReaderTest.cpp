/*
 * Builds a small binary settings document, lets the settings reader walk it and checks the groups,
 * entries and lookups that result. Element 1 opens a group, element 0 is an entry and element 7
 * merely contains others. Names are hashes in attribute 4, and attributes 0 to 3 carry a first
 * number, a second number, a text and a name hash. The second test takes the whole path, from pack
 * files on disk through the catalogue to the physics items named by the settings.
 */
#include "Common/StartSettingsReader.h"

#include "Common/StartSettingsHash.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/Resource/FileManager.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using TestSupport::BinaryXmlWriter;

// Copies the bit pattern, since the document stores a float as a 32-bit word: 0.5f becomes
// 0x3F000000.
std::uint32_t bits(float value) {
    std::uint32_t out;
    std::memcpy(&out, &value, 4);
    return out;
}

BinaryXmlWriter::NodeId group(BinaryXmlWriter& doc, BinaryXmlWriter::NodeId parent, const char* name) {
    const auto node = doc.element(parent, 1);
    doc.hashOf(node, 4, name);
    return node;
}

BinaryXmlWriter::NodeId entry(BinaryXmlWriter& doc, BinaryXmlWriter::NodeId parent, const char* name) {
    const auto node = doc.element(parent, 0);
    doc.hashOf(node, 4, name);
    return node;
}

// Entries before any group, a container, a repeated entry, a nested entry, a "Root" group and colours.
std::vector<std::uint8_t> settingsDocument() {
    BinaryXmlWriter doc;
    const auto top = doc.element(doc.root(), 7); // a container
    // Two elements with one name fill one entry: the first gives the number 1, the second the
    // text, and both share index 0.
    doc.value(entry(doc, top, "HPName"), 0, 1).string(entry(doc, top, "HPName"), 2, "health");
    doc.string(entry(doc, top, "PhysicsTag"), 2, "phys_");
    doc.string(entry(doc, top, "ModelPhysics"), 3, "model_physics");
    const auto blood = group(doc, top, "ScreenBloodRed");
    // The colour parts go into attribute 1 as float bits and take indices 0 to 3, so Size below
    // gets index 4.
    for (auto [name, value] : {std::pair{"R", 0.5f}, {"G", 0.25f}, {"B", 0.0f}, {"A", 1.0f}}) {
        doc.value(entry(doc, blood, name), 1, bits(value));
    }
    const auto first = entry(doc, blood, "Size");
    doc.value(first, 0, 10).value(first, 1, 11);
    const auto nested = entry(doc, first, "Inner"); // an entry inside an entry: same group
    doc.value(nested, 0, 3);
    // Only attribute 0 is written here, so 20 replaces 10 while the second number stays 11.
    const auto again = entry(doc, blood, "Size"); // repeated: first index, later values
    doc.value(again, 0, 20);
    // A group called Root is the same one that holds entries outside any group, so its entry
    // becomes the fourth name there.
    const auto root = group(doc, top, "Root");
    doc.string(entry(doc, root, "PhysicsCollisionTag"), 2, "coll_");
    const auto reopened = group(doc, top, "ScreenBloodRed"); // groups are global by name
    doc.value(entry(doc, reopened, "Late"), 0, 99);
    return doc.build();
}

TEST(CStartSettingsReader, GroupsEntriesAndTheirOrder) {
    const std::vector<std::uint8_t> document = settingsDocument();
    CStartSettingsReader settings;
    settings.Walk(document.data(), static_cast<std::uint32_t>(document.size()));

    CStartSettingsReader::Group& root = settings.GetRoot();
    EXPECT_EQ(root.firstNumbers.at(CHashWrap("HPName")), 1u);
    EXPECT_EQ(root.texts.at(CHashWrap("HPName")), "health");
    EXPECT_EQ(root.order.at(CHashWrap("HPName")), 0);
    EXPECT_EQ(root.texts.at(CHashWrap("PhysicsCollisionTag")), "coll_"); // from the "Root" group
    EXPECT_EQ(root.entryNames.size(), 4u);
    CHashWrap hash;
    EXPECT_EQ(GetStartSettingsHash(hash, &root, CHashWrap("ModelPhysics")), CHashWrap("model_physics"));

    CStartSettingsReader::Group& blood = settings.GetGroup(CHashWrap("ScreenBloodRed"));
    EXPECT_EQ(blood.order.at(CHashWrap("Size")), 4);
    EXPECT_EQ(blood.firstNumbers.at(CHashWrap("Size")), 20u);
    EXPECT_EQ(blood.secondNumbers.at(CHashWrap("Size")), 11u); // untouched by the repeat
    EXPECT_EQ(blood.firstNumbers.at(CHashWrap("Inner")), 3u);
    EXPECT_EQ(blood.order.at(CHashWrap("Inner")), 5);
    EXPECT_EQ(blood.order.at(CHashWrap("Late")), 6);
    // R, G, B, A, Size, Inner and Late; the repeated Size adds no name.
    EXPECT_EQ(blood.entryNames.size(), 7u);
    // An attribute that was never written leaves no key at all, not an empty text.
    EXPECT_EQ(blood.texts.count(CHashWrap("Size")), 0u);

    const CStartSettingsReader::Color color = settings.ReadColor(CHashWrap("ScreenBloodRed"));
    EXPECT_EQ(color.r, 0.5f);
    EXPECT_EQ(color.g, 0.25f);
    EXPECT_EQ(color.b, 0.0f);
    EXPECT_EQ(color.a, 1.0f);
    // Both lookups fail the same way: Root exists but has no colour entries, and DecalBloodRed was
    // never created.
    EXPECT_THROW(settings.ReadColor(CHashWrap("Root")), std::out_of_range);
    EXPECT_THROW(settings.ReadColor(CHashWrap("DecalBloodRed")), std::out_of_range);
}

TEST(CStartSettingsReader, LoadsAtBootAndFindsThePhysicsItems) {
    TestSupport::TempDir dir{true};
    TestSupport::DataPackWriter documents;
    documents.addDocument("Settings", "Start", settingsDocument());
    TestSupport::writeBytes("GameData/XmlScript.cat", documents.build());
    TestSupport::DataPackWriter physics;
    // Item names are a tag from the settings plus the name asked for: phys_ and hair give
    // phys_hair. The different sizes, 3 and 2 bytes, show which item was found.
    physics.add("phys_hair", "bin", {1, 2, 3}).add("coll_hair", "bin", {4, 5});
    TestSupport::writeBytes("GameData/model_physics.cat", physics.build());

    BinaryXmlWriter list;
    const auto file = list.element(list.root(), 0);
    // The settings name the pack only by hash; this list supplies the file name and type that go
    // with it.
    list.hashOf(file, 0, "model_physics").string(file, 1, "model_physics.cat").hashOf(file, 2, "cat");
    list.value(file, 3, 1);
    const std::vector<std::uint8_t> listImage = list.build();
    CFileManager fileList;
    fileList.Walk(listImage.data(), static_cast<std::uint32_t>(listImage.size()));
    CFileManager::SetGlobal(&fileList);

    CFileCatalog catalog;
    catalog.Initialize(0x100000);
    CFileCatalog::Entry* xml = catalog.Request("XmlScript.cat", "cat", "XmlScript.cat", true);
    // The document pack has to finish loading before it can serve as the source for Load.
    ASSERT_TRUE(TestSupport::pollUntilLoaded(catalog));
    CXmlReader::SetSystemDocumentPack(xml);

    CStartSettingsReader settings(&catalog);
    EXPECT_THROW(settings.GetModelPhysics(), std::out_of_range); // not read yet
    settings.Load();
    // Load has by now requested the physics pack named in the settings, which needs its own wait
    // before items can be read from it.
    ASSERT_TRUE(TestSupport::pollUntilLoaded(catalog));
    const CStartSettingsReader::ModelPhysics model = settings.GetModelPhysics();
    EXPECT_EQ(model.name, CHashWrap("model_physics"));
    ASSERT_NE(model.entry, nullptr);
    EXPECT_EQ(settings.GetPhysicsTag("hair").size, 3u);
    EXPECT_EQ(settings.GetPhysicsTag("hair").address[2], 3);
    EXPECT_EQ(settings.GetPhysicsCollisionTag("hair").size, 2u);
    EXPECT_THROW(settings.GetPhysicsTag("tail"), std::out_of_range);

    // Both globals refer to objects that end with this test, so they are cleared first.
    CXmlReader::SetSystemDocumentPack(nullptr);
    CFileManager::SetGlobal(nullptr);
}

} // namespace
