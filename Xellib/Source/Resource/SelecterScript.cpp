/*
 * Builds a decision tree from a binary XML document and keeps one instance as the global script.
 * OnNode walks the document: tag 0 elements become nodes linked under _current, and tag 1 elements
 * go to readEntry, which fills the text lists of that node. Links between nodes are raw addresses
 * into _nodes, and the texts are pointers into the document itself.
 */
#include "Xellib/Source/Resource/SelecterScript.h"

#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/ResourceErrorLog.h"
#include "Xellib/Source/System/Singleton.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct GlobalSelecterScript {
    std::unique_ptr<CSelecterScript> script;
};

std::unique_ptr<CSelecterScript>& globalScript() {
    return Xellib::Singleton<GlobalSelecterScript>::instance().script;
}

} // namespace

void CSelecterScript::Load() {
    std::unique_ptr<CSelecterScript>& global = globalScript();
    // The old script goes first, so GetGlobal answers null while the new one is being parsed.
    global.reset();
    auto script = std::make_unique<CSelecterScript>();
    try {
        script->Parse(CStringHash("Action"), CStringHash("Selecter"));
        if (script->GetRoot() == nullptr) {
            throw Xellib::Resource::CorruptImage("the document holds no node");
        }
    } catch (const std::exception& error) {
        Xellib::Resource::logResourceError(std::string("action selecter refused: ") + error.what());
        // Drops the partly built tree whole; the fresh script has a null root and no parameters.
        script = std::make_unique<CSelecterScript>();
    }
    global = std::move(script);
}

const CSelecterScript* CSelecterScript::GetGlobal() {
    return globalScript().get();
}

CSelecterScript::CSelecterScript() {
    // _root, _current and the child links hold addresses into this array, so a reallocation would
    // leave them dangling.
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
    // Holds the previous _current for each open tag 0 element, so leaving a child makes its parent
    // current again.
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
                    // The child starts with a copy of the lists its parent has gained so far;
                    // entries the parent reads later do not reach it.
                    created->entries = _current->entries;
                    const CHashWrap value = visited.GetAttribute(1).ToHash(CHashWrap());
                    // A child without attribute 1 becomes the default branch. A second child with
                    // the same value takes over the link, while the displaced node still counts
                    // towards kMaxNodes.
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
    if (_current == nullptr) {
        throw Xellib::Resource::CorruptImage("selecter entry outside every node");
    }
    std::vector<const char*>& list = _current->entries[node.GetAttribute(2).ToHash(CHashWrap())];
    // An entry replaces the inherited list of the same name instead of extending it.
    list.clear();
    // Stops at the first gap: with keys 3, 4 and 6 present, the list gets two texts.
    for (std::uint32_t key = 3; key <= 7; ++key) {
        const CXmlAttribute text = node.GetAttribute(key);
        if (!text.IsPresent()) {
            break;
        }
        list.push_back(text.ToString(""));
    }
}
