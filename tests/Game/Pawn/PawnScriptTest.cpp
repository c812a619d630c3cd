/*
 * Builds small binary XML documents in memory, with numeric tags and attribute keys, and checks
 * what the pawn script makes of them. A document is either packed and loaded whole, so the walk
 * over its elements is tested, or one of its elements is handed straight to a reader and the
 * returned record is compared. A script carries state from one read to the next, such as its
 * resource list, collision list and error counts, and the child name counter is shared by all
 * scripts, so the order of reads matters. The later tests cover the equipment slot tables, the
 * slot selection and the shared set of item scripts.
 */
#include "Game/Pawn/PawnScript.h"

#include <gtest/gtest.h>

#include "Game/Pawn/EquipSlots.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/XmlDocument.h"
#include "tests/support/ThrownText.h"

#include <bit>
#include <string>
#include <vector>

namespace {

using TestSupport::BinaryXmlWriter;

// One pack of documents and its head, kept alive together.
struct Pack {
    // The head is loaded from these bytes, so they must not be changed or freed while the head is
    // in use.
    std::vector<std::uint8_t> image;
    DataPack::Head head;
};

std::unique_ptr<Pack> packOf(const std::vector<std::pair<std::string, BinaryXmlWriter*>>& documents) {
    TestSupport::DataPackWriter writer;
    for (const auto& [name, doc] : documents) {
        writer.addDocument(name, "Pawn", doc->build());
    }
    // The pack is built on the heap so that the head and the image keep their addresses when the
    // pointer is returned. The image must be in its final place before load is given its data
    // pointer.
    auto pack = std::make_unique<Pack>();
    pack->image = writer.build();
    pack->head.load(pack->image.data(), static_cast<std::uint32_t>(pack->image.size()));
    return pack;
}

// The pack is gone when this returns, while the tests go on to look at the script, so what they
// compare has to be the script's own data. Each document read this way is named "test".
void read(CPawnScript& script, BinaryXmlWriter& doc) {
    auto pack = packOf({{"test", &doc}});
    script.Load(pack->head, "test");
}

// Puts the change directly under the root, with no volume around it. Key 87 carries the operation
// and key 69 the category.
void collisionChange(BinaryXmlWriter& doc, const char* operation, const char* kind) {
    const auto e = doc.element(doc.root(), 49);
    doc.hashOf(e, 87, operation).hashOf(e, 69, kind);
}

using TestSupport::thrownText;

TEST(PawnTagHandlers, SixtySixFilledEntries) {
    // Valid tags run from 0 to 65, which makes 66 the first tag without a handler.
    // DispatchSkipsLargeTagsWithTheirSubtreeAndReadsDepthFirst uses exactly that value.
    ASSERT_EQ(PawnTagHandlers.size(), 66u);
    for (PawnTagHandler handler : PawnTagHandlers) {
        EXPECT_NE(handler, nullptr);
    }
}

// Mask and group are separate and need not match. Block has mask 0x1 but group 0x3, which is the
// Object and Field groups together, while Field and BossSafeZone have a group and no mask.
TEST(CollisionKindTable, TwelveCategoriesWithTheirMaskAndGroupBits) {
    const struct {
        const char* kind;
        std::uint32_t mask;
        std::uint32_t group;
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
        // at() throws for a category the table lacks, so a missing row fails here instead of being
        // inserted as zero.
        const auto& bits = CollisionKindTable.at(CHashWrap(row.kind));
        EXPECT_EQ(bits.first, row.mask);
        EXPECT_EQ(bits.second, row.group);
    }
    EXPECT_EQ(CollisionOperation::Set, Xellib::hashName("set"));
    EXPECT_EQ(CollisionOperation::Add, Xellib::hashName("add"));
    EXPECT_EQ(CollisionOperation::Sub, Xellib::hashName("sub"));
}

TEST(PawnScript, DispatchSkipsLargeTagsWithTheirSubtreeAndReadsDepthFirst) {
    // Resource elements list their packs in the order they are read.
    BinaryXmlWriter doc;
    // Returns the new element so that calls can be nested; the inner call's element then becomes
    // the parent of the outer one.
    auto listing = [&](BinaryXmlWriter::NodeId parent, const char* file) {
        const auto e = doc.element(parent, 12);
        doc.hashOf(e, 1, file);
        return e;
    };
    // The listing sits below a tag that has no handler, so its name must not turn up in the list.
    listing(doc.element(doc.root(), 66), "skipped");
    const auto parent = doc.element(doc.root(), 21);
    // Here a contains b. The parent is listed before its child, and both come before their later
    // sibling c, which gives a, b, c.
    listing(listing(parent, "a"), "b");
    // Text between elements has to be stepped over without ending the walk through the siblings.
    doc.text(parent, "between");
    listing(parent, "c");
    doc.element(doc.root(), 200);
    // Guards the range check at the other end: a signed comparison against the table size alone
    // would let -1 through as an index.
    listing(doc.element(doc.root(), 0xFFFFFFFFu), "negative"); // tag -1
    doc.text(doc.root(), "value");
    listing(doc.root(), "d");
    CPawnScript script(nullptr);
    read(script, doc);
    EXPECT_EQ(script.ResourceList(), (std::vector<CHashWrap>{"a", "b", "c", "d"}));
    EXPECT_EQ(script.GetName(), CHashWrap("test"));
}

// A document whose first element is handed to a reader directly, so its record can be checked.
struct Element {
    // The document is built over the byte buffer, so an Element must outlive the nodes taken from
    // it.
    explicit Element(BinaryXmlWriter& doc) : bytes(doc.build()), document(bytes.data(), size()) {}
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes.size()); }
    // Gives the first element under the root; tests with several elements go on from it with
    // NextSibling.
    CXmlNode node() const { return CXmlNode::Root(document).FirstChild(); }
    // Must stay declared before document. Members are initialised in declaration order, and
    // document needs both the data pointer and the size of this buffer.
    std::vector<std::uint8_t> bytes;
    CXmlDocument document;
};

