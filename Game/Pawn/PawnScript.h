#pragma once

#include "Game/Character/Armor.h"
#include "Game/Character/Character.h"
#include "Game/Character/Cool.h"
#include "Game/Pawn/BuildHandler.h"
#include "Game/Pawn/BuildTable.h"
#include "Game/Pawn/Ecstasy.h"
#include "Game/Pawn/Groupe.h"
#include "Game/Pawn/Health.h"
#include "Game/Pawn/Level.h"
#include "Game/Pawn/PawnCache.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Game/Pawn/PawnScriptShape.h"
#include "Game/Pawn/Stun.h"
#include "Xellib/Source/Resource/XmlReader.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// Collision category name -> {mask bits, group bits}; the mask bits are also the cache's collision bits.
extern const HashTable<std::pair<std::uint32_t, std::uint32_t>> CollisionKindTable;
namespace CollisionOperation {
extern const std::uint32_t Set;
extern const std::uint32_t Add;
extern const std::uint32_t Sub;
} // namespace CollisionOperation

class TPawn;

// The attribute as text with its name hash; absent: the empty text with hash 0.
CStringHash ReadAttrText(const CXmlNode& element, std::uint32_t key);
// The attribute's word as a signed integer or a float; absent: the fallback.
std::int32_t ReadIntAttribute(const CXmlNode& element, std::uint32_t key, std::int32_t fallback);
float ReadFloatAttribute(const CXmlNode& element, std::uint32_t key, float fallback);
bool ReadBoolAttribute(const CXmlNode& element, std::uint32_t key, bool fallback);
// The attribute as the name hash it stores, not through any alias; absent: 0.
CHashWrap ReadStoredHash(const CXmlNode& element, std::uint32_t key);

// A pawn definition read once from a "Pawn" binary XML document: the readers leave "Build" handlers on
// the script's build hub (itself), and each build of a pawn runs them all, so one script makes any
// number of pawns.
// Threads: Update thread; scripts are read one at a time.
class CPawnScript : public CXmlReader, public CEvent {
public:
    static constexpr std::size_t kLevelGroupCapacity = TLevel::kLevelCount;
    static constexpr std::size_t kSubHubCapacity = 100;
    static constexpr std::size_t kNestedScriptCapacity = 10;
    // Scripts read through local pawns, the first included; a longer chain is refused.
    static constexpr std::size_t kLocalPawnChainLimit = 10;
    // Deeper element nesting is refused as a corrupt document rather than risking the stack.
    static constexpr std::size_t kMaxNesting = 256;

    // The cache loads what the script names; it is borrowed and must outlive the script.
    explicit CPawnScript(CCacheResource* cacheResource);
    ~CPawnScript() override;

    // Reads the document filed under name + "Pawn" from the system document pack, or from the given
    // pack; the script then carries the name. An unknown document throws
    // "invalid unordered_map<K, T> key".
    void Load(const char* name);
    void Load(const DataPack::Head& pack, const char* name);
    // Requests every listed file, then the nested scripts' files, from the resource cache; a file the
    // file list lacks throws "invalid unordered_map<K, T> key".
    void LoadResources();
    // Releases every listed file that has loaded something or is marked done; one still loading with
    // nothing arrived is kept.
    void ReleaseResources();

    void OnNode(CXmlNode node) override;
    // Reads the element's children with the parameter (null: the root parameter) as their target.
    void WalkChildren(const CXmlNode& element, CPawnScriptParameter* parameter);
    // The attribute as a name hash, through the alias map; 0 when absent.
    CHashWrap ReadHashAttribute(const CXmlNode& element, std::uint32_t key) const;

    // "child" + the counter, which every call advances; attribute 0's text wins when present. The name
    // becomes the current cache's name and the child name of its binding.
    CStringHash ReadPartName(const CXmlNode& element);
    // The current cache starts over from the default one; the texture table and its flag are emptied.
    void BeginPartElement();
    // Registers on the top hub a "Build" handler owning copies of the records (see RegisterBuild).
    template <typename Body, typename... Records> void RegisterBuildHandler(Body body, Records... records);
    static std::string MakeChildName();
    static std::uint32_t ChildNameCounter();

