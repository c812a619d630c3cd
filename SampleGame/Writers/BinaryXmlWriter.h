/*
 * Keeps a document as a flat list of nodes, addressed by index, and turns it into one byte image
 * on demand. Callers hang elements, texts and attributes on ids they already hold; build() then
 * gives each record its offset, pools the texts behind the records, works out the sibling links
 * and writes the records in offset order. PawnScriptWriter forwards to the same writer with signed
 * tags and typed attribute calls. Record offsets mean nothing until build() has run, and nodes
 * added later need another build().
 */
#pragma once

#include "SampleGame/Writers/ByteWriter.h"
#include "Xellib/Source/System/HashName.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

// Header-only so benchmarks can build documents too.
// Builds binary XML documents: records laid out element before children before next sibling, texts
// stored once after the records. The root element sits at offset 0.
class BinaryXmlWriter {
public:
    using NodeId = std::size_t;

    explicit BinaryXmlWriter(std::uint32_t rootTag = 0xFFFF);

    NodeId root() const { return 0; }
    NodeId element(NodeId parent, std::uint32_t tag);
    NodeId text(NodeId parent, std::string_view text);

    // Attribute values: a stored hash (never hashed again), the hash of a text, numbers, or a text offset.
    BinaryXmlWriter& value(NodeId node, std::uint32_t key, std::uint32_t raw);
    BinaryXmlWriter& hashOf(NodeId node, std::uint32_t key, std::string_view name);
    BinaryXmlWriter& integer(NodeId node, std::uint32_t key, std::int32_t number);
    BinaryXmlWriter& real(NodeId node, std::uint32_t key, float number);
    BinaryXmlWriter& string(NodeId node, std::uint32_t key, std::string_view text);

    std::vector<std::uint8_t> build();
    // Record offset of a node in the last build.
    std::uint32_t offsetOf(NodeId node) const { return _nodes.at(node).offset; }

private:
    // When isText is set, text is pooled and its offset is written as the value; otherwise raw is
    // written as it stands.
    struct Attribute {
        std::uint32_t key;
        std::uint32_t raw;
        bool isText;
        std::string text;
    };
    struct Node {
        bool isText = false;
        std::uint32_t tag = 0;
        std::string text;
        std::vector<Attribute> attributes;
        std::vector<NodeId> children;
        // Filled in by layout(); zero until then.
        std::uint32_t offset = 0;
    };

    std::uint32_t layout(NodeId node, std::uint32_t at);

    std::vector<Node> _nodes;
};

inline BinaryXmlWriter::BinaryXmlWriter(std::uint32_t rootTag) {
    Node root;
    root.tag = rootTag;
    _nodes.push_back(root);
}

inline BinaryXmlWriter::NodeId BinaryXmlWriter::element(NodeId parent, std::uint32_t tag) {
    Node node;
    node.tag = tag;
    _nodes.push_back(node);
    // The parent is looked up after the push, because growing the vector may move every node and
    // would leave an earlier reference dangling.
    _nodes.at(parent).children.push_back(_nodes.size() - 1);
    return _nodes.size() - 1;
}

inline BinaryXmlWriter::NodeId BinaryXmlWriter::text(NodeId parent, std::string_view text) {
    Node node;
    node.isText = true;
    node.text = std::string(text);
    _nodes.push_back(node);
    _nodes.at(parent).children.push_back(_nodes.size() - 1);
    return _nodes.size() - 1;
}

inline BinaryXmlWriter& BinaryXmlWriter::value(NodeId node, std::uint32_t key, std::uint32_t raw) {
    _nodes.at(node).attributes.push_back({key, raw, false, {}});
    return *this;
}

inline BinaryXmlWriter& BinaryXmlWriter::hashOf(NodeId node, std::uint32_t key, std::string_view name) {
    return value(node, key, Xellib::hashName(name));
}

inline BinaryXmlWriter& BinaryXmlWriter::integer(NodeId node, std::uint32_t key, std::int32_t number) {
    return value(node, key, static_cast<std::uint32_t>(number));
}

inline BinaryXmlWriter& BinaryXmlWriter::real(NodeId node, std::uint32_t key, float number) {
    std::uint32_t bits;
    std::memcpy(&bits, &number, 4);
    return value(node, key, bits);
}

inline BinaryXmlWriter& BinaryXmlWriter::string(NodeId node, std::uint32_t key, std::string_view text) {
    // The raw value stays 0 here, since the text's offset is known only once all records have been
    // laid out.
    _nodes.at(node).attributes.push_back({key, 0, true, std::string(text)});
    return *this;
}

inline std::uint32_t BinaryXmlWriter::layout(NodeId id, std::uint32_t at) {
    Node& node = _nodes[id];
    node.offset = at;
    // A text record takes 8 bytes, an element 12 plus 8 per attribute. A root with one attribute,
    // holding a text and then a bare element, puts the root at 0, the text at 20 and the element
    // at 28, and ends at 40.
    at += node.isText ? 8 : 12 + 8 * static_cast<std::uint32_t>(node.attributes.size());
    for (NodeId child : node.children) {
        at = layout(child, at);
    }
    return at;
}