// Compares exactly, without the tolerance of EXPECT_FLOAT_EQ, so a value that took a different
// rounding path fails.
void expectScriptVector(const Xellib::Vector4& v, float x, float y, float z, float w) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}

// A part takes a number from the counter even when the document names it. If n is 5, the unnamed
// element takes 5, the one named "own" uses up 6, and the next unnamed part becomes child7.
TEST(PawnScript, PartNamesDrawTheCounterAlsoWhenNamedAndNameTheCacheAndBinding) {
    BinaryXmlWriter doc;
    doc.element(doc.root(), 32);
    doc.string(doc.element(doc.root(), 32), 0, "own");
    // Read just before the load because the counter is static and earlier tests may have moved it.
    const std::uint32_t n = CPawnScript::ChildNameCounter();
    CPawnScript script(nullptr);
    read(script, doc);
    EXPECT_EQ(CPawnScript::ChildNameCounter(), n + 2);
    // The cache holds the last part read, so it shows the second element's name, which is also
    // copied into the binding as the child name.
    EXPECT_STREQ(script.currentCache.name.GetString(), "own");
    EXPECT_STREQ(script.currentCache.bind.childName.GetString(), "own");

    BinaryXmlWriter unnamed;
    unnamed.element(unnamed.root(), 64);
    const Element e(unnamed);
    const auto volume = script.ReadReceiveVolume(e.node());
    EXPECT_STREQ(volume.name.GetString(), ("child" + std::to_string(n + 2)).c_str());
}

// Transform elements inside a volume write both the volume's record and the cache nested in it.
// Empty ones still give values: a position of 0, 0, 0 with w 1 and a scale of 1, 1, 1 with w 0.
TEST(PawnScript, TransformElementsWriteTheCacheAndTheVolume) {
    BinaryXmlWriter doc;
    const auto volume = doc.element(doc.root(), 32);
    doc.element(volume, 13);
    // Keys 54, 55 and 56 are x, y and z. Rotations are written in degrees and stored in radians.
    doc.real(doc.element(volume, 14), 54, 90.0f);
    doc.element(volume, 15);
    CPawnScript script(nullptr);
    const Element e(doc);
    const auto got = script.ReadVolume(e.node());
    // The factor is fixed by its bits because it lies slightly above pi / 180: 90 degrees give
    // 1.5707970, where half of pi is 1.5707963. The exact comparison below would reject a reader
    // that used the rounded quotient.
    const float radians = 90.0f * std::bit_cast<float>(0x3C8EFA39u);
    EXPECT_FLOAT_EQ(radians, 1.5707970f);
    expectScriptVector(got.record.position, 0, 0, 0, 1);
    expectScriptVector(got.record.rotation, radians, 0, 0, 0);
    expectScriptVector(got.record.scale, 1, 1, 1, 0);
    EXPECT_EQ(got.record.transformGiven, 1);
    expectScriptVector(got.record.cache.position, 0, 0, 0, 1);
    expectScriptVector(got.record.cache.rotation, radians, 0, 0, 0);
    expectScriptVector(got.record.cache.scale, 1, 1, 1, 0);

    // Outside any record only the cache takes the values.
    BinaryXmlWriter top;
    // Key 55 alone sets y to 3; x and z fall back to 0 and w to 1.
    top.real(top.element(top.root(), 13), 55, 3.0f);
    CPawnScript other(nullptr);
    read(other, top);
    expectScriptVector(other.currentCache.position, 0, 3, 0, 1);
}

