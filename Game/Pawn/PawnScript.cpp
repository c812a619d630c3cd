#include "Game/Pawn/PawnScript.h"

#include "Common/NameHashConstants.h"
#include "Game/Pawn/EquipSlots.h"
#include "Game/Pawn/PawnCache.h"
#include "Xellib/Source/System/CheckedIndex.h"

#include <bit>
#include <stdexcept>
#include <utility>

namespace {

constexpr bool takesElementName(std::uint32_t tag) {
    switch (tag) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    case 31:
    case 32:
    case 34:
    case 43:
    case 50:
    case 52:
    case 54:
    case 55:
    case 63:
    case 64:
    case 65:
        return true;
    default:
        return false;
    }
}

HashTable<std::pair<std::uint32_t, std::uint32_t>> makeCollisionKinds() {
    HashTable<std::pair<std::uint32_t, std::uint32_t>> table;
    table.emplace("None", std::pair{0x0u, 0x0u});
    table.emplace("Block", std::pair{0x1u, 0x3u});
    table.emplace("Object", std::pair{0x1u, 0x1u});
    table.emplace("Field", std::pair{0x0u, 0x2u});
    table.emplace("Attack", std::pair{0x4u, 0x4u});
    table.emplace("Post", std::pair{0x800u, 0x800u});
    table.emplace("Goddess", std::pair{0x1000u, 0x1000u});
    table.emplace("Item", std::pair{0x2000u, 0x2000u});
    table.emplace("RedOrb", std::pair{0x4000u, 0x4000u});
    table.emplace("BossSafeZone", std::pair{0x0u, 0x10000u});
    table.emplace("YellowOrb", std::pair{0x20000u, 0x20000u});
    table.emplace("ControlPlayer", std::pair{0x40000u, 0x40000u});
    return table;
}

template <std::size_t Tag> void forwardToReader(CPawnScript* script, const CXmlNode& element) {
    script->ReadElement<Tag>(element);
}

template <std::size_t... Tags>
constexpr std::array<PawnTagHandler, kPawnTagCount> makeHandlers(std::index_sequence<Tags...>) {
    return {&forwardToReader<Tags>...};
}

CHashWrap hashAttribute(const CXmlNode& element, std::uint32_t key) {
    CHashWrap hash;
    element.GetAttributeHash(key, hash);
    return hash;
}

std::int32_t intAttribute(const CXmlNode& element, std::uint32_t key, std::int32_t fallback = 0) {
    std::uint32_t raw = 0;
    return element.FindAttribute(key, raw) ? static_cast<std::int32_t>(raw) : fallback;
}

float floatAttribute(const CXmlNode& element, std::uint32_t key, float fallback = 0.0f) {
    std::uint32_t raw = 0;
    return element.FindAttribute(key, raw) ? std::bit_cast<float>(raw) : fallback;
}

} // namespace

const std::array<PawnTagHandler, kPawnTagCount> PawnTagHandlers =
    makeHandlers(std::make_index_sequence<kPawnTagCount>{});

const HashTable<std::pair<std::uint32_t, std::uint32_t>> CollisionKindTable = makeCollisionKinds();

namespace CollisionOperation {
const std::uint32_t Set = Xellib::hashName("set");
const std::uint32_t Add = Xellib::hashName("add");
const std::uint32_t Sub = Xellib::hashName("sub");
} // namespace CollisionOperation

CPawnScript::CPawnScript() = default;
CPawnScript::~CPawnScript() = default;

void CPawnScript::Load(const char* name) {
    _name = name != nullptr ? name : "";
    Parse("Pawn", CStringHash(_name.c_str()));
}

void CPawnScript::Load(const DataPack::Head& pack, const char* name) {
    _name = name != nullptr ? name : "";
    Parse(pack, "Pawn", CStringHash(_name.c_str()));
}

void CPawnScript::LoadResources() {
    _resourcesRequested = true;
}

void CPawnScript::OnNode(CXmlNode node) {
    // Each reader takes its attributes before its children are read; the walk keeps no recursion, so a
    // deeply nested document cannot exhaust the stack. Larger tags are skipped with their subtrees.
    VisitTree(
        node,
        [this](const CXmlNode& element) {
            const std::uint32_t tag = element.GetTag();
            if (!element.IsElement() || tag >= kPawnTagCount) {
                return false;
            }
            PawnTagHandlers[tag](this, element);
            return true;
        },
        [](const CXmlNode&) {});
}

std::string CPawnScript::MakeChildName() {
    return MakeUniqueModelName();
}

std::uint32_t CPawnScript::ChildNameCounter() {
    return UniqueModelNameCounter();
}

void CPawnScript::TakeElementName(const CXmlNode& element) {
    std::string name = MakeChildName();
    element.GetAttributeString(0, name);
    _elementName = CStringHash(name.c_str());
}

void CPawnScript::AddResource(const CHashWrap& name, bool mark) {
    if (name.IsNone()) {
        return;
    }
    auto [it, added] = _resources.emplace(name, mark);
    if (!added && mark) {
        it->second = true;
    }
}

void CPawnScript::RemoveResource(const CHashWrap& name) {
    _resources.erase(name);
}

bool CPawnScript::HasResource(const CHashWrap& name) const {
    return _resources.count(name) != 0;
}

