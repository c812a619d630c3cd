/*
 * Parses JSON-like texts with hockey::document and checks the tree of values that results: kinds,
 * sizes, name hashes, numbers and strings. Two allocators stand behind the memory tests: one
 * counts live blocks, the other runs dry after a set number. A document gives its blocks back when
 * it is destroyed, so these tests end its scope first and read the live count afterwards. The
 * later tests feed in deeply nested, random and cut-off texts and compare two ways of parsing
 * through sameTree.
 */
#include "Xellib/Source/Resource/Hockey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Counts live blocks so a test sees every allocation returned.
class CountingAllocator final : public hockey::allocator {
public:
    void* allocate(std::size_t size) override {
        ++live;
        ++total;
        return ::operator new(size);
    }
    void deallocate(void* pointer) override {
        // Deleting null does nothing, so it must not lower the count either; otherwise a null
        // release could hide a leak.
        if (pointer != nullptr) {
            --live;
        }
        ::operator delete(pointer);
    }
    int live = 0;
    int total = 0;
};

// The text in a heap block of exactly its size, so a read past the terminator is caught.
std::unique_ptr<char[]> exactCopy(const std::string& text) {
    // A std::string may keep spare room behind its terminator, where an overrun would land unseen.
    // The size + 1 takes the terminator along.
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

TEST(Hockey, MemberNameHashIsFnv1a64) {
    EXPECT_EQ(hockey::fnv1a64("a"), 0xAF63DC4C8601EC8Cull);
    EXPECT_EQ(hockey::fnv1a64(""), 0xCBF29CE484222325ull);

    hockey::document doc;
    doc.parse(R"({"a": 1.5})");
    ASSERT_EQ(doc.root().type(), hockey::kind_object);
    ASSERT_EQ(doc.root().size(), 1u);
    EXPECT_EQ(doc.root()[0].keyHash(), 0xAF63DC4C8601EC8Cull);
    EXPECT_EQ(doc.get("a").type(), hockey::kind_number);
    EXPECT_DOUBLE_EQ(doc.get("a").asNumber(), 1.5);
}

TEST(Hockey, ScalarsFollowTheClassification) {
    struct Case {
        const char* text;
        std::int32_t kind;
        double number; // integer or floating-point value where it applies
    };
    const Case cases[] = {
        {"-7", hockey::kind_integer, -7},
        {"+12", hockey::kind_integer, 12},
        {"3.0", hockey::kind_number, 3.0},
        {"-.5", hockey::kind_number, -0.5},
        {"1e3", hockey::kind_integer, 1},                 // the exponent is no part of an integer
        {"2147483648", hockey::kind_integer, 2147483647}, // saturates like a 32-bit long
        {"-2147483649", hockey::kind_integer, -2147483648.0},
        {"true", hockey::kind_bool, 1},
        {"false", hockey::kind_bool, 0},
        {"null", hockey::kind_null, 0},
        {"nul", hockey::kind_empty, 0},
        {"tru", hockey::kind_empty, 0},
        {"fals", hockey::kind_empty, 0},
        {"  x", hockey::kind_empty, 0},
        {"", hockey::kind_empty, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        hockey::document doc;
        doc.parse(c.text);
        EXPECT_EQ(doc.root().type(), c.kind);
        if (c.kind == hockey::kind_integer) {
            EXPECT_EQ(doc.root().asInteger(), static_cast<std::int64_t>(c.number));
        } else if (c.kind == hockey::kind_number) {
            EXPECT_DOUBLE_EQ(doc.root().asNumber(), c.number);
        } else if (c.kind == hockey::kind_bool) {
            EXPECT_EQ(doc.root().asBool(), c.number != 0);
        }
    }
}

TEST(Hockey, ArraysCountTheirElementsAndEndWithATerminator) {
    struct Case {
        const char* text;
        std::size_t elements;
    };
    // Elements are counted by what is there, not by commas: "[1,]" has one comma and gives 1,
    // while "[1, 2]" also has one and gives 2.
    const Case cases[] = {
        {"[]", 0},
        {"[ ]", 0},
        {"[\n]", 0}, // white space of any kind is no element
        {"[1, 2]", 2},
        {"[\"]\", 5]", 2}, // a bracket inside a string does not end the array
        {"[[1, 2], {\"a\": [3]}, 4]", 3},
        {"[1,]", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        hockey::document doc;
        doc.parse(c.text);
        ASSERT_EQ(doc.root().type(), hockey::kind_array);
        EXPECT_EQ(doc.root().size(), c.elements);
        // Indexing one past the last element is allowed: for "[1, 2]" index 2 gives an empty value
        // that ends the array.
        EXPECT_TRUE(doc.root()[c.elements].isEmpty());
    }

    hockey::document doc;
    doc.parse("[1, 2]");
    EXPECT_EQ(doc.root()[0].type(), hockey::kind_integer);
    EXPECT_EQ(doc.root()[1].asInteger(), 2);
}

TEST(Hockey, ObjectsKeepMemberOrderAndNestedValues) {
    hockey::document doc;
    doc.parse(R"({
        "FontSet": [{"FontName": "body", "Scale": 0.75}, {"FontName": "title", "Scale": 2}],
        "Flags": {"bold": true, "none": null},
        "Name": "caf\u00e9 \"x"
    })");
    const hockey::value& root = doc.root();
    ASSERT_EQ(root.type(), hockey::kind_object);
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root[0].keyHash(), hockey::fnv1a64("FontSet"));
    EXPECT_EQ(root[2].keyHash(), hockey::fnv1a64("Name"));

    const hockey::value& sets = root.get("FontSet");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_STREQ(sets[0].get("FontName").asString(), "body");
    EXPECT_DOUBLE_EQ(sets[0].get("Scale").asNumber(), 0.75);
    // Written without a point, 2 is an integer, while the 0.75 above is a number, so the same
    // member can have either kind from one object to the next and has to be read accordingly.
    EXPECT_EQ(sets[1].get("Scale").asInteger(), 2);
    EXPECT_TRUE(root.get("Flags").get("bold").asBool());
    EXPECT_EQ(root.get("Flags").get("none").type(), hockey::kind_null);
    // Escapes are kept as written, and a backslash-quote still ends the string.
    EXPECT_STREQ(root.get("Name").asString(), "caf\\u00e9 \\");
}

TEST(Hockey, MissingMemberIsTheSharedEmptyValue) {
    hockey::document doc;
    doc.parse(R"({"a": 1})");
    const hockey::value& missing = doc.get("b");
    // The address is compared, not just the kind: a failed lookup returns one shared object. Since
    // that is a real value, lookups can be chained without checks, as the last line does on an
    // integer.
    EXPECT_EQ(&missing, &hockey::value::emptyValue());
    EXPECT_EQ(missing.type(), hockey::kind_empty);
    EXPECT_EQ(missing.keyHash(), 0u);
    EXPECT_EQ(&doc.root().get("a").get("x"), &hockey::value::emptyValue());
}

TEST(Hockey, StringsStepOverUtf8AndEndAtAFourByteLead) {
    hockey::document doc;
    // The literal is split before "cd" because c and d are hex digits and would otherwise be taken
    // into the \x80 escape.
    doc.parse("[\"\xC3\xA9\xE3\x81\x82z\", \"ab\xF0\x9F\x98\x80"
              "cd\"]");
    // A lower bound, because the bytes behind the four-byte lead are left over once the string has
    // ended, and what they parse to is not part of this test.
    ASSERT_GE(doc.root().size(), 2u);
    EXPECT_STREQ(doc.root()[0].asString(), "\xC3\xA9\xE3\x81\x82z");
    EXPECT_STREQ(doc.root()[1].asString(), "ab");
}

TEST(Hockey, SecondParseKeepsTheFirstValue) {
    hockey::document doc;
    doc.parse("[1]");
    doc.parse("{\"a\": 2}");
    EXPECT_EQ(doc.root().type(), hockey::kind_array);
}

TEST(Hockey, LongMemberNamesAreCappedAndStillFound) {
    const std::string longName(3000, 'n');
    hockey::document doc;
    doc.parse(("{\"" + longName + "\": 5, \"b\": 6}").c_str());
    // The lookup gets the full 3000 characters and must reach the same hash as the capped name in
    // the tree, so both sides have to cut at the same length. Finding "b" below shows that the
    // parser still skipped the rest of the long name.
    EXPECT_EQ(doc.get(longName).asInteger(), 5);
    EXPECT_EQ(doc.root()[0].keyHash(), hockey::fnv1a64(std::string(hockey::kNameCapacity, 'n')));
    EXPECT_EQ(doc.get("b").asInteger(), 6);
}

TEST(Hockey, EveryBlockIsReturnedWhenTheDocumentIsDestroyed) {
    CountingAllocator alloc;
    {
        hockey::document doc(alloc);
        // An empty value ahead of later strings must not hide them from the clean-up.
        doc.parse(R"([tru, "abc", [nul, "def"], {"k": "v", "w": [1, "x"]}, 1 2 "y"])");
        // Without this, a document that took nothing from the allocator would also pass the zero
        // check below.
        EXPECT_GT(alloc.live, 0);
    }
    EXPECT_EQ(alloc.live, 0);
}

TEST(Hockey, ClearingAParsedValueFreesNothingTheDocumentOwns) {
    CountingAllocator alloc;
    {
        hockey::document doc(alloc);
        doc.parse(R"({"name": "abc", "list": [1, "x", {"k": "v"}]})");
        // Taken before the two copies are made, so copying and clearing together must leave the
        // count unchanged. The document still owns the memory behind the copies, so clear may
        // empty the copy but not release that memory.
        const int live = alloc.live;
        hockey::value list = doc.get("list");
        hockey::value name = doc.get("name");
        list.clear(alloc);
        name.clear(alloc);
        EXPECT_TRUE(list.isEmpty());
        EXPECT_TRUE(name.isEmpty());
        EXPECT_EQ(alloc.live, live);
        // The document still reads as parsed.
        EXPECT_STREQ(doc.get("name").asString(), "abc");
        EXPECT_STREQ(doc.get("list")[2].get("k").asString(), "v");
    }
    EXPECT_EQ(alloc.live, 0);
}

// Gives out a fixed number of blocks, then none.
class RationedAllocator final : public hockey::allocator {
public:
    explicit RationedAllocator(int blocks) : left(blocks) {}
    void* allocate(std::size_t size) override {
        // Returned blocks are not credited back to left, so the ration limits allocations over the
        // allocator's whole life, not the number live at once.
        if (left == 0) {
            return nullptr;
        }
        --left;
        ++live;
        return ::operator new(size);
    }
    void deallocate(void* pointer) override {
        live -= pointer != nullptr ? 1 : 0;
        ::operator delete(pointer);
    }
    int left;
    int live = 0;
};

TEST(Hockey, LargeDocumentsSpanManyBlocksAndShortMemoryLeavesEmptyValues) {
    // 4000 strings and a 3000-element array: far more than one block of the allocator holds.
    std::string text = "{\"words\": [";
    for (int i = 0; i < 4000; ++i) {
        text += (i ? ", \"w" : "\"w") + std::to_string(i) + "\"";
    }
    text += "], \"numbers\": [";
    for (int i = 0; i < 3000; ++i) {
        text += (i ? ", " : "") + std::to_string(i);
    }
    text += "], \"last\": true}";
    // 1000 blocks are plenty and check the full result. With fewer, memory may run out at some
    // point in the text, so just the rules that hold for a partial tree are checked.
    for (int blocks : {1000, 3, 2, 1, 0}) {
        SCOPED_TRACE(blocks);
        RationedAllocator alloc(blocks);
        {
            hockey::document doc(alloc);
            doc.parse(text.c_str());
            const hockey::value& words = doc.get("words");
            const hockey::value& numbers = doc.get("numbers");
            if (blocks == 1000) {
                ASSERT_EQ(words.size(), 4000u);
                EXPECT_STREQ(words[3999].asString(), "w3999");
                ASSERT_EQ(numbers.size(), 3000u);
                EXPECT_EQ(numbers[2999].asInteger(), 2999);
                EXPECT_TRUE(doc.get("last").asBool());
            }
            // Whatever could not be had reads as empty.
            for (std::size_t i = 0; i < words.size(); ++i) {
                ASSERT_NE(words[i].asString(), nullptr);
            }
            // A single block is enough for the root to exist, so it may be empty only when the
            // ration is zero.
            EXPECT_EQ(doc.root().isEmpty(), blocks == 0);
        }
        EXPECT_EQ(alloc.live, 0);
    }
}

TEST(Hockey, DeepNestingReadsAsEmptyInsteadOfExhaustingTheStack) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    hockey::document doc;
    doc.parse(deep.c_str());
    const hockey::value* v = &doc.root();
    int depth = 0;
    // Steps down while the level is an array with one element; the first other value ends the
    // walk. The bounds leave the exact nesting limit to the parser: it must allow 100 levels and
    // stop before 100000.
    while (v->type() == hockey::kind_array && v->size() == 1) {
        v = &(*v)[0];
        ++depth;
    }
    EXPECT_GE(depth, 100);
    EXPECT_LT(depth, 100000);
}

