#pragma once

#include "Xellib/Source/Resource/SelecterNode.h"
#include "Xellib/Source/Resource/XmlReader.h"

#include <cstdint>
#include <vector>

// A decision tree read from a binary XML document: tag 0 nodes branch on parameters, tag 1 entries hold
// up to five texts. The document must stay loaded while the script is used.
class CSelecterScript : public CXmlReader {
public:
    static constexpr std::size_t kMaxNodes = 1000;

    CSelecterScript();
    ~CSelecterScript() override;
    // Throws std::out_of_range("invalid array<T, N> subscript") on the 1001st node and CorruptImage for an
    // entry outside every node.
    void OnNode(CXmlNode node) override;

    // Replaces the global script with a new one read from ("Action", "Selecter"). A document that cannot
    // be read, or holds no node, is refused with a log line and leaves an empty script, whose contexts
    // select an empty table. Update thread, at boot: contexts set up over the previous script must go
    // before it is replaced.
    static void Load();
    // The global script; null before the first Load.
    static const CSelecterScript* GetGlobal();

    const HashTable<CHashWrap>& GetParameters() const noexcept { return _parameters; }
    const CSelecterNode* GetRoot() const noexcept { return _root; }
    std::int32_t GetNodeCount() const noexcept { return _used; }

private:
    CSelecterNode* takeNode();
    void readEntry(const CXmlNode& node);

    std::vector<CSelecterNode> _nodes;
    HashTable<CHashWrap> _parameters;
    CSelecterNode* _current = nullptr;
    CSelecterNode* _root = nullptr;
    std::int32_t _used = 0;
};