    // Equipment: deselects every costume and weapon slot, then selects the chosen ones (each -1 for
    // none); a sub weapon also selects "EquipEkoSubWeapon".
    void SelectEquipResources(std::int32_t costume, std::int32_t mainWeapon, std::int32_t subWeapon);
    bool IsSlotSelected(const CHashWrap& slot) const;
    void SetSlotSelected(const CHashWrap& slot, bool selected) { _selectedSlots[slot] = selected ? 1 : 0; }
    void RemoveSlot(const CHashWrap& slot) { _selectedSlots.erase(slot); }
    // Takes over another script's slot switches (an actor standing in for a stage pawn).
    void CopySelectedSlots(const CPawnScript& other) { _selectedSlots = other._selectedSlots; }

    // Appends a file to the resource list unless it is there already or 0.
    void AddResource(const CHashWrap& name);
    bool HasResource(const CHashWrap& name) const;
    const std::vector<CHashWrap>& ResourceList() const { return _resources; }

    // The next free sub-hub, or null (reported) once all are taken.
    CEvent* TakeSubHub();
    // A new script with the same cache in the next free slot, or null (reported) once all are taken.
    CPawnScript* NewNestedScript();
    std::size_t SubHubCount() const { return _subHubCount; }
    std::size_t NestedScriptCount() const { return _nestedScriptCount; }
    CEvent* GetSubHub(std::size_t slot) { return &_subHubs.at(slot); }
    CPawnScript* GetNestedScript(std::size_t slot) const { return _nestedScripts.at(slot).get(); }
    std::size_t RefusedElements() const { return _refusedElements; }
    // Required attributes found missing (each read as 0 or empty).
    std::size_t MissingAttributes() const { return _missingAttributes; }

    CEvent* TopHub() const { return _hubStack.back(); }
    CPawnScriptParameter* TopParameter() const { return _parameterStack.back(); }
    std::size_t HubDepth() const { return _hubStack.size(); }
    std::size_t ParameterDepth() const { return _parameterStack.size(); }
    static CPawnScriptParameter& RootParameter();

    CCacheResource* GetCacheResource() const { return _cacheResource; }
    const CStringHash& GetName() const { return _name; }
    // The level table: its first LevelGroupCount() entries come from the document, in order.
    const CLevelGroup* LevelGroups() const { return _levelGroups.data(); }
    std::size_t LevelGroupCount() const { return _levelGroupCount; }
    // Texture name -> index as the texture names under the last texture swap gave them.
    const HashTable<std::uint32_t>& TextureTable() const { return _textureTable; }

    CMovementBlock movement;
    std::vector<CCharacterCollisionSetting> characterCollisions;
    CDamageVolumeSetting damageVolume;
    CPawnCache currentCache;
    CPawnCache defaultCache;

    // The volume elements: each reads its children into its shape record first, then its own keys and
    // its part name; the tag readers register the result.
    template <typename Record> struct NamedRecord {
        CStringHash name;
        Record record;
    };
    NamedRecord<CVolumeSetting> ReadVolume(const CXmlNode& element);
    NamedRecord<CDamageVolumeSetting> ReadDamageVolume(const CXmlNode& element);
    NamedRecord<CSendVolumeSetting> ReadSendVolume(const CXmlNode& element);
    NamedRecord<CPawnScriptShape> ReadReceiveVolume(const CXmlNode& element);
    NamedRecord<CPostVolumeSetting> ReadPostVolume(const CXmlNode& element);
    // The character: resets the movement block and damage volume, reads the children, then the shake
    // values and the part name; the collision list carries over from earlier characters.
    NamedRecord<CCharacterSetting> ReadCharacter(const CXmlNode& element);
    // The effect: its children, then the part name and the request; the record carries the cache.
    NamedRecord<std::pair<CEffectSetting, CPawnCache>> ReadEffect(const CXmlNode& element);
    // The local post effect: its part name, then the effect's name and weight (priority 1).
    NamedRecord<CLocalPostSetting> ReadLocalPost(const CXmlNode& element);
    // The action data: name, pack (listed), first action and the reload switches.
    struct ActionManagerRecord {
        CStringHash name;
        CHashWrap resourceName;
        CStringHash firstAction;
        CActionManagerSetting setting;
    };
    ActionManagerRecord ReadActionManager(const CXmlNode& element);
    // Appends the level to the level table; a full table throws "invalid array<T, N> subscript".
    void ReadLevelEntry(const CXmlNode& element);

