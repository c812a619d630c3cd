#include "Game/Pawn/PawnScript.h"

#include <gtest/gtest.h>

#include "Game/Pawn/EquipSlots.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "tests/support/BinaryXmlWriter.h"
#include "tests/support/DataPackWriter.h"
#include "tests/support/ThrownText.h"

#include <string>
#include <vector>

namespace {

using TestSupport::BinaryXmlWriter;

// One pack of documents and its head, kept alive together.
struct Pack {
    std::vector<std::uint8_t> image;
    DataPack::Head head;
};

std::unique_ptr<Pack> packOf(const std::vector<std::pair<std::string, BinaryXmlWriter*>>& documents) {
    TestSupport::DataPackWriter writer;
    for (const auto& [name, doc] : documents) {
        writer.addDocument(name, "Pawn", doc->build());
    }
    auto pack = std::make_unique<Pack>();
    pack->image = writer.build();
    pack->head.load(pack->image.data(), static_cast<std::uint32_t>(pack->image.size()));
    return pack;
}

void read(CPawnScript& script, BinaryXmlWriter& doc) {
    auto pack = packOf({{"test", &doc}});
    script.Load(pack->head, "test");
}

void collisionChange(BinaryXmlWriter& doc, const char* operation, const char* kind) {
    const auto e = doc.element(doc.root(), 49);
    doc.hashOf(e, 87, operation).hashOf(e, 69, kind);
}

using TestSupport::thrownText;

TEST(PawnTagHandlers, SixtySixFilledEntries) {
    ASSERT_EQ(PawnTagHandlers.size(), 66u);
    for (PawnTagHandler handler : PawnTagHandlers) {
        EXPECT_NE(handler, nullptr);
    }
}

TEST(CollisionKindTable, TwelveKindsWithTheirGroupAndMaskBits) {
    const struct {
        const char* kind;
        std::uint32_t group;
        std::uint32_t mask;
    } rows[] = {{"None", 0x0, 0x0},
                {"Block", 0x1, 0x3},
                {"Object", 0x1, 0x1},
                {"Field", 0x0, 0x2},
                {"Attack", 0x4, 0x4},
                {"Post", 0x800, 0x800},
                {"Goddess", 0x1000, 0x1000},
                {"Item", 0x2000, 0x2000},
                {"RedOrb", 0x4000, 0x4000},
                {"BossSafeZone", 0x0, 0x10000},
                {"YellowOrb", 0x20000, 0x20000},
                {"ControlPlayer", 0x40000, 0x40000}};
    EXPECT_EQ(CollisionKindTable.size(), 12u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        const auto& bits = CollisionKindTable.at(CHashWrap(row.kind));
        EXPECT_EQ(bits.first, row.group);
        EXPECT_EQ(bits.second, row.mask);
    }
    EXPECT_EQ(CollisionOperation::Set, Xellib::hashName("set"));
    EXPECT_EQ(CollisionOperation::Add, Xellib::hashName("add"));
    EXPECT_EQ(CollisionOperation::Sub, Xellib::hashName("sub"));
}

// Least form: the readers record the tags they were given until the pawn parts exist.
TEST(PawnScript, DispatchSkipsLargeTagsWithTheirSubtreeAndReadsDepthFirst) {
    BinaryXmlWriter doc;
    const auto skipped = doc.element(doc.root(), 66);
    doc.element(skipped, 4);
    const auto parent = doc.element(doc.root(), 21);
    const auto child = doc.element(parent, 2);
    doc.element(child, 3);
    doc.element(parent, 9);
    doc.text(parent, "between");
    doc.element(doc.root(), 200);
    const auto negative = doc.element(doc.root(), 0xFFFFFFFFu); // tag -1
    doc.element(negative, 5);
    doc.text(doc.root(), "value");
    doc.element(doc.root(), 65);
    CPawnScript script(nullptr);
    read(script, doc);
    EXPECT_EQ(script.ReadTags(), (std::vector<std::uint32_t>{21, 2, 3, 9, 65}));
    EXPECT_EQ(script.GetName(), CHashWrap("test"));
}

TEST(PawnScript, ElementNamesCountOnAcrossEveryNamingReader) {
    BinaryXmlWriter doc;
    // Tag 42 maps a name to the current element name, which shows each name taken.
    doc.element(doc.root(), 4);
    doc.hashOf(doc.element(doc.root(), 42), 82, "first");
    doc.string(doc.element(doc.root(), 5), 0, "own");
    doc.hashOf(doc.element(doc.root(), 42), 82, "second");
    doc.element(doc.root(), 6);
    doc.hashOf(doc.element(doc.root(), 42), 82, "third");
    doc.element(doc.root(), 2); // takes no name
    doc.hashOf(doc.element(doc.root(), 42), 82, "fourth");

    const std::uint32_t n = CPawnScript::ChildNameCounter();
    CPawnScript script(nullptr);
    read(script, doc);
    const auto& names = script.NameTable();
    EXPECT_EQ(names.at("first"), Xellib::hashName("child" + std::to_string(n)));
    EXPECT_EQ(names.at("second"), Xellib::hashName("own"));
    EXPECT_EQ(names.at("third"), Xellib::hashName("child" + std::to_string(n + 2)));
    EXPECT_EQ(names.at("fourth"), names.at("third"));
    EXPECT_EQ(CPawnScript::ChildNameCounter(), n + 3);
    EXPECT_STREQ(script.CurrentElementName().GetString(), ("child" + std::to_string(n + 2)).c_str());
}

TEST(PawnScript, CollisionKindChangesSetAddAndClearBits) {
    CPawnScript script(nullptr);
    auto step = [&](const char* operation, const char* kind, std::uint32_t group, std::uint32_t mask) {
        SCOPED_TRACE(std::string(operation) + " " + kind);
        BinaryXmlWriter doc;
        collisionChange(doc, operation, kind);
        read(script, doc);
        EXPECT_EQ(script.CurrentShape().group, group);
        EXPECT_EQ(script.CurrentShape().mask, mask);
        EXPECT_EQ(script.GroupBits(), group);
    };
    step("set", "Object", 0x1, 0x1);
    step("add", "Item", 0x2001, 0x2001);
    step("sub", "Item", 0x1, 0x1);
    step("add", "Block", 0x1, 0x3);
    step("mul", "Item", 0x1, 0x3); // no such operation
    step("set", "None", 0x0, 0x0);

    BinaryXmlWriter missing;
    missing.hashOf(missing.element(missing.root(), 49), 69, "Item");
    read(script, missing);
    EXPECT_EQ(script.CurrentShape().group, 0u);

    BinaryXmlWriter unknown;
    collisionChange(unknown, "add", "Water");
    EXPECT_EQ(thrownText([&] { read(script, unknown); }), "invalid unordered_map<K, T> key");
}

TEST(PawnScript, TagFortyFiveRefusesASixthEntry) {
    BinaryXmlWriter doc;
    for (int i = 0; i < 6; ++i) {
        const auto e = doc.element(doc.root(), 45);
        doc.hashOf(e, 1, "res" + std::to_string(i))
            .hashOf(e, 82, "name")
            .string(e, 94, "text")
            .integer(e, 95, i);
    }
    CPawnScript script(nullptr);
    read(script, doc);
    ASSERT_EQ(script.Tag45Table().size(), 5u);
    EXPECT_EQ(script.RefusedTag45Entries(), 1u);
    EXPECT_EQ(script.Tag45Table()[4].value, 4);
    EXPECT_EQ(script.Tag45Table()[4].text, "text");
    EXPECT_TRUE(script.HasResource("res5"));
}

TEST(PawnScript, TagSeventeenHoldsAHundredEntries) {
    BinaryXmlWriter doc;
    for (int i = 0; i < 101; ++i) {
        const auto e = doc.element(doc.root(), 17);
        for (std::uint32_t key = 22; key <= 50; ++key) {
            doc.integer(e, key, static_cast<std::int32_t>(key));
        }
    }
    CPawnScript script(nullptr);
    EXPECT_EQ(thrownText([&] { read(script, doc); }), "invalid array<T, N> subscript");
    ASSERT_EQ(script.Tag17Table().size(), 100u);
    const auto& entry = script.Tag17Table()[0];
    EXPECT_FLOAT_EQ(entry.scaled[0], 0.22f);
    EXPECT_FLOAT_EQ(entry.scaled[1], 0.25f);
    EXPECT_EQ(entry.values, (std::array<std::int32_t, 5>{23, 24, 26, 27, 28}));
    EXPECT_EQ(entry.triples[2], (std::array<std::int32_t, 3>{39, 40, 41})); // the third triple is 39-41
    EXPECT_EQ(entry.triples[3], (std::array<std::int32_t, 3>{36, 37, 38}));
}

std::string expectedCostume(std::size_t i) {
    if (i < 18) {
        const char* six[] = {"Costume0000", "Costume0001", "Costume0002",
                             "Costume0100", "Costume0101", "Costume0102"};
        return six[i % 6];
    }
    const std::size_t group = (i - 18) / 9;
    return "Costume1" + std::to_string(group) + "0" + std::to_string((i - 18) % 3);
}

TEST(EquipSlots, SlotNamesByIndex) {
    ASSERT_EQ(CostumeSlotNames.size(), 54u);
    for (std::size_t i = 0; i < 54; ++i) {
        EXPECT_EQ(CostumeSlotNames[i], CHashWrap(expectedCostume(i).c_str())) << i;
    }
    EXPECT_EQ(CostumeSlotNames[0], CHashWrap("Costume0000"));
    EXPECT_EQ(CostumeSlotNames[6], CHashWrap("Costume0000"));
    EXPECT_EQ(CostumeSlotNames[12], CHashWrap("Costume0000"));
    EXPECT_EQ(CostumeSlotNames[18], CHashWrap("Costume1000"));
    EXPECT_EQ(CostumeSlotNames[53], CHashWrap("Costume1302"));

    ASSERT_EQ(WeaponSlotNames.size(), 12u);
    const char* four[] = {"MainWeaponA", "MainWeaponB", "SubWeaponA", "SubWeaponB"};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(WeaponSlotNames[i], CHashWrap(four[i % 4])) << i;
    }
}

