/*
 * Walks binary XML images with CXmlReader and checks the node views it hands out. Walk passes
 * OnNode the first child of the root; from there a reader follows FirstChild and NextSibling until
 * a view says IsEnd, and reads attributes by key or by iteration. BinaryXmlWriter builds the
 * images, and its offsetOf lets tests damage chosen bytes of a record. Corrupt images must raise
 * CorruptImage, and finding a document by name in a pack has exceptions of its own.
 */
#include "Xellib/Source/Resource/XmlReader.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/DataPack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using TestSupport::BinaryXmlWriter;

namespace {

// Walks like the program's readers do: each node, its children, then its siblings; writes one line per node.
class TraceReader : public CXmlReader {
public:
    // Receives the first child of the root, not the root itself, so depth 0 is the document's top
    // level.
    void OnNode(CXmlNode node) override { visit(node, 0); }

    std::vector<std::string> lines;
    // Goes up once per sibling chain, empty ones included. Each node visited opens one chain for
    // its children, so the total is the number of nodes plus one: 6 for the five nodes of
    // sampleDocument.
    int endViews = 0;

private:
    // Depth-first: a node's line is written before those of its children, and its siblings follow
    // after them. Each level indents by one space.
    void visit(CXmlNode node, int depth) {
        for (; !node.IsEnd(); node = node.NextSibling()) {
            std::string line(static_cast<std::size_t>(depth), ' ');
            if (node.IsText()) {
                line += "text:" + std::string(node.GetText());
            } else {
                line += "tag" + std::to_string(node.GetTag());
                std::string name;
                // Key 2 serves as the name in these documents; a node without it gets just its tag
                // number.
                if (node.GetAttributeString(2, name)) {
                    line += " name=" + name;
                }
            }
            lines.push_back(line);
            // Called for texts as well, whose FirstChild gives an end view, so the recursion stops
            // there.
            visit(node.FirstChild(), depth + 1);
        }
        ++endViews;
    }
};

// Hands the first view to a test body.
class FirstNodeReader : public CXmlReader {
public:
    explicit FirstNodeReader(std::function<void(const CXmlNode&)> body) : _body(std::move(body)) {}
    // The body runs inside Walk. An ASSERT that fails in it leaves the body but not the
    // surrounding test.
    void OnNode(CXmlNode node) override { _body(node); }

private:
    std::function<void(const CXmlNode&)> _body;
};

// Two top-level elements: tag 10 with three children (tag 11, a text, tag 12), then tag 20. The
// writer numbers nodes in the order they are added, starting at 1.
std::vector<std::uint8_t> sampleDocument() {
    BinaryXmlWriter doc;
    const auto a = doc.element(doc.root(), 10);
    doc.string(a, 2, "alpha");
    const auto a1 = doc.element(a, 11);
    doc.string(a1, 2, "alpha.one");
    doc.text(a, "loose text");
    doc.element(a, 12);
    const auto b = doc.element(doc.root(), 20);
    doc.string(b, 2, "beta");
    return doc.build();
}

void walk(CXmlReader& reader, const std::vector<std::uint8_t>& image) {
    reader.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
}

} // namespace

TEST(XmlReader, WalksElementsChildrenSiblingsAndTexts) {
    const auto image = sampleDocument();
    TraceReader reader;
    walk(reader, image);
    const std::vector<std::string> expected = {"tag10 name=alpha", " tag11 name=alpha.one",
                                               " text:loose text", " tag12", "tag20 name=beta"};
    EXPECT_EQ(reader.lines, expected);
}

TEST(XmlReader, RootWithoutChildHandsOneEndView) {
    BinaryXmlWriter doc;
    const auto image = doc.build();
    TraceReader reader;
    walk(reader, image);
    // OnNode is called even when the document has no nodes, with a view that is already at its
    // end. A reader must therefore test IsEnd before it uses the node.
    EXPECT_TRUE(reader.lines.empty());
    EXPECT_EQ(reader.endViews, 1);
}

