#pragma once

#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/XmlNode.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CFileCatalogEntry;
namespace DataPack {
class Head;
}

// Base of every binary XML document reader: Parse finds the document by category and name and hands
// OnNode its first element; the reader decides which children and siblings to visit.
class CXmlReader {
public:
    // The joined category and name must fit this buffer with its terminator.
    static constexpr std::size_t kNameBufferSize = 255;

    CXmlReader() = default;
    CXmlReader(const CXmlReader&) = delete;
    CXmlReader& operator=(const CXmlReader&) = delete;
    virtual ~CXmlReader();
    virtual void OnNode(CXmlNode node) = 0;

    // Reads from the system document pack; throws std::domain_error while it is not loaded,
    // std::out_of_range for an unknown document, std::length_error for an over-long name and
    // Xellib::Resource::CorruptImage for a document that does not hold together.
    void Parse(const CStringHash& category, const CStringHash& name);
    void Parse(const DataPack::Head& pack, const CStringHash& category, const CStringHash& name);
    void Walk(const std::uint8_t* base, std::uint32_t size);

    static std::uint32_t DocumentHash(const CStringHash& category, const CStringHash& name);

    // The entry holding "XmlScript.cat"; set by the boot loader once that pack has loaded.
    static void SetSystemDocumentPack(CFileCatalogEntry* entry) noexcept;
    static CFileCatalogEntry* GetSystemDocumentPack() noexcept;
    // The folder of loose documents, "" until the boot loader sets "GameData/Debug/Xml/". Documents are
    // read from the pack only, so no reader looks there. The text must outlive the program (a literal).
    static void SetLooseDocumentFolder(const char* folder) noexcept;
    static const char* GetLooseDocumentFolder() noexcept;

protected:
    // Visits first and its following siblings, each element before its children, without recursion.
    // enter answers whether to visit the node's children; leave runs after them. A document cannot hold
    // more records than its size / 4, so a walk past that is following shared links and is refused.
    template <typename Enter, typename Leave>
    static void VisitTree(CXmlNode first, Enter&& enter, Leave&& leave);
};

template <typename Enter, typename Leave>
void CXmlReader::VisitTree(CXmlNode first, Enter&& enter, Leave&& leave) {
    std::vector<CXmlNode> open;
    std::uint64_t budget = first.GetDocumentSize() / 4 + 1;
    CXmlNode node = first;
    for (;;) {
        if (node.IsEnd()) {
            if (open.empty()) {
                return;
            }
            const CXmlNode parent = open.back();
            open.pop_back();
            leave(parent);
            node = parent.NextSibling();
            continue;
        }
        if (budget-- == 0) {
            throw Xellib::Resource::CorruptImage("corrupt binary XML document: records are shared");
        }
        if (enter(node)) {
            const CXmlNode child = node.FirstChild();
            if (!child.IsEnd()) {
                open.push_back(node);
                node = child;
                continue;
            }
            // A leaf leaves at once, without a trip through the stack.
            leave(node);
        }
        node = node.NextSibling();
    }
}
