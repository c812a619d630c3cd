#pragma once

#include "Game/Pawn/PawnScriptShape.h"
#include "Xellib/Source/Resource/XmlReader.h"
#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace DataPack {
class Head;
}

class CPawnScript;

// Element readers by tag; every entry forwards to the script's reader of that tag.
using PawnTagHandler = void (*)(CPawnScript*, const CXmlNode&);
inline constexpr std::size_t kPawnTagCount = 66;
extern const std::array<PawnTagHandler, kPawnTagCount> PawnTagHandlers;

// Kind name -> {group bits, mask bits}.
extern const HashTable<std::pair<std::uint32_t, std::uint32_t>> CollisionKindTable;
namespace CollisionOperation {
extern const std::uint32_t Set;
extern const std::uint32_t Add;
extern const std::uint32_t Sub;
} // namespace CollisionOperation

// Least form: a pawn definition read from a "Pawn" binary XML document. The element dispatch, the
// element-name rule, the resource set with the equipment selection, the small tables of tags 17, 45
// and 48 and the collision-kind change are built; the other readers record that their tag was read
// (and take the element name where they name the element) until the pawn parts exist.
// Threads: Update thread; scripts are read one at a time.
class CPawnScript : public CXmlReader {
public:
    static constexpr std::size_t kTag17Capacity = 100;
    static constexpr std::size_t kTag45Capacity = 5;

    struct Tag17Entry {
        std::array<float, 2> scaled{};
        std::array<std::int32_t, 5> values{};
        std::array<std::array<std::int32_t, 3>, 7> triples{};
    };
    struct Tag45Entry {
        CHashWrap resource;
        CHashWrap name;
        std::string text;
        std::int32_t value = 0;
    };

    CPawnScript();
    ~CPawnScript() override;

    // Reads the document "Pawn" + name from the system document pack, or from the given pack.
    void Load(const char* name);
    void Load(const DataPack::Head& pack, const char* name);
    // Least form: marks the selected resources as requested.
    void LoadResources();

    void OnNode(CXmlNode node) override;

    // "child" + the counter, which every call advances; attribute 0's text wins when present.
    void TakeElementName(const CXmlNode& element);
    static std::string MakeChildName();
    static std::uint32_t ChildNameCounter();

    // Equipment: removes every costume and weapon slot name from the resources to load, then adds the
    // chosen ones (each -1 for none); a sub weapon also adds "EquipEkoSubWeapon".
    void SelectEquipResources(std::int32_t costume, std::int32_t mainWeapon, std::int32_t subWeapon);

    // Resources: name hash -> marked for loading.
    void AddResource(const CHashWrap& name, bool mark = false);
    void RemoveResource(const CHashWrap& name);
    bool HasResource(const CHashWrap& name) const;
    bool IsResourceMarked(const CHashWrap& name) const;
    std::size_t ResourceCount() const { return _resources.size(); }

    CPawnScriptShape& CurrentShape() { return _shape; }
    std::uint32_t GroupBits() const { return _groupBits; }
    const CStringHash& CurrentElementName() const { return _elementName; }
    const std::string& LoadedName() const { return _name; }
    bool ResourcesRequested() const { return _resourcesRequested; }
    const std::vector<std::uint32_t>& ReadTags() const { return _readTags; }
    const std::vector<Tag17Entry>& Tag17Table() const { return _tag17; }
    const std::vector<Tag45Entry>& Tag45Table() const { return _tag45; }
    std::size_t RefusedTag45Entries() const { return _refusedTag45; }
    const HashTable<std::uint32_t>& NameTable() const { return _nameTable; }
    const HashTable<CHashWrap>& NameMap() const { return _nameMap; }

    // The reader of one tag; PawnTagHandlers forwards here.
    template <std::size_t Tag> void ReadElement(const CXmlNode& element);

private:
    void readGeneric(std::uint32_t tag, const CXmlNode& element);
    void readTag17(const CXmlNode& element);
    void readTag45(const CXmlNode& element);
    void readCollisionKindChange(const CXmlNode& element);

    std::string _name;
    std::unordered_map<CHashWrap, bool> _resources;
    CPawnScriptShape _shape;
    std::uint32_t _groupBits = 0;
    CStringHash _elementName;
    HashTable<std::uint32_t> _nameTable;
    HashTable<CHashWrap> _nameMap;
    std::vector<Tag17Entry> _tag17;
    std::vector<Tag45Entry> _tag45;
    std::size_t _refusedTag45 = 0;
    std::vector<std::uint32_t> _readTags;
    bool _resourcesRequested = false;
};

template <std::size_t Tag> void CPawnScript::ReadElement(const CXmlNode& element) {
    if constexpr (Tag == 17) {
        readTag17(element);
    } else if constexpr (Tag == 45) {
        readTag45(element);
    } else if constexpr (Tag == 49) {
        readCollisionKindChange(element);
    } else {
        readGeneric(static_cast<std::uint32_t>(Tag), element);
    }
}