TEST(XmlReader, AttributesReadByKeyFirstOccurrenceWins) {
    BinaryXmlWriter doc;
    const auto node = doc.element(doc.root(), 3);
    doc.hashOf(node, 0, "sword").integer(node, 80, -7).real(node, 136, 2.5f).string(node, 1, "first");
    // A second value under key 1, which lookup by key must not reach.
    doc.string(node, 1, "second");
    const auto bare = doc.element(doc.root(), 4);
    (void)bare;
    const auto image = doc.build();

    FirstNodeReader reader([](const CXmlNode& first) {
        // Starts with another value, so the comparison below shows that the call really wrote to
        // it.
        CHashWrap hash("unchanged");
        EXPECT_TRUE(first.GetAttributeHash(0, hash));
        EXPECT_EQ(hash, CHashWrap("sword"));
        std::uint32_t raw = 0;
        EXPECT_TRUE(first.FindAttribute(80, raw));
        EXPECT_EQ(static_cast<std::int32_t>(raw), -7);
        EXPECT_TRUE(first.FindAttribute(136, raw));
        // An attribute value is 32 raw bits. The integer comes back by a cast, but the float needs
        // its bits copied, since a cast would convert the number instead.
        float real;
        std::memcpy(&real, &raw, 4);
        EXPECT_FLOAT_EQ(real, 2.5f);
        std::string text;
        EXPECT_TRUE(first.GetAttributeString(1, text));
        EXPECT_EQ(text, "first");
        EXPECT_STREQ(first.GetAttribute(1).ToString("none"), "first");
        // Built from an attribute, the hash object keeps the text as well and still compares equal
        // to a plain hash of it.
        const CStringHash named = CStringHash::FromXmlAttribute(first.GetAttribute(1));
        EXPECT_STREQ(named.GetString(), "first");
        EXPECT_EQ(named, CHashWrap("first"));

        const CXmlNode bareNode = first.NextSibling();
        ASSERT_TRUE(bareNode.IsElement());
        EXPECT_EQ(bareNode.GetAttributeCount(), 0u);
        // A failed lookup returns false and leaves the output as it was, so a caller can put a
        // default there beforehand.
        CHashWrap kept("kept");
        std::string keptText = "kept";
        std::uint32_t keptRaw = 99;
        EXPECT_FALSE(bareNode.GetAttributeHash(0, kept));
        EXPECT_FALSE(bareNode.GetAttributeString(1, keptText));
        EXPECT_FALSE(bareNode.FindAttribute(80, keptRaw));
        EXPECT_EQ(kept, CHashWrap("kept"));
        EXPECT_EQ(keptText, "kept");
        EXPECT_EQ(keptRaw, 99u);
        // A missing attribute still yields an object that can be queried; its conversions return
        // the fallback they are given.
        EXPECT_EQ(bareNode.GetAttribute(0).ToHash(CHashWrap("fallback")), CHashWrap("fallback"));
        EXPECT_STREQ(bareNode.GetAttribute(0).ToString("fallback"), "fallback");
        EXPECT_TRUE(CStringHash::FromXmlAttribute(bareNode.GetAttribute(1)).IsNone());
    });
    walk(reader, image);
}