    // The reader of one tag; PawnTagHandlers forwards here.
    template <std::size_t Tag> void ReadElement(const CXmlNode& element);

private:
    void readLevel(const CXmlNode& element);
    void readLevelEntry(const CXmlNode& element);
    void readActionManager(const CXmlNode& element);
    void readTextureName(const CXmlNode& element);
    // Registers first: the handler runs before those of the children, which are read afterwards.
    template <typename Body, typename... Records>
    void registerThenWalk(const CXmlNode& element, Body body, Records... records);
    void readPosition(const CXmlNode& element);
    void readRotation(const CXmlNode& element);
    void readScale(const CXmlNode& element);
    void readShape(const CXmlNode& element);
    void readCapsule(const CXmlNode& element);
    void readBindChild(const CXmlNode& element);
    void readVertexMaskNames(const CXmlNode& element);
    void readModel(const CXmlNode& element);
    void readDecalParameters(const CXmlNode& element);
    void readCollisionCategory(const CXmlNode& element);
    void readAlias(const CXmlNode& element);
    void readFinish(const CXmlNode& element);
    // Sends the event with the hash of the key (0 when absent) on every pawn built; a required key
    // that is missing is reported once, while the document is read.
    void readHashEvent(const CXmlNode& element, const CHashWrap& event, std::uint32_t key, bool required);
    void readVertexMask(const CXmlNode& element);
    // Reports each required key the element lacks, in one line; true when all are there.
    bool checkRequired(const CXmlNode& element, const char* name, std::initializer_list<std::uint32_t> keys);
    void readShowHide(const CXmlNode& element, const CHashWrap& event);
    void readSwapModel(const CXmlNode& element);
    void readSwapModelTexture(const CXmlNode& element);
    void readSound(const CXmlNode& element);
    void readFocusPoint(const CXmlNode& element);
    void readDecal(const CXmlNode& element);
    void readAura(const CXmlNode& element);
    void readMovement(const CXmlNode& element);
    void readCharacterCollision(const CXmlNode& element);
    void readDamageSphere(const CXmlNode& element);
    void readField(const CXmlNode& element);
    void readFace(const CXmlNode& element);
    void readParts(const CXmlNode& element);
    void readObject(const CXmlNode& element);
    void readExp(const CXmlNode& element);
    // Registers the record under the element's key 0 text first, then reads the children.
    void readBossTag(const CXmlNode& element);
    // The event senders: each sends the event named by key 90 with the value read by its reader.
    template <typename Value, typename ReadValue>
    void readSendEvent(const CXmlNode& element, ReadValue readValue);
    void readSendNameEvent(const CXmlNode& element);
    template <typename Record, typename Build> void registerVolume(NamedRecord<Record> read, Build build);
    void readResource(const CXmlNode& element);
    void readOnEventBuild(const CXmlNode& element);
    void readLocalPawn(const CXmlNode& element);
    void readIfSelected(const CXmlNode& element);
    void refuse(const char* what);

    std::vector<CHashWrap> _resources;
    HashTable<CHashWrap> _aliases;
    HashTable<std::uint8_t> _selectedSlots;
    // Texture name -> index, filled by the texture names under a texture swap.
    HashTable<std::uint32_t> _textureTable;
    std::uint8_t _keepTexture = 0;
    CCacheResource* _cacheResource;
    std::vector<CEvent*> _hubStack;
    std::vector<CPawnScriptParameter*> _parameterStack;
    std::array<CEvent, kSubHubCapacity> _subHubs;
    std::size_t _subHubCount = 0;
    std::array<std::unique_ptr<CPawnScript>, kNestedScriptCapacity> _nestedScripts;
    std::size_t _nestedScriptCount = 0;
    CStringHash _name;
    // While a document is read: its name, and the script whose local pawn element reads this one.
    CStringHash _loadingName;
    const CPawnScript* _loader = nullptr;
    // The pack the script was read from, so nested scripts come from the same one.
    const DataPack::Head* _pack = nullptr;

    std::array<CLevelGroup, kLevelGroupCapacity> _levelGroups{};
    std::size_t _levelGroupCount = 0;
    std::size_t _refusedElements = 0;
    std::size_t _missingAttributes = 0;
};

