#include "Xellib/Source/Resource/SelecterScript.h"

#include <stdexcept>

CSelecterScript::CSelecterScript() {
    _nodes.reserve(kMaxNodes);
    _parameters.rehash(8);
}

CSelecterScript::~CSelecterScript() = default;

CSelecterNode* CSelecterScript::takeNode() {
    if (_nodes.size() >= kMaxNodes) {
        throw std::out_of_range("invalid array<T, N> subscript");
    }
    // Reserved up front, so earlier nodes never move.
    _nodes.emplace_back();
    ++_used;
    return &_nodes.back();
}

void CSelecterScript::OnNode(CXmlNode node) {
    std::vector<CSelecterNode*> parents;
    VisitTree(
        node,
        [&](const CXmlNode& visited) {
            if (!visited.IsElement()) {
                return true;
            }
            if (visited.GetTag() == 0) {
                CSelecterNode* created = takeNode();
                if (_root == nullptr) {
                    _root = created;
                }
                created->parameter = visited.GetAttribute(0).ToHash(CHashWrap());
                if (!created->parameter.IsNone()) {
                    _parameters.emplace(created->parameter, CHashWrap());
                }
                if (_current != nullptr) {
                    created->entries = _current->entries;
                    const CHashWrap value = visited.GetAttribute(1).ToHash(CHashWrap());
                    if (value.IsNone()) {
                        _current->defaultChild = created;
                    } else {
                        _current->children[value] = created;
                    }
                }
                parents.push_back(_current);
                _current = created;
            } else if (visited.GetTag() == 1) {
                readEntry(visited);
            }
            return true;
        },
        [&](const CXmlNode& left) {
            if (left.IsElement() && left.GetTag() == 0) {
                _current = parents.back();
                parents.pop_back();
            }
        });
}

void CSelecterScript::readEntry(const CXmlNode& node) {
    // An entry outside every node has no list to go to.
    if (_current == nullptr) {
        return;
    }
    std::vector<const char*>& list = _current->entries[node.GetAttribute(2).ToHash(CHashWrap())];
    list.clear();
    for (std::uint32_t key = 3; key <= 7; ++key) {
        const CXmlAttribute text = node.GetAttribute(key);
        if (!text.IsPresent()) {
            break;
        }
        list.push_back(text.ToString(""));
    }
}