bool CPawnScript::IsResourceMarked(const CHashWrap& name) const {
    const auto it = _resources.find(name);
    return it != _resources.end() && it->second;
}

void CPawnScript::SelectEquipResources(std::int32_t costume, std::int32_t mainWeapon,
                                       std::int32_t subWeapon) {
    for (const CHashWrap& name : CostumeSlotNames) {
        RemoveResource(name);
    }
    for (const CHashWrap& name : WeaponSlotNames) {
        RemoveResource(name);
    }
    if (costume >= 0) {
        AddResource(Xellib::checkedAt(CostumeSlotNames, static_cast<std::size_t>(costume)), true);
    }
    if (mainWeapon >= 0) {
        AddResource(Xellib::checkedAt(WeaponSlotNames, static_cast<std::size_t>(mainWeapon)), true);
    }
    if (subWeapon >= 0) {
        AddResource(Xellib::checkedAt(WeaponSlotNames, static_cast<std::size_t>(subWeapon)), true);
        AddResource(NameHashConstants::EquipEkoSubWeapon, true);
    }
}

void CPawnScript::readGeneric(std::uint32_t tag, const CXmlNode& element) {
    _readTags.push_back(tag);
    if (takesElementName(tag)) {
        TakeElementName(element);
    }
    switch (tag) {
    case 0:
        AddResource(hashAttribute(element, 1));
        AddResource(hashAttribute(element, 75));
        break;
    case 8:
    case 12:
        AddResource(hashAttribute(element, 1));
        break;
    case 33: {
        const float a = floatAttribute(element, 67);
        const float b = floatAttribute(element, 68);
        _shape.SetShapeKind(CHashWrap("Capsule"));
        _shape.SetSize(Xellib::Vector4{a, b * 0.5f, 0.0f, _shape.size.w});
        break;
    }
    case 38:
        _shape.SetShapeKind(CHashWrap("Sphere"));
        _shape.SetSize(Xellib::Vector4{floatAttribute(element, 67), floatAttribute(element, 68), 0.0f, 0.0f});
        break;
    case 42: {
        const CHashWrap name = hashAttribute(element, 82);
        if (!name.IsNone()) {
            _nameTable[name] = _elementName.GetHash();
        }
        break;
    }
    case 48:
        _nameMap[hashAttribute(element, 109)] = hashAttribute(element, 110);
        break;
    case 53: {
        _shape.SetSize(Xellib::Vector4{floatAttribute(element, 54), floatAttribute(element, 55),
                                       floatAttribute(element, 56), _shape.size.w});
        std::string kind;
        if (element.GetAttributeString(119, kind)) {
            _shape.SetShapeKind(CHashWrap(kind.c_str()));
        }
        break;
    }
    default:
        break;
    }
}

void CPawnScript::readTag17(const CXmlNode& element) {
    _readTags.push_back(17);
    if (_tag17.size() >= kTag17Capacity) {
        throw std::out_of_range("invalid array<T, N> subscript");
    }
    Tag17Entry entry;
    entry.scaled = {static_cast<float>(intAttribute(element, 22)) * 0.01f,
                    static_cast<float>(intAttribute(element, 25)) * 0.01f};
    const std::uint32_t valueKeys[] = {23, 24, 26, 27, 28};
    for (std::size_t i = 0; i < entry.values.size(); ++i) {
        entry.values[i] = intAttribute(element, valueKeys[i]);
    }
    const std::uint32_t tripleStarts[] = {30, 33, 39, 36, 42, 45, 48};
    for (std::size_t t = 0; t < entry.triples.size(); ++t) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            entry.triples[t][k] = intAttribute(element, tripleStarts[t] + k);
        }
    }
    _tag17.push_back(entry);
}

void CPawnScript::readTag45(const CXmlNode& element) {
    _readTags.push_back(45);
    const CHashWrap resource = hashAttribute(element, 1);
    AddResource(resource);
    // The table has room for five; a sixth entry is refused rather than written past its end.
    if (_tag45.size() >= kTag45Capacity) {
        ++_refusedTag45;
        return;
    }
    Tag45Entry entry;
    entry.resource = resource;
    entry.name = hashAttribute(element, 82);
    element.GetAttributeString(94, entry.text);
    entry.value = intAttribute(element, 95);
    _tag45.push_back(std::move(entry));
}

void CPawnScript::readCollisionKindChange(const CXmlNode& element) {
    _readTags.push_back(49);
    const CHashWrap operation = hashAttribute(element, 87);
    const CHashWrap kind = hashAttribute(element, 69);
    if (operation.IsNone() || kind.IsNone()) {
        return;
    }
    const auto [group, mask] = hashTableAt(CollisionKindTable, kind);
    const std::uint32_t op = operation.GetHash();
    if (op == CollisionOperation::Set) {
        _shape.SetGroup(group);
        _shape.SetMask(mask);
        _groupBits = group;
    } else if (op == CollisionOperation::Add) {
        _shape.AddGroup(group);
        _shape.AddMask(mask);
        _groupBits |= group;
    } else if (op == CollisionOperation::Sub) {
        _shape.RemoveGroup(group);
        _shape.RemoveMask(mask);
        _groupBits &= ~group;
    }
}