// Builds the pawn: "Build" with it on the script's build hub, "EndBuild" on the pawn, its name and
// script stored, then "StartPawn" with it.
TPawn* BuildPawnFromScript(CPawnScript* script, TPawn* pawn);
// Sends "Build" with the pawn on the hub now (delay 0 or less) or after delay seconds of world time,
// through a timer task on the pawn that stands still while the world is stopped.
void SendBuildAfter(TPawn* pawn, IEvent* hub, float delay);

template <typename Body, typename... Records>
void CPawnScript::registerThenWalk(const CXmlNode& element, Body body, Records... records) {
    RegisterBuildHandler(std::move(body), std::move(records)...);
    WalkChildren(element, nullptr);
}

template <typename Record, typename Build>
void CPawnScript::registerVolume(NamedRecord<Record> read, Build build) {
    RegisterBuildHandler(build, std::move(read.name), std::move(read.record));
}

template <typename Value, typename ReadValue>
void CPawnScript::readSendEvent(const CXmlNode& element, ReadValue readValue) {
    CHashWrap event;
    element.GetAttributeHash(90, event);
    RegisterBuildHandler([](TPawn* pawn, CHashWrap name, Value value) { pawn->Send(name, &value); }, event,
                         readValue(element));
    WalkChildren(element, nullptr);
}

template <typename Body, typename... Records>
void CPawnScript::RegisterBuildHandler(Body body, Records... records) {
    RegisterBuild(TopHub(), std::move(body), std::move(records)...);
}

