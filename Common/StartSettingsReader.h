#pragma once

#include "Xellib/Source/Resource/XmlReader.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CFileCatalog;
class CFileCatalogEntry;
namespace DataPack {
struct Span;
}

// The game's fixed tuning table: named groups of named entries, read once at boot from the document
// ("Settings", "Start"). Element 1 is a group (key 4: its name; groups are global by name, "Root" is
// the root group), element 0 an entry of the current group (key 4: its name; 0 and 1: numbers; 2: a
// text; 3: a text kept as its name hash); any other element only contains others.
// Filled on the Update thread by the boot loader, read-only afterwards.
class CStartSettingsReader : public CXmlReader {
public:
    struct Group {
        HashTable<std::uint32_t> firstNumbers;
        HashTable<std::uint32_t> secondNumbers;
        HashTable<std::string> texts;
        HashTable<CHashWrap> names;
        HashTable<std::int32_t> order;
        std::vector<CHashWrap> entryNames;
    };
    struct Color {
        float r;
        float g;
        float b;
        float a;
    };
    struct ModelPhysics {
        CHashWrap name;
        CFileCatalog* catalog;
        // Null while the pack was never requested.
        CFileCatalogEntry* entry;
    };

    explicit CStartSettingsReader(CFileCatalog* catalog = nullptr);
    ~CStartSettingsReader() override;

    void OnNode(CXmlNode node) override;
    // Reads ("Settings", "Start") from the system document pack, then requests the pack named by the
    // root's "ModelPhysics" through the file list into the catalogue. Throws as Parse and
    // CFileRequest::Issue do.
    void Load();

    // A missing group throws "invalid unordered_map<K, T> key".
    Group& GetGroup(const CHashWrap& name);
    Group& GetRoot();
    // Finds or creates the group; the document reader fills groups through it.
    Group& ObtainGroup(const CHashWrap& name);

    // The second numbers of "R", "G", "B" and "A" as floats; a missing group or entry throws
    // "invalid unordered_map<K, T> key".
    Color ReadColor(const CHashWrap& group);
    // The pack named by the root's name entry "ModelPhysics".
    ModelPhysics GetModelPhysics();
    // The item named by the root's text "PhysicsTag" (or "PhysicsCollisionTag") followed by name, in the
    // model physics pack; a missing item throws "invalid unordered_map<K, T> key", a pack that is not
    // loaded "Null pointer access. I am unavailable.".
    DataPack::Span GetPhysicsTag(const char* name);
    DataPack::Span GetPhysicsCollisionTag(const char* name);

    // The published reader, null while none exists.
    static CStartSettingsReader* GetGlobal();
    static void SetGlobal(CStartSettingsReader* reader);

private:
    void readEntry(const CXmlNode& node);
    DataPack::Span physicsItem(const char* tagEntry, const char* name);

    HashTable<Group> _groups;
    std::deque<Group*> _stack;
    CFileCatalog* _catalog;
    Group* _root;
};