TEST(XmlReader, ACountByteOf0x80OrMoreMeansNoAttributes) {
    for (const std::uint8_t count : {std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
        SCOPED_TRACE(int(count));
        BinaryXmlWriter doc;
        const auto node = doc.element(doc.root(), 3);
        doc.integer(node, 80, -7);
        auto image = doc.build();
        // The count is the eighth byte of an element record. From 0x80 up it means none, although
        // one attribute is really stored, whereas 0x7F is taken as 127 and refused by the
        // malformed cases below.
        image[doc.offsetOf(node) + 7] = count;
        FirstNodeReader reader([](const CXmlNode& first) {
            EXPECT_EQ(first.GetAttributeCount(), 0u);
            std::uint32_t raw = 99;
            EXPECT_FALSE(first.FindAttribute(80, raw));
            EXPECT_EQ(raw, 99u);
            EXPECT_TRUE(first.GetAttributes().begin() == first.GetAttributes().end());
        });
        walk(reader, image);
    }
}

TEST(XmlReader, AttributePairsIterateOnceInStoredOrder) {
    BinaryXmlWriter doc;
    const auto node = doc.element(doc.root(), 3);
    doc.integer(node, 80, -7).string(node, 1, "first").string(node, 1, "second").value(node, 0, 42);
    doc.text(node, "inner");
    const auto image = doc.build();

    FirstNodeReader reader([](const CXmlNode& first) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
        std::vector<std::string> texts;
        // Unlike lookup by key, iteration shows both values under key 1.
        for (const CXmlAttribute attribute : first.GetAttributes()) {
            pairs.emplace_back(attribute.GetKey(), attribute.GetValue());
            if (attribute.GetKey() == 1) {
                texts.emplace_back(attribute.ToString(""));
            }
        }
        ASSERT_EQ(pairs.size(), 4u);
        EXPECT_EQ(first.GetAttributes().size(), 4u);
        // Values come back unsigned, so -7 appears as 4294967289.
        EXPECT_EQ(pairs[0], std::make_pair(80u, static_cast<std::uint32_t>(-7)));
        EXPECT_EQ(pairs[3], std::make_pair(0u, 42u));
        EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
        // Text and end views have no pairs.
        const CXmlNode text = first.FirstChild();
        ASSERT_TRUE(text.IsText());
        EXPECT_EQ(text.GetAttributes().begin(), text.GetAttributes().end());
        EXPECT_EQ(text.FirstChild().GetAttributes().size(), 0u);
    });
    walk(reader, image);
}

TEST(XmlReader, TextRecordEndingTheDocumentIsRead) {
    // The last record is a text whose empty text is the document's last byte.
    BinaryXmlWriter doc;
    doc.text(doc.root(), "");
    const auto image = doc.build();
    // The root takes 12 bytes, the text record 8 and the terminator 1, which makes 21.
    ASSERT_EQ(image.size(), 12u + 8u + 1u);
    TraceReader reader;
    walk(reader, image);
    EXPECT_EQ(reader.lines, std::vector<std::string>{"text:"});

    auto cut = image;
    // Leaves 6 of the text record's 8 bytes. The last byte is set to zero so that the image still
    // ends like a terminated text and the short record is what must be refused.
    cut.resize(12 + 6);
    cut.back() = 0;
    TraceReader cutReader;
    EXPECT_THROW(walk(cutReader, cut), Xellib::Resource::CorruptImage);
}

TEST(XmlReader, LastSiblingBitEndsChainWhateverTheOffset) {
    BinaryXmlWriter doc;
    const auto first = doc.element(doc.root(), 1);
    const auto second = doc.element(doc.root(), 2);
    auto image = doc.build();
    // Mark the first element last while its offset still names the second.
    const std::uint32_t at = doc.offsetOf(first);
    // The first word of a record holds the sibling offset in its low bits and the last-sibling
    // mark in bit 31. With the mark set the offset must be ignored, so tag2 is not reached.
    const std::uint32_t w0 = doc.offsetOf(second) | (1u << 31);
    std::memcpy(image.data() + at, &w0, 4);
    TraceReader reader;
    walk(reader, image);
    EXPECT_EQ(reader.lines, std::vector<std::string>{"tag1"});
}

TEST(XmlReader, ParseFindsDocumentByCategoryPlusName) {
    BinaryXmlWriter pawn;
    pawn.string(pawn.element(pawn.root(), 5), 2, "eko script");
    TestSupport::DataPackWriter pack;
    pack.addDocument("Pawn", "eko", pawn.build());
    const auto image = pack.build();
    DataPack::Head head;
    head.load(image.data(), static_cast<std::uint32_t>(image.size()));

    // Category and name are joined without a separator before hashing.
    EXPECT_EQ(CXmlReader::DocumentHash("Pawn", "eko"), Xellib::hashName("Pawneko"));
    TraceReader reader;
    reader.Parse(head, "Pawn", "eko");
    EXPECT_EQ(reader.lines, std::vector<std::string>{"tag5 name=eko script"});

    EXPECT_THROW(reader.Parse(head, "Pawn", "venn"), std::out_of_range);
    // With the four letters of Pawn this makes 254 characters, the longest name accepted: it is
    // looked up and not found. One more character gives 255 and a length error before any lookup
    // result.
    const std::string longest(254 - 4, 'x');
    EXPECT_THROW(reader.Parse(head, "Pawn", longest.c_str()), std::out_of_range);
    const std::string tooLong(255 - 4, 'x');
    EXPECT_THROW(reader.Parse(head, "Pawn", tooLong.c_str()), std::length_error);
}