TEST(EquipSlots, SelectionKeepsOnlyTheChosenSlots) {
    CPawnScript script(nullptr);
    auto selected = [&] {
        std::vector<std::string> names;
        for (const char* name : {"Costume0000", "Costume0001", "Costume0102", "MainWeaponA", "MainWeaponB",
                                 "SubWeaponA", "SubWeaponB", "EquipEkoSubWeapon"}) {
            if (script.IsSlotSelected(CHashWrap(name))) {
                names.push_back(name);
            }
        }
        return names;
    };
    EXPECT_EQ(selected(), (std::vector<std::string>{"Costume0000", "MainWeaponA", "SubWeaponA"}));

    script.SelectEquipResources(5, -1, -1);
    EXPECT_EQ(selected(), (std::vector<std::string>{"Costume0102"}));
    script.SelectEquipResources(1, 6, -1); // a main weapon index of 6 names a sub slot
    EXPECT_EQ(selected(), (std::vector<std::string>{"Costume0001", "SubWeaponA"}));
    script.SelectEquipResources(-1, -1, 3);
    EXPECT_EQ(selected(), (std::vector<std::string>{"SubWeaponB", "EquipEkoSubWeapon"}));
    EXPECT_TRUE(script.ResourceList().empty()); // slots are not files
    CPawnScript actor(nullptr);
    actor.CopySelectedSlots(script);
    EXPECT_TRUE(actor.IsSlotSelected(CHashWrap("SubWeaponB")));
    EXPECT_FALSE(actor.IsSlotSelected(CHashWrap("Costume0000")));

    EXPECT_EQ(thrownText([&] { script.SelectEquipResources(54, -1, -1); }), "invalid array<T, N> subscript");
    EXPECT_EQ(thrownText([&] { script.SelectEquipResources(-1, 12, -1); }), "invalid array<T, N> subscript");
}