// A capsule stores its radius in x and half its height in y, so a height of 2.0 gives 1.0, while
// the cache keeps the full height. A capsule without keys is still a capsule, with both measures
// 0. The shape element sets just the three sizes, so the kind stays unset and the cache keeps its
// 0.5 and 1.0.
TEST(PawnScript, ShapeAndCapsuleSizeTheVolume) {
    const struct {
        const char* name;
        std::uint32_t tag;
        std::vector<std::pair<std::uint32_t, float>> keys;
        float size[4];
        const char* kind;
        float radius;
        float height;
    } rows[] = {
        {"capsule", 33, {{67, 0.5f}, {68, 2.0f}}, {0.5f, 1.0f, 0, 0}, "Capsule", 0.5f, 2.0f},
        {"empty capsule", 33, {}, {0, 0, 0, 0}, "Capsule", 0.0f, 0.0f},
        {"shape", 53, {{54, 1.0f}, {55, 2.0f}, {56, 3.0f}}, {1, 2, 3, 0}, nullptr, 0.5f, 1.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BinaryXmlWriter doc;
        const auto child = doc.element(doc.element(doc.root(), 32), row.tag);
        for (const auto& [key, value] : row.keys) {
            doc.real(child, key, value);
        }
        CPawnScript script(nullptr);
        const Element e(doc);
        const auto read = script.ReadVolume(e.node());
        expectScriptVector(read.record.size, row.size[0], row.size[1], row.size[2], row.size[3]);
        EXPECT_EQ(read.record.shapeKind, row.kind != nullptr ? CHashWrap(row.kind) : CHashWrap());
        EXPECT_EQ(read.record.cache.capsuleRadius, row.radius);
        EXPECT_EQ(read.record.cache.capsuleHeight, row.height);
    }
}

// Each step combines the category's table bits with what is already there. Attack (mask 0x4, group
// 0x4) plus Block (0x1, 0x3) gives mask 0x5 and group 0x7. The cache's collision bits follow the
// mask and not the group, which is why BossSafeZone leaves them at 0.
TEST(PawnScript, CollisionCategoriesSetAddAndRemoveMaskGroupAndBits) {
    const struct {
        std::vector<std::pair<const char*, const char*>> steps;
        std::uint32_t bits;
        std::uint32_t mask;
        std::uint32_t group;
    } rows[] = {
        {{{"set", "Item"}}, 0x2000, 0x2000, 0x2000},
        {{{"set", "Attack"}, {"add", "Block"}}, 0x5, 0x5, 0x7},
        {{{"set", "Object"}, {"add", "Item"}, {"sub", "Item"}}, 0x1, 0x1, 0x1},
        {{{"set", "BossSafeZone"}}, 0x0, 0x0, 0x10000},
        {{{"set", "Item"}, {"mul", "Block"}}, 0x2000, 0x2000, 0x2000},
        {{{"set", "Item"}, {nullptr, "Block"}, {"add", nullptr}}, 0x2000, 0x2000, 0x2000},
    };
    for (const auto& row : rows) {
        BinaryXmlWriter doc;
        const auto volume = doc.element(doc.root(), 32);
        // An unknown operation such as "mul", or an element lacking its operation or its category,
        // leaves the bits as they were.
        for (const auto& [operation, kind] : row.steps) {
            const auto e = doc.element(volume, 49);
            if (operation != nullptr) {
                doc.hashOf(e, 87, operation);
            }
            if (kind != nullptr) {
                doc.hashOf(e, 69, kind);
            }
        }
        CPawnScript script(nullptr);
        const Element e(doc);
        const auto read = script.ReadVolume(e.node());
        EXPECT_EQ(read.record.cache.collisionBits, row.bits);
        EXPECT_EQ(read.record.mask, row.mask);
        EXPECT_EQ(read.record.group, row.group);
    }
    BinaryXmlWriter unknown;
    // With a valid operation, an unknown category is an error: the table lookup throws and the
    // exception leaves Load.
    collisionChange(unknown, "add", "Water");
    CPawnScript script(nullptr);
    EXPECT_EQ(thrownText([&] { read(script, unknown); }), "invalid unordered_map<K, T> key");
}

// Six models are offered for five slots. The sixth is refused and counted, and the read itself
// goes on without an exception.
TEST(PawnScript, ModelsFillFiveSlotsListEachPackOnceAndRefuseMore) {
    BinaryXmlWriter doc;
    const auto volume = doc.element(doc.root(), 32);
    // Makes A stand for B. The first model asks for A and is stored as B; the others use a name
    // without an alias.
    const auto alias = doc.element(volume, 48);
    doc.hashOf(alias, 109, "A").hashOf(alias, 110, "B");
    for (int i = 0; i < 6; ++i) {
        const auto e = doc.element(volume, 45);
        // i / 2 names each pack twice (0, 0, 1, 1, 2, 2), so the list of three shows that repeated
        // packs are dropped.
        doc.hashOf(e, 1, "pack" + std::to_string(i / 2)).hashOf(e, 82, i == 0 ? "A" : "model");
        // Gives the physics name and index to the second model alone; the first shows the default
        // index of -1.
        if (i == 1) {
            doc.string(e, 94, "physics").integer(e, 95, 2);
        }
    }
    CPawnScript script(nullptr);
    const Element e(doc);
    const auto read = script.ReadVolume(e.node());
    const CPawnCache& cache = read.record.cache;
    ASSERT_EQ(cache.modelCount, 5);
    EXPECT_EQ(cache.models[0].modelName, CHashWrap("B"));
    EXPECT_EQ(cache.models[0].bustPhysicsIndex, -1);
    EXPECT_EQ(cache.models[1].physicsName, "physics");
    EXPECT_EQ(cache.models[1].bustPhysicsIndex, 2);
    EXPECT_EQ(cache.models[4].resourceName, CHashWrap("pack2"));
    EXPECT_EQ(script.RefusedElements(), 1u);
    EXPECT_EQ(script.ResourceList(), (std::vector<CHashWrap>{"pack0", "pack1", "pack2"}));

    // The next part starts with no models.
    BinaryXmlWriter next;
    // Read with the same script, so models left over from the volume above would show up in the
    // count.
    next.element(next.root(), 32);
    const Element again(next);
    EXPECT_EQ(script.ReadVolume(again.node()).record.cache.modelCount, 0);
}

// A second binding element changes the keys it has and leaves the rest. The parent and the delay
// of 2.0 come from the first element, while the joint and the cleared position channel come from
// the second.
TEST(PawnScript, BindingKeepsWhatItsElementLeavesOut) {
    BinaryXmlWriter doc;
    const auto volume = doc.element(doc.root(), 32);
    const auto first = doc.element(volume, 35);
    doc.string(first, 3, "parent").string(first, 4, "jointA").real(first, 81, 2.0f);
    const auto second = doc.element(volume, 35);
    doc.string(second, 4, "jointB").integer(second, 104, 0);
    const auto masks = doc.element(volume, 37);
    // Key 3 gives the source of the vertex mask; with no other key the target stays unset.
    doc.string(masks, 3, "from");
    const auto decal = doc.element(volume, 47);
    // Key 101 goes to the second component of the decal vector, and the other three stay at 1.
    doc.real(decal, 101, 0.5f).integer(decal, 108, 1);
    CPawnScript script(nullptr);
    const Element e(doc);
    const auto read = script.ReadVolume(e.node());
    // The binding is written to the record and to its cache, and both copies must agree.
    for (const CBindChildSetting* bind : {&read.record.bind, &read.record.cache.bind}) {
        EXPECT_STREQ(bind->parentName.GetString(), "parent");
        EXPECT_EQ(bind->jointName, "jointB");
        EXPECT_EQ(bind->releaseDelay, 2.0f);
        EXPECT_EQ(bind->followPosition, 0);
        EXPECT_EQ(bind->followRotation, 1);
        EXPECT_EQ(bind->followScale, 1);
    }
    EXPECT_STREQ(read.record.cache.vertexMaskFrom.GetString(), "from");
    EXPECT_TRUE(read.record.cache.vertexMaskTo.IsNone());
    expectScriptVector(read.record.cache.decalVector, 1.0f, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(read.record.cache.decalFlag, 1);
}

// The volumes are siblings in one document and at steps through them, so the checks must stay in
// the order in which the elements were added.
TEST(PawnScript, VolumeElementsReadTheirOwnKeys) {
    BinaryXmlWriter doc;
    const auto root = doc.root();
    doc.hashOf(doc.element(root, 32), 51, "Touch");
    // Without key 146 the damage volume does not react to tension; the next element sets it.
    doc.element(root, 54);
    doc.integer(doc.element(root, 54), 146, 1);
    const auto send = doc.element(root, 63);
    doc.hashOf(send, 136, "Name").hashOf(send, 137, "Key");
    doc.string(doc.element(root, 65), 80, "Dark");
    const Element e(doc);
    CPawnScript script(nullptr);
    CXmlNode at = e.node();
    EXPECT_EQ(script.ReadVolume(at).record.contactEvent, CHashWrap("Touch"));
    at = at.NextSibling();
    EXPECT_EQ(script.ReadDamageVolume(at).record.reactsToTension, 0);
    at = at.NextSibling();
    EXPECT_EQ(script.ReadDamageVolume(at).record.reactsToTension, 1);
    at = at.NextSibling();
    const auto sent = script.ReadSendVolume(at).record;
    EXPECT_EQ(sent.sendName, CHashWrap("Name"));
    EXPECT_EQ(sent.sendKey, CHashWrap("Key"));
    at = at.NextSibling();
    // Neither weight nor priority is in the element, so both take their default of 1.
    const auto post = script.ReadPostVolume(at).record;
    EXPECT_STREQ(post.postEffect.name.GetString(), "Dark");
    EXPECT_EQ(post.postEffect.weight, 1.0f);
    EXPECT_EQ(post.postEffect.priority, 1u);
}

// These readers are free functions that need no script. Empty elements show the defaults alone,
// and the others give a few keys to show that the remaining fields keep theirs.
TEST(PawnScriptRecords, GameplayElementsFillTheirDefaults) {
    BinaryXmlWriter doc;
    const auto root = doc.root();
    doc.element(root, 9);
    doc.element(root, 11);
    // Key 15 replaces the berserk melee scale; overMeleeScale and healthDrain are left to their
    // defaults.
    doc.real(doc.element(root, 10), 15, 20.0f);
    const auto exp = doc.element(root, 52);
    // Keys 111 and 114 fill entries 0 and 3. The first is stored as it stands, while the second is
    // a percentage, so 25 becomes 0.25.
    doc.real(exp, 111, 3.0f).real(exp, 114, 25.0f);
    const auto stun = doc.element(root, 19);
    doc.real(stun, 74, 2.0f);
    const Element e(doc);
    CXmlNode at = e.node();

    const CHealthSetting health = ReadHealthSetting(at);
    EXPECT_EQ(health.initialValue, 100.0f);
    EXPECT_EQ(health.minimum, 0.0f);
    EXPECT_EQ(health.maximum, 100.0f);
    EXPECT_TRUE(health.name.IsNone());
    EXPECT_EQ(health.subscribeEmpty, 1);
    EXPECT_EQ(health.subscribeFull, 1);

    at = at.NextSibling();
    const CCoolSetting cool = ReadCoolSetting(at);
    EXPECT_EQ(cool.startScale, 1.3f);
    EXPECT_EQ(cool.maxScale, 2.0f);
    EXPECT_EQ(cool.coolSpeed, 1.35f);
    EXPECT_EQ(cool.rampHits, 50);

    at = at.NextSibling();
    const TBerserk::Setting berserk = ReadBerserkSetting(at);
    EXPECT_EQ(berserk.berserkMeleeScale, 20.0f);
    EXPECT_EQ(berserk.overMeleeScale, 10.0f);
    EXPECT_EQ(berserk.healthDrain, -0.01f);

    at = at.NextSibling();
    const CExpSetting experience = ReadExpSetting(at);
    EXPECT_EQ(experience.values[0], 3.0f);
    EXPECT_FLOAT_EQ(experience.values[3], 0.25f);
    EXPECT_EQ(experience.values[4], 0.0f);

    at = at.NextSibling();
    const CStunSetting stunSetting = ReadStunSetting(at);
    EXPECT_EQ(stunSetting.stunTime, 2.0f);
    EXPECT_EQ(stunSetting.balanceRecoverTime, 5.0f);

    // The whole document reads through the walk; the experience element names its part.
    const std::uint32_t n = CPawnScript::ChildNameCounter();
    // Of the five elements just one draws a child name, so the counter moves by 1 and not by 5.
    CPawnScript script(nullptr);
    read(script, doc);
    EXPECT_EQ(CPawnScript::ChildNameCounter(), n + 1);
    EXPECT_STREQ(script.currentCache.name.GetString(), ("child" + std::to_string(n)).c_str());
}

// Movement, damage sphere and shake belong to the character being read, but the collisions add up
// in the script over all the characters read so far.
TEST(PawnScript, CharactersTakeMovementDamageSphereShakeAndEveryCollisionSoFar) {
    BinaryXmlWriter doc;
    const auto first = doc.element(doc.root(), 1);
    const auto collision = doc.element(first, 3);
    doc.real(collision, 67, 0.3f).integer(collision, 126, 1);
    doc.real(doc.element(collision, 13), 55, 1.0f);
    // A collision without size keys is still added to the list, marked as having no size and no
    // kind.
    doc.element(first, 3);
    doc.real(doc.element(first, 38), 67, 0.8f);
    const auto second = doc.element(doc.root(), 1);
    // Key 63 sets movement value 1; value 0 keeps its default of 0.07.
    doc.real(doc.element(second, 2), 63, 0.2f);
    // Key 152 goes to shake2, which is 1 when left out, as the first character shows. Key 153 goes
    // to the first entry of shakeRest.
    doc.integer(second, 152, 0).real(second, 153, 0.7f);
    CPawnScript script(nullptr);
    const Element e(doc);
    const auto one = script.ReadCharacter(e.node()).record;
    EXPECT_EQ(one.movement.given, 0);
    EXPECT_EQ(one.damageVolume.shapeKind, CHashWrap("Sphere"));
    expectScriptVector(one.damageVolume.size, 0.8f, 0, 0, 0);
    ASSERT_EQ(one.characterCollisions.size(), 2u);
    const CCharacterCollisionSetting& sized = one.characterCollisions[0];
    EXPECT_EQ(sized.sizeGiven, 1);
    expectScriptVector(sized.size, 0.3f, 1.0f, 0, 0);
    EXPECT_EQ(sized.shapeKind, CHashWrap("Sphere"));
    EXPECT_EQ(sized.switch1, 1);
    expectScriptVector(sized.position, 0, 1, 0, 1);
    EXPECT_EQ(one.characterCollisions[1].sizeGiven, 0);
    EXPECT_TRUE(one.characterCollisions[1].shapeKind.IsNone());
    EXPECT_EQ(one.shake2, 1);

    // Must be read after the first character with the same script. This one has no collision
    // element of its own, so its two collisions are the first one's, while the damage sphere is
    // not carried over.
    const auto two = script.ReadCharacter(e.node().NextSibling()).record;
    EXPECT_EQ(two.movement.given, 1);
    EXPECT_EQ(two.movement.values[1], 0.2f);
    EXPECT_EQ(two.movement.values[0], 0.07f);
    EXPECT_TRUE(two.damageVolume.shapeKind.IsNone());
    EXPECT_EQ(two.characterCollisions.size(), 2u);
    EXPECT_EQ(two.shake2, 0);
    EXPECT_EQ(two.shake1, 2.0f);
    EXPECT_EQ(two.shakeRest[0], 0.7f);
    EXPECT_EQ(two.shakeRest[1], 0.045f);
}

TEST(PawnScript, BodyElementsListTheirPacks) {
    BinaryXmlWriter doc;
    // An element with tag 0 lists its pack even when the name is missing, which accounts for the
    // empty entry at the head of the expected list.
    doc.element(doc.root(), 0);
    const auto field = doc.element(doc.root(), 0);
    // Both packs of an element are listed, in the order of keys 1 and 75.
    doc.hashOf(field, 1, "stage").hashOf(field, 75, "extra");
    const auto face = doc.element(doc.root(), 43);
    doc.hashOf(face, 96, "motion").hashOf(face, 98, "lips");
    // A model nested in another element adds its pack too, although nothing is loaded for it as a
    // volume.
    doc.hashOf(doc.element(doc.element(doc.root(), 50), 45), 1, "box");
    CPawnScript script(nullptr);
    read(script, doc);
    EXPECT_EQ(script.ResourceList(),
              (std::vector<CHashWrap>{CHashWrap(), "stage", "extra", "motion", "lips", "box"}));
}

// Fills the table past its end: 1 + 1 + 99 = 101 level entries for 100 places.
TEST(PawnScript, LevelEntriesFillTheLevelTableInOrderUpToAHundred) {
    BinaryXmlWriter doc;
    const auto first = doc.element(doc.root(), 17);
    // Values for keys 22 to 29 in order. Keys 22 and 25 are percentages, so 150 becomes 1.5 and 80
    // becomes 0.8; the rest are stored unchanged.
    const float values[] = {150.0f, 1.5f, 0.5f, 80.0f, 30.0f, 40.0f, 7.0f, 9.0f};
    for (std::uint32_t key = 22; key <= 29; ++key) {
        doc.real(first, key, values[key - 22]);
    }
    doc.hashOf(first, 30, "Life").real(first, 31, 0.25f); // upper absent: 1.0
    doc.integer(first, 33, 0).real(first, 34, 0.5f);      // a zero name adds no range
    doc.hashOf(first, 39, "Guard").real(first, 40, 0.1f).real(first, 41, 0.6f);
    doc.real(doc.element(doc.root(), 17), 22, 200.0f); // keys 23-29 missing: 0, reported once
    // Each of these has all eight keys, so they add nothing to the count of missing attributes
    // checked below.
    for (int i = 2; i < 101; ++i) {
        const auto e = doc.element(doc.root(), 17);
        for (std::uint32_t key = 22; key <= 29; ++key) {
            doc.real(e, key, 1.0f);
        }
    }
    CPawnScript script(nullptr);
    // The last entry fails the array's range check and the exception leaves Load. The 100 entries
    // before it stay readable, and the checks below depend on that.
    EXPECT_EQ(thrownText([&] { read(script, doc); }), "invalid array<T, N> subscript");
    ASSERT_EQ(script.LevelGroupCount(), 100u);
    const CLevelGroup& level = script.LevelGroups()[0];
    EXPECT_FLOAT_EQ(level.meleeScale, 1.5f);
    EXPECT_EQ(level.mainWeaponFactor, 1.5f);
    EXPECT_EQ(level.subWeaponFactor, 0.5f);
    EXPECT_FLOAT_EQ(level.defenseScale, 0.8f);
    EXPECT_EQ(level.balanceMaximum, 30.0f);
    EXPECT_EQ(level.stunMaximum, 40.0f);
    EXPECT_EQ(level.armorMaximum, 7.0f);
    EXPECT_EQ(level.ecstasyMaximum, 9.0f);
    EXPECT_EQ(level.index, 0);
    // Two of the three named ranges remain, keyed by the hash of their name.
    ASSERT_EQ(level.namedRanges.size(), 2u);
    EXPECT_EQ(level.namedRanges.at(CHashWrap("Life").GetHash()).lower, 0.25f);
    EXPECT_EQ(level.namedRanges.at(CHashWrap("Life").GetHash()).upper, 1.0f);
    EXPECT_EQ(level.namedRanges.at(CHashWrap("Guard").GetHash()).upper, 0.6f);

    const CLevelGroup& second = script.LevelGroups()[1];
    EXPECT_EQ(second.index, 1);
    EXPECT_FLOAT_EQ(second.meleeScale, 2.0f);
    EXPECT_EQ(second.mainWeaponFactor, 0.0f);
    EXPECT_EQ(second.ecstasyMaximum, 0.0f);
    // Seven are the keys 23 to 29 of the second entry. The upper bound left out of the "Life"
    // range has a default and is not counted.
    EXPECT_EQ(script.MissingAttributes(), 7u);
    EXPECT_EQ(script.LevelGroups()[99].index, 99);
}

// Each element with keys is followed, where defaults matter, by an empty one of the same tag. The
// reads must follow the order of the document because at moves on by one sibling at a time.
TEST(PawnScript, ActionEffectWeaponAndPostElementsReadTheirRecords) {
    BinaryXmlWriter doc;
    const auto root = doc.root();
    const auto action = doc.element(root, 8);
    doc.string(action, 0, "Act")
        .hashOf(action, 1, "em_act")
        .string(action, 85, "Idle")
        .integer(action, 132, 0);
    doc.element(root, 8);
    const auto effect = doc.element(root, 5);
    doc.string(effect, 2, "fx_glow").integer(effect, 53, 1);
    doc.real(doc.element(effect, 13), 55, 2.0f);
    doc.element(root, 5); // its effect name is missing
    const auto weapon = doc.element(root, 27);
    doc.hashOf(weapon, 70, "Sword").real(weapon, 71, 0.2f).real(weapon, 129, 0.3f).integer(weapon, 72, 1);
    const auto order = doc.element(root, 62);
    doc.string(order, 133, "Jump").string(order, 134, "Land");
    const auto post = doc.element(root, 31);
    doc.string(post, 0, "mist").string(post, 80, "Fog").real(post, 81, 0.5f);
    doc.element(root, 31);
    const Element e(doc);
    CPawnScript script(nullptr);
    CXmlNode at = e.node();

    const auto manager = script.ReadActionManager(at);
    EXPECT_STREQ(manager.name.GetString(), "Act");
    EXPECT_EQ(manager.resourceName, CHashWrap("em_act"));
    EXPECT_STREQ(manager.firstAction.GetString(), "Idle");
    // Key 132 turned off the sub weapon's reload alone; reloading is on for both weapons by
    // default.
    EXPECT_EQ(manager.setting.mainWeaponCanReload, 1);
    EXPECT_EQ(manager.setting.subWeaponCanReload, 0);
    EXPECT_EQ(script.ResourceList(), std::vector<CHashWrap>{"em_act"});
    at = at.NextSibling();
    const auto bare = script.ReadActionManager(at);
    EXPECT_TRUE(bare.firstAction.IsNone());
    EXPECT_EQ(bare.setting.mainWeaponCanReload, 1);
    EXPECT_EQ(bare.setting.subWeaponCanReload, 1);

    at = at.NextSibling();
    // Taken right before the read, as the effect has no name of its own and will get this number.
    const std::uint32_t n = CPawnScript::ChildNameCounter();
    const auto glow = script.ReadEffect(at);
    // The effect record is a pair: the effect request with its keep-alive flag, and the cache that
    // places it. The cache carries the same name as the part.
    EXPECT_EQ(glow.record.first.request.name, "fx_glow");
    EXPECT_EQ(glow.record.first.keepAlive, 1);
    expectScriptVector(glow.record.second.position, 0, 2, 0, 1);
    EXPECT_EQ(glow.record.second.name, glow.name);
    EXPECT_STREQ(glow.name.GetString(), ("child" + std::to_string(n)).c_str());
    // Still 0 although the second action element had no keys at all; those may be absent without
    // being counted.
    EXPECT_EQ(script.MissingAttributes(), 0u);
    at = at.NextSibling();
    const auto unnamed = script.ReadEffect(at);
    EXPECT_TRUE(unnamed.record.first.request.name.empty());
    EXPECT_EQ(unnamed.record.first.keepAlive, 0);
    // The w of 0 shows that no position element was read. The previous effect's 0, 2, 0, 1 must
    // not leak into this one.
    expectScriptVector(unnamed.record.second.position, 0, 0, 0, 0); // a fresh cache
    // The one missing attribute is the effect's name.
    EXPECT_EQ(script.MissingAttributes(), 1u);

    at = at.NextSibling();
    const CWeaponSetting sword = ReadWeaponSetting(at);
    EXPECT_EQ(sword.name, CHashWrap("Sword"));
    EXPECT_EQ(sword.sharpnessDownOffset, 0.2f);
    EXPECT_EQ(sword.reloadShare, 0.3f);
    EXPECT_EQ(sword.isMain, 1);
    EXPECT_EQ(sword.powerUp, 0);

    at = at.NextSibling();
    const CActionOrder jump = ReadImmediateActionOrder(at);
    EXPECT_STREQ(jump.slots[0].action.GetString(), "Jump");
    EXPECT_STREQ(jump.slots[1].action.GetString(), "Land");
    // The element gives just the two action names. The priority and the flags are not in the
    // document and come from the reader or the order's defaults.
    EXPECT_EQ(jump.priority, 33);
    EXPECT_EQ(jump.runningPriority, 0);
    EXPECT_FALSE(jump.resolveThroughSelecter);
    EXPECT_TRUE(jump.selectNow);
    EXPECT_FALSE(jump.noEnd);
    EXPECT_FALSE(jump.keep);

    at = at.NextSibling();
    const auto mist = script.ReadLocalPost(at);
    EXPECT_STREQ(mist.name.GetString(), "mist");
    EXPECT_STREQ(mist.record.postEffect.name.GetString(), "Fog");
    EXPECT_EQ(mist.record.postEffect.weight, 0.5f);
    EXPECT_EQ(mist.record.postEffect.priority, 1u);
    at = at.NextSibling();
    const auto plain = script.ReadLocalPost(at);
    EXPECT_EQ(plain.record.postEffect.weight, 1.0f);
    EXPECT_TRUE(plain.record.postEffect.name.IsNone());
}

// Works out a slot name from the layout, independently of the table. Below 18, six names repeat
// three times, so index 8 gives 8 % 6 = 2, Costume0002. From 18 on, each block of nine has its own
// digit and repeats three names: index 53 gives 35 / 9 = 3 and 35 % 3 = 2, Costume1302.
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
    // Literal names at the block edges, so that a mistake in the helper cannot hide the same
    // mistake in the table.
    EXPECT_EQ(CostumeSlotNames[0], CHashWrap("Costume0000"));
    EXPECT_EQ(CostumeSlotNames[6], CHashWrap("Costume0000"));
    EXPECT_EQ(CostumeSlotNames[12], CHashWrap("Costume0000"));
    EXPECT_EQ(CostumeSlotNames[18], CHashWrap("Costume1000"));
    EXPECT_EQ(CostumeSlotNames[53], CHashWrap("Costume1302"));

    ASSERT_EQ(WeaponSlotNames.size(), 12u);
    const char* four[] = {"MainWeaponA", "MainWeaponB", "SubWeaponA", "SubWeaponB"};
    for (std::size_t i = 0; i < 12; ++i) {
        // The four names repeat, so index 6 is SubWeaponA again.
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
    // A new script already has the first costume and the A weapons selected, before any call.
    EXPECT_EQ(selected(), (std::vector<std::string>{"Costume0000", "MainWeaponA", "SubWeaponA"}));

    // An index of -1 selects nothing for its group. Each call replaces the whole selection, so the
    // default weapons are gone here.
    script.SelectEquipResources(5, -1, -1);
    EXPECT_EQ(selected(), (std::vector<std::string>{"Costume0102"}));
    script.SelectEquipResources(1, 6, -1); // a main weapon index of 6 names a sub slot
    EXPECT_EQ(selected(), (std::vector<std::string>{"Costume0001", "SubWeaponA"}));
    // Giving a sub weapon index also selects EquipEkoSubWeapon, which the default selection does
    // not have although it includes a sub weapon.
    script.SelectEquipResources(-1, -1, 3);
    EXPECT_EQ(selected(), (std::vector<std::string>{"SubWeaponB", "EquipEkoSubWeapon"}));
    EXPECT_TRUE(script.ResourceList().empty()); // slots are not files
    CPawnScript actor(nullptr);
    // The copy replaces the new script's default selection and does not merge with it, so
    // Costume0000 is gone.
    actor.CopySelectedSlots(script);
    EXPECT_TRUE(actor.IsSlotSelected(CHashWrap("SubWeaponB")));
    EXPECT_FALSE(actor.IsSlotSelected(CHashWrap("Costume0000")));

    // 54 and 12 are the first indices past the costume and weapon tables; they throw instead of
    // being ignored like -1.
    EXPECT_EQ(thrownText([&] { script.SelectEquipResources(54, -1, -1); }), "invalid array<T, N> subscript");
    EXPECT_EQ(thrownText([&] { script.SelectEquipResources(-1, 12, -1); }), "invalid array<T, N> subscript");
}

TEST(EquipSlots, ItemScriptsLoadByNameAndReplaceTheEarlierSet) {
    const char* names[] = {"prop_item00_cure",   "prop_item01_pow",      "prop_item02_rapid",
                           "prop_item03_maga",   "prop_item04_recovery", "prop_item05_kakera",
                           "prop_item06_kekkai", "prop_item07_rainbow",  "orb00_yellow",
                           "orb01_red"};
    // Sized up front because the entries keep pointers to its elements; a vector that grew later
    // would leave them dangling.
    std::vector<BinaryXmlWriter> docs(10);
    std::vector<std::pair<std::string, BinaryXmlWriter*>> entries;
    for (std::size_t i = 0; i < 10; ++i) {
        // Document i gets i level entries, so the level count proves that each slot loaded its own
        // document and not a neighbour's.
        for (std::size_t level = 0; level < i; ++level) {
            docs[i].element(docs[i].root(), 17); // told apart by the length of their level tables
        }
        entries.emplace_back(names[i], &docs[i]);
    }
    auto pack = packOf(entries);

    for (std::size_t i = 0; i < 10; ++i) {
        // The item scripts are shared by the whole process, so this needs them not to be loaded
        // yet, or to have been released.
        EXPECT_EQ(GetItemPawnScript(i), nullptr);
    }
    LoadItemPawnScripts(pack->head, nullptr);
    std::vector<CPawnScript*> first;
    for (std::size_t i = 0; i < 10; ++i) {
        CPawnScript* script = GetItemPawnScript(i);
        ASSERT_NE(script, nullptr);
        EXPECT_STREQ(script->GetName().GetString(), names[i]);
        EXPECT_EQ(script->LevelGroupCount(), i);
        first.push_back(script);
    }
    // Loading again without a release in between must leave all ten slots filled under the same
    // names. Pointers taken before this call should not be used after it.
    LoadItemPawnScripts(pack->head, nullptr);
    for (std::size_t i = 0; i < 10; ++i) {
        ASSERT_NE(GetItemPawnScript(i), nullptr);
        EXPECT_STREQ(GetItemPawnScript(i)->GetName().GetString(), names[i]);
    }
    EXPECT_EQ(thrownText([] { GetItemPawnScript(10); }), "invalid array<T, N> subscript");
    // Empties every slot again, which also puts the shared set back to the state this test started
    // from.
    ReleaseItemPawnScripts();
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(GetItemPawnScript(i), nullptr);
    }
}

} // namespace
