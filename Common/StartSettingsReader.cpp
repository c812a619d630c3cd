/*
 * Turns the start-settings document into hash tables and answers lookups from them. OnNode walks
 * the parsed tree, keeps a stack of open groups and writes each entry to the group on top. Load
 * must run before the physics lookups, which need both the root's entries and the pack that Load
 * requests. Numbers are kept as raw 32-bit words, and ReadColor turns them into floats when asked.
 */
#include "Common/StartSettingsReader.h"

#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/Resource/FileRequest.h"

#include <cstring>
#include <stdexcept>

namespace {

CStartSettingsReader* g_startSettings = nullptr;

constexpr std::uint32_t kEntryTag = 0;
constexpr std::uint32_t kGroupTag = 1;
constexpr std::uint32_t kNameKey = 4;

float settingsFloat(std::uint32_t bits) {
    float value;
    // Copies the bits rather than converting the number: 0x3F800000 becomes 1.0f.
    std::memcpy(&value, &bits, 4);
    return value;
}

} // namespace

CStartSettingsReader::CStartSettingsReader(CFileCatalog* catalog) : _groups(8), _catalog(catalog) {
    _groups.max_load_factor(1.0f);
    // The stack holds plain pointers into _groups, so no group may be erased while reading.
    _root = &_groups[CHashWrap("Root")];
    _stack.push_back(_root);
}

CStartSettingsReader::~CStartSettingsReader() = default;

void CStartSettingsReader::OnNode(CXmlNode node) {
    VisitTree(
        node,
        [this](const CXmlNode& element) {
            if (!element.IsElement()) {
                return false;
            }
            if (element.GetTag() == kGroupTag) {
                CHashWrap name;
                element.GetAttributeHash(kNameKey, name);
                // Groups are found by name alone, so a second group with the same name adds to the
                // first, wherever it is nested.
                _stack.push_back(&ObtainGroup(name));
            } else if (element.GetTag() == kEntryTag) {
                readEntry(element);
            }
            return true;
        },
        [this](const CXmlNode& element) {
            // Root stays at the bottom, which is why readEntry can take the top without checking.
            if (element.GetTag() == kGroupTag && _stack.size() > 1) {
                _stack.pop_back();
            }
        });
}

void CStartSettingsReader::Load() {
    Parse(CStringHash("Settings"), CStringHash("Start"));
    // Looked up only after Parse has filled the root; without the entry or a catalogue no pack is
    // requested and nothing is thrown here.
    const auto physics = GetRoot().names.find(CHashWrap("ModelPhysics"));
    if (_catalog != nullptr && physics != GetRoot().names.end()) {
        CFileRequest(CHashWrap(physics->second.GetHash()), _catalog).Issue();
    }
}

void CStartSettingsReader::readEntry(const CXmlNode& node) {
    Group& group = *_stack.back();
    CHashWrap name;
    node.GetAttributeHash(kNameKey, name);
    std::uint32_t value = 0;
    // A missing attribute leaves its table untouched, so an entry can have a text but no number.
    if (node.FindAttribute(0, value)) {
        group.firstNumbers[name] = value;
    }
    if (node.FindAttribute(1, value)) {
        group.secondNumbers[name] = value;
    }
    std::string text;
    if (node.GetAttributeString(2, text)) {
        group.texts[name] = text;
    }
    if (node.GetAttributeString(3, text)) {
        group.names[name] = CHashWrap(text.c_str());
    }
    // A repeated name overwrites its values but keeps its first place; the third distinct name
    // gets 2, its index in entryNames.
    if (group.order.count(name) == 0) {
        group.order[name] = static_cast<std::int32_t>(group.entryNames.size());
        group.entryNames.push_back(name);
    }
}

CStartSettingsReader::Group& CStartSettingsReader::GetGroup(const CHashWrap& name) {
    return hashTableAt(_groups, name);
}

CStartSettingsReader::Group& CStartSettingsReader::GetRoot() {
    return GetGroup(CHashWrap("Root"));
}

CStartSettingsReader::Group& CStartSettingsReader::ObtainGroup(const CHashWrap& name) {
    return _groups[name];
}

CStartSettingsReader::Color CStartSettingsReader::ReadColor(const CHashWrap& name) {
    const Group& group = GetGroup(name);
    return {settingsFloat(hashTableAt(group.secondNumbers, CHashWrap("R"))),
            settingsFloat(hashTableAt(group.secondNumbers, CHashWrap("G"))),
            settingsFloat(hashTableAt(group.secondNumbers, CHashWrap("B"))),
            settingsFloat(hashTableAt(group.secondNumbers, CHashWrap("A")))};
}

CStartSettingsReader::ModelPhysics CStartSettingsReader::GetModelPhysics() {
    // Unlike Load, this throws when the name is missing; without a catalogue the returned entry is
    // null.
    const CHashWrap name(hashTableAt(GetRoot().names, CHashWrap("ModelPhysics")).GetHash());
    return {name, _catalog, _catalog != nullptr ? _catalog->Find(name) : nullptr};
}

DataPack::Span CStartSettingsReader::physicsItem(const char* tagEntry, const char* name) {
    // A null name leaves the root's text alone as the whole tag.
    const std::string tag = hashTableAt(GetRoot().texts, CHashWrap(tagEntry)) + (name != nullptr ? name : "");
    const ModelPhysics physics = GetModelPhysics();
    if (physics.entry == nullptr) {
        throw std::domain_error("Null pointer access. I am unavailable.");
    }
    return hashTableAt(physics.entry->GetDataPack().GetBinaries(), CHashWrap(tag.c_str()));
}

DataPack::Span CStartSettingsReader::GetPhysicsTag(const char* name) {
    return physicsItem("PhysicsTag", name);
}

DataPack::Span CStartSettingsReader::GetPhysicsCollisionTag(const char* name) {
    return physicsItem("PhysicsCollisionTag", name);
}

CStartSettingsReader* CStartSettingsReader::GetGlobal() {
    return g_startSettings;
}

void CStartSettingsReader::SetGlobal(CStartSettingsReader* reader) {
    g_startSettings = reader;
}