// Least form: the loaded scripts are told apart by the tags their readers recorded.
TEST(EquipSlots, ItemScriptsLoadByNameAndReplaceTheEarlierSet) {
    const char* names[] = {"prop_item00_cure",   "prop_item01_pow",      "prop_item02_rapid",
                           "prop_item03_maga",   "prop_item04_recovery", "prop_item05_kakera",
                           "prop_item06_kekkai", "prop_item07_rainbow",  "orb00_yellow",
                           "orb01_red"};
    std::vector<BinaryXmlWriter> docs(10);
    std::vector<std::pair<std::string, BinaryXmlWriter*>> entries;
    for (std::size_t i = 0; i < 10; ++i) {
        docs[i].element(docs[i].root(), static_cast<std::uint32_t>(i));
        entries.emplace_back(names[i], &docs[i]);
    }
    auto pack = packOf(entries);

    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(GetItemPawnScript(i), nullptr);
    }
    LoadItemPawnScripts(pack->head, nullptr);
    std::vector<CPawnScript*> first;
    for (std::size_t i = 0; i < 10; ++i) {
        CPawnScript* script = GetItemPawnScript(i);
        ASSERT_NE(script, nullptr);
        EXPECT_STREQ(script->GetName().GetString(), names[i]);
        EXPECT_EQ(script->ReadTags(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(i)});
        first.push_back(script);
    }
    LoadItemPawnScripts(pack->head, nullptr);
    for (std::size_t i = 0; i < 10; ++i) {
        ASSERT_NE(GetItemPawnScript(i), nullptr);
        EXPECT_STREQ(GetItemPawnScript(i)->GetName().GetString(), names[i]);
    }
    EXPECT_EQ(thrownText([] { GetItemPawnScript(10); }), "invalid array<T, N> subscript");
    ReleaseItemPawnScripts();
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(GetItemPawnScript(i), nullptr);
    }
}

} // namespace