bool sameTree(const hockey::value& a, const hockey::value& b) {
    if (a.type() != b.type() || a.keyHash() != b.keyHash() || a.size() != b.size()) {
        return false;
    }
    switch (a.type()) {
    case hockey::kind_bool:
        return a.asBool() == b.asBool();
    case hockey::kind_integer:
        return a.asInteger() == b.asInteger();
    case hockey::kind_number:
        // Reads the double straight from the first 8 bytes of the value, so the number has to stay
        // at the start of hockey::value. Comparing bits also tells -0.0 from 0.0, which == would
        // not.
        return std::memcmp(&a, &b, 8) == 0;
    case hockey::kind_string:
        return std::strcmp(a.asString(), b.asString()) == 0;
    default:
        break;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameTree(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

TEST(Hockey, NumbersConvertAsTheRuntimeDoes) {
    std::mt19937 random(99);
    // 9007199254740993.0 is 2^53 + 1 and lies midway between two doubles, so its last bit depends
    // on exact rounding to the even neighbour, 9007199254740992.
    std::vector<std::string> texts = {"0.1",
                                      "-0.0",
                                      "123456789012345.5",
                                      "1.7976931348623157",
                                      "0.30000000000000004",
                                      "9007199254740993.0",
                                      "1.5e3",
                                      "1.",
                                      "-.",
                                      "+.5",
                                      "00.25",
                                      "1.2.3",
                                      "0.0000000000000000000000001",
                                      "12345678901234567890.5"};
    for (int i = 0; i < 2000; ++i) {
        // A 32-bit random number is divided by 2^0 to 2^39 and printed with 0 to 17 decimals. The
        // longest text has 10 digits, a point and 17 decimals, 28 characters, which fits the
        // buffer.
        const double v = std::ldexp(static_cast<double>(random()), -static_cast<int>(random() % 40));
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%.*f", static_cast<int>(random() % 18), v);
        texts.emplace_back(buffer);
    }
    for (const std::string& text : texts) {
        hockey::document doc;
        doc.parse(("[" + text + "]").c_str());
        char* stop = nullptr;
        const double expected = std::strtod(text.c_str(), &stop);
        const hockey::value& v = doc.root()[0];
        // Texts without a point parse as integers, for example those printed with 0 decimals, and
        // are passed over here.
        if (v.type() == hockey::kind_number) {
            EXPECT_EQ(std::memcmp(&expected, &v, 8), 0) << text;
        }
    }
}

TEST(Hockey, MalformedTextsNeverReadPastTheirEnd) {
    const std::string sample =
        R"({"FontSet": [{"FontName": "b\u00e9", "Scale": -1.5e2, "List": [1, 2, [3, {"x": null}]]}],)"
        "\"u\xC3\xA9\": \"\xE3\x81\x82\", \"t\": true, \"f\": false, \"n\": 12345}";
    std::vector<std::string> texts;
    for (std::size_t n = 0; n <= sample.size(); ++n) {
        texts.push_back(sample.substr(0, n)); // every truncation
    }
    std::mt19937 random(1234);
    const char pieces[] = "[]{}\",:\\ \n\t\v.-+0e\xC3\xE3\xF0";
    for (int i = 0; i < 3000; ++i) {
        std::string text = sample;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e) {
            // The modulo needs a text that is not empty. At most 6 edits remove at most 6
            // characters, far fewer than the sample has.
            const std::size_t at = random() % text.size();
            const char piece = pieces[random() % (sizeof(pieces) - 1)];
            switch (random() % 3) {
            case 0:
                text[at] = piece;
                break;
            case 1:
                text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), piece);
                break;
            default:
                text.erase(at, 1);
                break;
            }
        }
        texts.push_back(text.substr(0, random() % (text.size() + 1)));
    }
    // Characters cut off before their last byte: stepping by the length the lead announces, 2 for
    // C3 or 3 for E3, would jump over the terminator.
    for (const char* lead : {"\xC3", "\xE3", "\xE3\x81", "\"\xC3", "[\"\xE3\x81", "{\"\xC3"}) {
        texts.emplace_back(lead);
    }

    CountingAllocator alloc;
    for (const std::string& text : texts) {
        auto copy = exactCopy(text);
        hockey::document doc(alloc);
        doc.parse(copy.get());
        // The one-walk counts give the tree that per-container walks give.
        hockey::detail::setPrecountForTesting(false);
        hockey::document direct(alloc);
        direct.parse(copy.get());
        hockey::detail::setPrecountForTesting(true);
        EXPECT_TRUE(sameTree(doc.root(), direct.root())) << text;
        // Walking what was read must stay inside it.
        std::vector<const hockey::value*> stack{&doc.root()};
        while (!stack.empty()) {
            const hockey::value* v = stack.back();
            stack.pop_back();
            for (std::size_t i = 0; i < v->size(); ++i) {
                stack.push_back(&(*v)[i]);
            }
            if (v->asString() != nullptr) {
                EXPECT_LE(std::strlen(v->asString()), text.size());
            }
        }
    }
    // One allocator serves the whole loop, so a block lost by a single text out of thousands shows
    // here.
    EXPECT_EQ(alloc.live, 0);
}

} // namespace