template <std::size_t Tag> void CPawnScript::ReadElement(const CXmlNode& element) {
    if constexpr (Tag == 16) {
        readLevel(element);
    } else if constexpr (Tag == 17) {
        readLevelEntry(element);
    } else if constexpr (Tag == 8) {
        readActionManager(element);
    } else if constexpr (Tag == 62) {
        registerThenWalk(element, &BuildOrderImmediateAction, ReadImmediateActionOrder(element));
    } else if constexpr (Tag == 27) {
        registerThenWalk(element, &BuildAddWeapon, ReadWeaponSetting(element));
    } else if constexpr (Tag == 60) {
        registerThenWalk(element, &BuildFloating);
    } else if constexpr (Tag == 61) {
        registerThenWalk(element, &BuildFollowPlayer);
    } else if constexpr (Tag == 5) {
        auto read = ReadEffect(element);
        RegisterBuildHandler(&BuildEffect, read.name, std::move(read.record));
    } else if constexpr (Tag == 31) {
        auto read = ReadLocalPost(element);
        registerThenWalk(element, &BuildLocalPost, read.name, std::move(read.record));
    } else if constexpr (Tag == 42) {
        readTextureName(element);
    } else if constexpr (Tag == 12) {
        readResource(element);
    } else if constexpr (Tag == 13) {
        readPosition(element);
    } else if constexpr (Tag == 14) {
        readRotation(element);
    } else if constexpr (Tag == 15) {
        readScale(element);
    } else if constexpr (Tag == 33) {
        readCapsule(element);
    } else if constexpr (Tag == 35) {
        readBindChild(element);
    } else if constexpr (Tag == 37) {
        readVertexMaskNames(element);
    } else if constexpr (Tag == 45) {
        readModel(element);
    } else if constexpr (Tag == 47) {
        readDecalParameters(element);
    } else if constexpr (Tag == 48) {
        readAlias(element);
    } else if constexpr (Tag == 49) {
        readCollisionCategory(element);
    } else if constexpr (Tag == 53) {
        readShape(element);
    } else if constexpr (Tag == 9) {
        const CHealthSetting setting = ReadHealthSetting(element);
        RegisterBuildHandler(&BuildHealth, setting);
        WalkChildren(element, nullptr);
    } else if constexpr (Tag == 10) {
        registerThenWalk(element, &BuildBerserk, ReadAttrText(element, 0), ReadBerserkSetting(element));
    } else if constexpr (Tag == 11) {
        registerThenWalk(element, &BuildCool, ReadAttrText(element, 0), ReadCoolSetting(element));
    } else if constexpr (Tag == 18) {
        registerThenWalk(element, &BuildEcstasy, ReadAttrText(element, 0), ReadEcstasySetting(element));
    } else if constexpr (Tag == 19) {
        registerThenWalk(element, &BuildStun, ReadAttrText(element, 0), ReadStunSetting(element));
    } else if constexpr (Tag == 20) {
        registerThenWalk(element, &BuildArmor, ReadAttrText(element, 0), ReadArmorSetting(element));
    } else if constexpr (Tag == 21) {
        registerThenWalk(element, &BuildGroupe, ReadAttrText(element, 0));
    } else if constexpr (Tag == 26) {
        registerThenWalk(element, &BuildWeaponGroupe, ReadAttrText(element, 0),
                         ReadWeaponGroupeSetting(element));
    } else if constexpr (Tag == 52) {
        readExp(element);
    } else if constexpr (Tag == 0) {
        readField(element);
    } else if constexpr (Tag == 1) {
        auto read = ReadCharacter(element);
        RegisterBuildHandler(&BuildCharacter, read.name, std::pair{currentCache, std::move(read.record)});
    } else if constexpr (Tag == 2) {
        readMovement(element);
    } else if constexpr (Tag == 3) {
        readCharacterCollision(element);
    } else if constexpr (Tag == 4) {
        readParts(element);
    } else if constexpr (Tag == 38) {
        readDamageSphere(element);
    } else if constexpr (Tag == 43) {
        readFace(element);
    } else if constexpr (Tag == 50) {
        readObject(element);
    } else if constexpr (Tag == 6) {
        readSound(element);
    } else if constexpr (Tag == 7) {
        readFocusPoint(element);
    } else if constexpr (Tag == 24) {
        readShowHide(element, CHashWrap("Show"));
    } else if constexpr (Tag == 25) {
        readShowHide(element, CHashWrap("Hide"));
    } else if constexpr (Tag == 40) {
        readSwapModel(element);
    } else if constexpr (Tag == 41) {
        readSwapModelTexture(element);
    } else if constexpr (Tag == 46) {
        readDecal(element);
    } else if constexpr (Tag == 55) {
        readAura(element);
    } else if constexpr (Tag == 22) {
        readHashEvent(element, CHashWrap("NewGroupe"), 69, true);
    } else if constexpr (Tag == 23) {
        readHashEvent(element, CHashWrap("NewAttackGroupe"), 69, true);
    } else if constexpr (Tag == 28) {
        readHashEvent(element, CHashWrap("EquipWeapon"), 70, false);
    } else if constexpr (Tag == 36) {
        readVertexMask(element);
    } else if constexpr (Tag == 30) {
        readFinish(element);
    } else if constexpr (Tag == 39) {
        readSendNameEvent(element);
    } else if constexpr (Tag == 51) {
        readBossTag(element);
    } else if constexpr (Tag == 56) {
        readSendEvent<std::int32_t>(element, [](const CXmlNode& e) { return ReadIntAttribute(e, 123, 0); });
    } else if constexpr (Tag == 57) {
        readSendEvent<float>(element, [](const CXmlNode& e) { return ReadFloatAttribute(e, 124, 0.0f); });
    } else if constexpr (Tag == 58) {
        readSendEvent<CStringHash>(element, [](const CXmlNode& e) { return ReadAttrText(e, 125); });
    } else if constexpr (Tag == 59) {
        readSendEvent<CHashWrap>(element, [](const CXmlNode& e) { return ReadStoredHash(e, 109); });
    } else if constexpr (Tag == 32) {
        registerVolume(ReadVolume(element), &BuildVolume);
    } else if constexpr (Tag == 54) {
        registerVolume(ReadDamageVolume(element), &BuildDamageVolume);
    } else if constexpr (Tag == 63) {
        registerVolume(ReadSendVolume(element), &BuildSendVolume);
    } else if constexpr (Tag == 64) {
        registerVolume(ReadReceiveVolume(element), &BuildReceiveVolume);
    } else if constexpr (Tag == 65) {
        registerVolume(ReadPostVolume(element), &BuildPostVolume);
    } else if constexpr (Tag == 29) {
        readOnEventBuild(element);
    } else if constexpr (Tag == 34) {
        readLocalPawn(element);
    } else if constexpr (Tag == 44) {
        readIfSelected(element);
    } else {
        static_assert(Tag >= kPawnTagCount, "every pawn script tag has its reader");
    }
}