inline std::vector<std::uint8_t> BinaryXmlWriter::build() {
    // This has to come first: the text pool starts where the records end, and the links below read
    // the offsets it sets.
    const std::uint32_t recordsEnd = layout(0, 0);
    // Texts are stored once.
    std::map<std::string, std::uint32_t> pool;
    std::uint32_t poolEnd = recordsEnd;
    auto place = [&](const std::string& text) {
        // emplace leaves an existing entry alone, so a repeated text gets its first offset back.
        // With records ending at 40, "ab" lands at 40, "c" at 43, and a second "ab" yields 40
        // again.
        auto [it, added] = pool.emplace(text, poolEnd);
        if (added) {
            // The extra byte is the NUL that cstr writes after each text.
            poolEnd += static_cast<std::uint32_t>(text.size()) + 1;
        }
        return it->second;
    };
    for (const Node& node : _nodes) {
        if (node.isText) {
            place(node.text);
        }
        for (const Attribute& attribute : node.attributes) {
            if (attribute.isText) {
                place(attribute.text);
            }
        }
    }

    // Sibling links come from the parent's child list.
    std::vector<std::uint32_t> next(_nodes.size(), 0);
    // Nodes count as last until a following sibling is found, so the root, which is in no child
    // list, keeps the mark.
    std::vector<bool> last(_nodes.size(), true);
    for (const Node& node : _nodes) {
        // Written as i + 1 < size because size() - 1 would wrap around for a node without
        // children.
        for (std::size_t i = 0; i + 1 < node.children.size(); ++i) {
            next[node.children[i]] = _nodes[node.children[i + 1]].offset;
            last[node.children[i]] = false;
        }
    }

    ByteWriter out;
    std::vector<NodeId> order(_nodes.size());
    for (NodeId id = 0; id < _nodes.size(); ++id) {
        order[id] = id;
    }
    // Ids follow the order of the calls, not the layout: a child added late to an early element
    // has a high id but a low offset. Since records are simply appended, they must be written by
    // offset to land where the links point.
    std::sort(order.begin(), order.end(),
              [&](NodeId a, NodeId b) { return _nodes[a].offset < _nodes[b].offset; });
    for (NodeId id : order) {
        const Node& node = _nodes[id];
        // The low 24 bits hold the next sibling's offset, bit 31 marks a last sibling and bit 30 a
        // text record. Offsets therefore have to stay below 0x1000000.
        std::uint32_t w0 = next[id] & 0x00FFFFFFu;
        if (last[id]) {
            w0 = 1u << 31;
        }
        if (node.isText) {
            out.u32(w0 | (1u << 30));
            out.u32(pool.at(node.text));
            // A text record ends after its two words, so attributes set on a text node are not
            // written.
            continue;
        }
        out.u32(w0);
        // Zero can stand for no children because offset 0 belongs to the root, which is never a
        // child.
        const std::uint32_t child = node.children.empty() ? 0 : _nodes[node.children.front()].offset;
        // The attribute count shares this word with the child offset and has the top 8 bits, which
        // leaves room for at most 255 attributes.
        out.u32((child & 0x00FFFFFFu) | (static_cast<std::uint32_t>(node.attributes.size()) << 24));
        out.u32(node.tag);
        for (const Attribute& attribute : node.attributes) {
            out.u32(attribute.key);
            out.u32(attribute.isText ? pool.at(attribute.text) : attribute.raw);
        }
    }
    std::vector<std::pair<std::uint32_t, std::string>> texts;
    for (const auto& [text, offset] : pool) {
        texts.emplace_back(offset, text);
    }
    // The map is ordered by text, while the offsets were handed out in the order the texts were
    // met; sorting by offset makes each one land where the records expect it.
    std::sort(texts.begin(), texts.end());
    for (const auto& [offset, text] : texts) {
        out.cstr(text);
    }
    return out.bytes();
}

// Pawn scripts: elements carry signed numeric tags and attributes numeric keys whose values are
// floats, integers, booleans, name hashes or texts; value nodes may sit between elements. The document
// is filed under the pawn name followed by "Pawn".
class PawnScriptWriter {
public:
    using NodeId = BinaryXmlWriter::NodeId;

    NodeId root() const { return _doc.root(); }
    NodeId element(NodeId parent, std::int32_t tag) {
        // A negative tag keeps its two's complement bits, so -1 is stored as 0xFFFFFFFF.
        return _doc.element(parent, static_cast<std::uint32_t>(tag));
    }
    NodeId valueNode(NodeId parent, std::string_view text = "value") { return _doc.text(parent, text); }

    PawnScriptWriter& real(NodeId node, std::uint32_t key, float number) {
        _doc.real(node, key, number);
        return *this;
    }
    PawnScriptWriter& integer(NodeId node, std::uint32_t key, std::int32_t number) {
        _doc.integer(node, key, number);
        return *this;
    }
    PawnScriptWriter& boolean(NodeId node, std::uint32_t key, bool flag) {
        _doc.value(node, key, flag ? 1u : 0u);
        return *this;
    }
    // The hash of the name, stored as it is read.
    PawnScriptWriter& hash(NodeId node, std::uint32_t key, std::string_view name) {
        _doc.hashOf(node, key, name);
        return *this;
    }
    PawnScriptWriter& text(NodeId node, std::uint32_t key, std::string_view value) {
        _doc.string(node, key, value);
        return *this;
    }

    std::vector<std::uint8_t> build() { return _doc.build(); }
    // Record offset of a node in the last build, for tests that damage a document.
    std::uint32_t offsetOf(NodeId node) const { return _doc.offsetOf(node); }
    static std::string documentName(std::string_view pawnName) { return std::string(pawnName) + "Pawn"; }

private:
    // Built with the default root tag, 0xFFFF.
    BinaryXmlWriter _doc;
};

} // namespace TestSupport