TEST(XmlReader, ParseWithoutSystemDocumentPackIsUnavailable) {
    // The pack is static state used by the Parse overload that takes no head, and it stays null
    // after this test.
    CXmlReader::SetSystemDocumentPack(nullptr);
    TraceReader reader;
    try {
        reader.Parse("All", "FileAccess");
        FAIL() << "no document pack";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "Null pointer access. I am unavailable.");
    }
}

namespace {

struct Malformed {
    const char* name;
    // Changes the finished image in place. The writer is passed along because it knows where each
    // node's record landed.
    std::function<void(std::vector<std::uint8_t>&, const BinaryXmlWriter&)> damage;
};

// Overwrites four bytes in the machine's byte order. All four must lie inside the image, as
// nothing is checked here.
void putU32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
    std::memcpy(image.data() + at, &value, 4);
}

} // namespace

// Each case breaks one rule of the record layout. An element has its sibling offset at 0, its
// child offset in the low 24 bits at 4, its attribute count at 7 and its first attribute's value
// at 16; a text has its text offset at 4. The two sibling cases matter most for termination: beta
// pointing back to alpha, or a node pointing to itself, would make a walk go round for ever.
TEST(XmlReader, RefusesMalformedDocuments) {
    // Node ids in sampleDocument: 1 alpha, 2 alpha.one, 3 text, 4 tag12, 5 beta.
    const std::vector<Malformed> cases = {
        {"cut inside the root", [](auto& image, const auto&) { image.resize(2); }},
        {"cut inside the attributes",
         [](auto& image, const auto& doc) { image.resize(doc.offsetOf(1) + 14); }},
        {"attribute count past the end",
         [](auto& image, const auto& doc) { image[doc.offsetOf(5) + 7] = 0x7F; }},
        {"child offset past the end",
         [](auto& image, const auto& doc) { putU32(image, doc.offsetOf(1) + 4, 0x00FFFFF0u | (1u << 24)); }},
        {"sibling pointing back",
         [](auto& image, const auto& doc) { putU32(image, doc.offsetOf(5), doc.offsetOf(1)); }},
        {"sibling pointing at itself",
         [](auto& image, const auto& doc) { putU32(image, doc.offsetOf(2), doc.offsetOf(2)); }},
        {"text offset past the end",
         [](auto& image, const auto& doc) { putU32(image, doc.offsetOf(3) + 4, 0x7FFFFFF0u); }},
        {"negative text offset",
         [](auto& image, const auto& doc) { putU32(image, doc.offsetOf(3) + 4, 0xFFFFFFF0u); }},
        {"text without terminator", [](auto& image, const auto&) { image.back() = 'x'; }},

        {"string attribute past the end",
         [](auto& image, const auto& doc) { putU32(image, doc.offsetOf(1) + 16, 0x00100000u); }},
    };
    for (const Malformed& malformed : cases) {
        SCOPED_TRACE(malformed.name);
        // Builds the same tree as sampleDocument, but keeps the writer, which the damage functions
        // need for its offsets.
        BinaryXmlWriter doc;
        const auto a = doc.element(doc.root(), 10);
        doc.string(a, 2, "alpha");
        doc.string(doc.element(a, 11), 2, "alpha.one");
        doc.text(a, "loose text");
        doc.element(a, 12);
        doc.string(doc.element(doc.root(), 20), 2, "beta");
        auto image = doc.build();
        malformed.damage(image, doc);
        TraceReader reader;
        EXPECT_THROW(walk(reader, image), Xellib::Resource::CorruptImage);
    }
}
