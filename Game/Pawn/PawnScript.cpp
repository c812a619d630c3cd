#include "Game/Pawn/PawnScript.h"

#include "Common/NameHashConstants.h"
#include "Common/WorldFrameStep.h"
#include "Game/Pawn/BuildHandler.h"
#include "Game/Pawn/EquipSlots.h"
#include "Game/Pawn/Exp.h"
#include "Game/Pawn/PawnCache.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/FileManager.h"
#include "Xellib/Source/System/CheckedIndex.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/Singleton.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <utility>

namespace {

// {mask, group}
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
    return ReadStoredHash(element, key);
}

std::int32_t intAttribute(const CXmlNode& element, std::uint32_t key, std::int32_t fallback = 0) {
    return ReadIntAttribute(element, key, fallback);
}

float floatAttribute(const CXmlNode& element, std::uint32_t key, float fallback = 0.0f) {
    return ReadFloatAttribute(element, key, fallback);
}

bool boolAttribute(const CXmlNode& element, std::uint32_t key, bool fallback) {
    return ReadBoolAttribute(element, key, fallback);
}

// The target of elements whose children have no record to write to.
CPawnScriptParameter g_rootParameter;

// Pops what a walk pushed, also when a reader throws, so the stacks stay whole.
template <typename T> class PopOnExit {
public:
    PopOnExit(std::vector<T>& stack, T entry) : _stack(stack) { _stack.push_back(entry); }
    PopOnExit(const PopOnExit&) = delete;
    PopOnExit& operator=(const PopOnExit&) = delete;
    ~PopOnExit() { _stack.pop_back(); }

private:
    std::vector<T>& _stack;
};

// A file has something to release once it is marked done or any of its parts has arrived.
bool hasLoadedSomething(const CFileCatalogEntry& entry) {
    return entry.done || entry.dataPackHandle.isLoaded() || entry.catHandle.isLoaded() ||
           entry.soundData.IsConstructed();
}

// The deferred blocks whose build is running, with their pawns: a block whose own parts send its
// trigger is not built again from inside that build.
std::vector<std::pair<IEvent*, TPawn*>> g_blocksBuilding;
const Xellib::SingletonResetRegistration g_resetBlocks([] { g_blocksBuilding.clear(); });

void buildBlock(IEvent* hub, TPawn* pawn) {
    const std::pair<IEvent*, TPawn*> block{hub, pawn};
    if (std::find(g_blocksBuilding.begin(), g_blocksBuilding.end(), block) != g_blocksBuilding.end()) {
        ErrorPrintf(
            "pawn build: a deferred block of %s asked for itself while being built; not built again\n",
            pawn->GetName().c_str());
        return;
    }
    g_blocksBuilding.push_back(block);
    struct Done {
        ~Done() { g_blocksBuilding.pop_back(); }
    } done;
    hub->Send(NameHashConstants::Build, pawn);
}

// Sends "Build" with the pawn on the hub.
struct BuildLater {
    IEvent* hub;
    TPawn* pawn;
    void operator()() const { buildBlock(hub, pawn); }
};

} // namespace

const std::array<PawnTagHandler, kPawnTagCount> PawnTagHandlers =
    makeHandlers(std::make_index_sequence<kPawnTagCount>{});

const HashTable<std::pair<std::uint32_t, std::uint32_t>> CollisionKindTable = makeCollisionKinds();

namespace CollisionOperation {
const std::uint32_t Set = Xellib::hashName("set");
const std::uint32_t Add = Xellib::hashName("add");
const std::uint32_t Sub = Xellib::hashName("sub");
} // namespace CollisionOperation

CPawnScript::CPawnScript(CCacheResource* cacheResource) : _cacheResource(cacheResource) {
    for (const char* slot : {"Costume0000", "MainWeaponA", "SubWeaponA"}) {
        _selectedSlots[CHashWrap(slot)] = 1;
    }
    defaultCache.cacheResource = cacheResource;
    currentCache.cacheResource = cacheResource;
    _hubStack.push_back(this);
    _parameterStack.push_back(&g_rootParameter);
}

CPawnScript::~CPawnScript() = default;

CPawnScriptParameter& CPawnScript::RootParameter() {
    return g_rootParameter;
}

void CPawnScript::Load(const char* name) {
    const CStringHash pawnName(name);
    _loadingName = pawnName;
    Parse(pawnName, "Pawn");
    _name = pawnName;
}

void CPawnScript::Load(const DataPack::Head& pack, const char* name) {
    const CStringHash pawnName(name);
    _pack = &pack;
    _loadingName = pawnName;
    Parse(pack, pawnName, "Pawn");
    _name = pawnName;
}

void CPawnScript::LoadResources() {
    for (const CHashWrap& file : _resources) {
        // A Field or Model element without its file key names no file.
        if (file.IsNone()) {
            continue;
        }
        const CFileManager::Entry& entry = CFileManager::GetEntry(file);
        if (_cacheResource == nullptr) {
            throw std::domain_error("Null pointer access. I am unavailable.");
        }
        _cacheResource->Request(file, entry.kind, entry.path.c_str(), entry.asDataPack);
    }
    for (std::size_t i = 0; i < std::min(_nestedScriptCount, kNestedScriptCapacity); ++i) {
        if (_nestedScripts[i] != nullptr) {
            _nestedScripts[i]->LoadResources();
        }
    }
}

void CPawnScript::ReleaseResources() {
    if (_cacheResource != nullptr) {
        for (const CHashWrap& file : _resources) {
            const CFileCatalogEntry* entry = file.IsNone() ? nullptr : _cacheResource->Find(file);
            if (entry != nullptr && hasLoadedSomething(*entry)) {
                _cacheResource->Release(file);
            }
        }
    }
    for (std::size_t i = 0; i < std::min(_nestedScriptCount, kNestedScriptCapacity); ++i) {
        if (_nestedScripts[i] != nullptr) {
            _nestedScripts[i]->ReleaseResources();
        }
    }
}

void CPawnScript::OnNode(CXmlNode node) {
    // Siblings in document order; each reader reads its own children. Tags outside 0-65 are skipped
    // with their subtrees, value nodes passed over.
    for (CXmlNode at = node; !at.IsEnd(); at = at.NextSiblingForward()) {
        const std::uint32_t tag = at.GetTag();
        if (at.IsElement() && tag < kPawnTagCount) {
            PawnTagHandlers[tag](this, at);
        }
    }
}

void CPawnScript::WalkChildren(const CXmlNode& element, CPawnScriptParameter* parameter) {
    if (_parameterStack.size() > kMaxNesting) {
        throw Xellib::Resource::CorruptImage("pawn script elements nested too deep");
    }
    const PopOnExit<CPawnScriptParameter*> pop(_parameterStack,
                                               parameter != nullptr ? parameter : &g_rootParameter);
    OnNode(element.FirstChildForward());
}

CHashWrap CPawnScript::ReadHashAttribute(const CXmlNode& element, std::uint32_t key) const {
    CHashWrap hash;
    if (!element.GetAttributeHash(key, hash)) {
        return CHashWrap();
    }
    const auto alias = _aliases.find(hash);
    return alias != _aliases.end() ? alias->second : hash;
}

CEvent* CPawnScript::TakeSubHub() {
    if (_subHubCount >= kSubHubCapacity) {
        refuse("a deferred block beyond the 100 the script holds");
        return nullptr;
    }
    return &_subHubs[_subHubCount++];
}

CPawnScript* CPawnScript::NewNestedScript() {
    if (_nestedScriptCount >= kNestedScriptCapacity) {
        refuse("a nested pawn beyond the 10 the script holds");
        return nullptr;
    }
    auto& slot = _nestedScripts[_nestedScriptCount++];
    slot = std::make_unique<CPawnScript>(_cacheResource);
    slot->_loader = this;
    return slot.get();
}

void CPawnScript::refuse(const char* what) {
    ++_refusedElements;
    ErrorPrintf("pawn script %s: %s is refused and builds nothing\n", _name.GetString(), what);
}

bool CPawnScript::IsSlotSelected(const CHashWrap& slot) const {
    const auto it = _selectedSlots.find(slot);
    return it != _selectedSlots.end() && it->second != 0;
}

std::string CPawnScript::MakeChildName() {
    return MakeUniqueModelName();
}

std::uint32_t CPawnScript::ChildNameCounter() {
    return UniqueModelNameCounter();
}

std::int32_t ReadIntAttribute(const CXmlNode& element, std::uint32_t key, std::int32_t fallback) {
    std::uint32_t raw = 0;
    return element.FindAttribute(key, raw) ? static_cast<std::int32_t>(raw) : fallback;
}

float ReadFloatAttribute(const CXmlNode& element, std::uint32_t key, float fallback) {
    std::uint32_t raw = 0;
    return element.FindAttribute(key, raw) ? std::bit_cast<float>(raw) : fallback;
}

bool ReadBoolAttribute(const CXmlNode& element, std::uint32_t key, bool fallback) {
    std::uint32_t raw = 0;
    return element.FindAttribute(key, raw) ? raw != 0 : fallback;
}

CHashWrap ReadStoredHash(const CXmlNode& element, std::uint32_t key) {
    CHashWrap hash;
    element.GetAttributeHash(key, hash);
    return hash;
}

CStringHash ReadAttrText(const CXmlNode& element, std::uint32_t key) {
    std::string text;
    if (!element.GetAttributeString(key, text)) {
        return CStringHash();
    }
    return CStringHash(text.c_str());
}

CStringHash CPawnScript::ReadPartName(const CXmlNode& element) {
    std::string name = MakeChildName();
    element.GetAttributeString(0, name);
    const CStringHash partName(name.c_str());
    currentCache.name = partName;
    currentCache.bind.childName = partName;
    return partName;
}

void CPawnScript::BeginPartElement() {
    currentCache = defaultCache;
    _textureTable.clear();
    _keepTexture = 0;
}

void CPawnScript::AddResource(const CHashWrap& name) {
    if (!name.IsNone() && !HasResource(name)) {
        _resources.push_back(name);
    }
}

bool CPawnScript::HasResource(const CHashWrap& name) const {
    return std::find(_resources.begin(), _resources.end(), name) != _resources.end();
}

void CPawnScript::SelectEquipResources(std::int32_t costume, std::int32_t mainWeapon,
                                       std::int32_t subWeapon) {
    for (const CHashWrap& name : CostumeSlotNames) {
        RemoveSlot(name);
    }
    for (const CHashWrap& name : WeaponSlotNames) {
        RemoveSlot(name);
    }
    if (costume >= 0) {
        SetSlotSelected(Xellib::checkedAt(CostumeSlotNames, static_cast<std::size_t>(costume)), true);
    }
    if (mainWeapon >= 0) {
        SetSlotSelected(Xellib::checkedAt(WeaponSlotNames, static_cast<std::size_t>(mainWeapon)), true);
    }
    if (subWeapon >= 0) {
        SetSlotSelected(Xellib::checkedAt(WeaponSlotNames, static_cast<std::size_t>(subWeapon)), true);
        SetSlotSelected(NameHashConstants::EquipEkoSubWeapon, true);
    }
}

void CPawnScript::readPosition(const CXmlNode& element) {
    const Xellib::Vector4 position{floatAttribute(element, 54), floatAttribute(element, 55),
                                   floatAttribute(element, 56), floatAttribute(element, 57, 1.0f)};
    currentCache.position = position;
    TopParameter()->SetTrans(position);
    WalkChildren(element, nullptr);
}

void CPawnScript::readRotation(const CXmlNode& element) {
    // Degrees to radians with the single-precision factor the data was made with.
    constexpr float kDegree = 0.0174533f;
    const Xellib::Vector4 rotation{floatAttribute(element, 54) * kDegree,
                                   floatAttribute(element, 55) * kDegree,
                                   floatAttribute(element, 56) * kDegree, 0.0f};
    currentCache.rotation = rotation;
    TopParameter()->SetRotate(rotation);
    WalkChildren(element, nullptr);
}

void CPawnScript::readScale(const CXmlNode& element) {
    const Xellib::Vector4 scale{floatAttribute(element, 54, 1.0f), floatAttribute(element, 55, 1.0f),
                                floatAttribute(element, 56, 1.0f), 0.0f};
    currentCache.scale = scale;
    TopParameter()->SetScale(scale);
    WalkChildren(element, nullptr);
}

void CPawnScript::readShape(const CXmlNode& element) {
    CPawnScriptParameter* target = TopParameter();
    target->SetSize(Xellib::Vector4{floatAttribute(element, 54), floatAttribute(element, 55),
                                    floatAttribute(element, 56), 0.0f});
    target->SetShapeKind(hashAttribute(element, 119));
    WalkChildren(element, nullptr);
}

void CPawnScript::readCapsule(const CXmlNode& element) {
    const float radius = floatAttribute(element, 67);
    const float height = floatAttribute(element, 68);
    currentCache.capsuleRadius = radius;
    currentCache.capsuleHeight = height;
    CPawnScriptParameter* target = TopParameter();
    target->SetSize(Xellib::Vector4{radius, height * 0.5f, 0.0f, 0.0f});
    target->SetShapeKind(NameHashConstants::Capsule);
    WalkChildren(element, nullptr);
}

void CPawnScript::readBindChild(const CXmlNode& element) {
    CBindChildSetting bind = currentCache.bind;
    const CStringHash parent = ReadAttrText(element, 3);
    if (!parent.IsNone()) {
        bind.parentName = parent;
    }
    element.GetAttributeString(4, bind.jointName);
    bind.releaseDelay = floatAttribute(element, 81, bind.releaseDelay);
    bind.followPosition = boolAttribute(element, 104, bind.followPosition != 0) ? 1 : 0;
    bind.followRotation = boolAttribute(element, 105, bind.followRotation != 0) ? 1 : 0;
    bind.followScale = boolAttribute(element, 106, bind.followScale != 0) ? 1 : 0;
    currentCache.bind = bind;
    TopParameter()->SetBindChild(bind);
    WalkChildren(element, nullptr);
}

void CPawnScript::readVertexMaskNames(const CXmlNode& element) {
    currentCache.vertexMaskFrom = ReadAttrText(element, 3);
    currentCache.vertexMaskTo = ReadAttrText(element, 86);
    WalkChildren(element, nullptr);
}

void CPawnScript::readModel(const CXmlNode& element) {
    // A part holds five models; a further one is refused rather than written past the last.
    if (currentCache.modelCount >= CPawnCache::kModelCapacity) {
        refuse("a model beyond the five a part holds");
        return;
    }
    CPawnCacheModel& model = currentCache.models[static_cast<std::size_t>(currentCache.modelCount++)];
    model.resourceName = ReadHashAttribute(element, 1);
    AddResource(model.resourceName);
    model.modelName = ReadHashAttribute(element, 82);
    model.physicsName.clear();
    element.GetAttributeString(94, model.physicsName);
    model.bustPhysicsIndex = intAttribute(element, 95, -1);
    WalkChildren(element, nullptr);
}

void CPawnScript::readDecalParameters(const CXmlNode& element) {
    currentCache.decalVector =
        Xellib::Vector4{floatAttribute(element, 100, 1.0f), floatAttribute(element, 101, 1.0f),
                        floatAttribute(element, 102, 1.0f), floatAttribute(element, 103, 1.0f)};
    currentCache.decalFlag = boolAttribute(element, 108, currentCache.decalFlag != 0) ? 1 : 0;
    WalkChildren(element, nullptr);
}

void CPawnScript::readCollisionCategory(const CXmlNode& element) {
    const CHashWrap operation = hashAttribute(element, 87);
    const CHashWrap category = hashAttribute(element, 69);
    if (!operation.IsNone() && !category.IsNone()) {
        const auto [mask, group] = hashTableAt(CollisionKindTable, category);
        CPawnScriptParameter* target = TopParameter();
        const std::uint32_t op = operation.GetHash();
        if (op == CollisionOperation::Set) {
            currentCache.collisionBits = mask;
            target->SetMask(mask);
            target->SetGroup(group);
        } else if (op == CollisionOperation::Add) {
            currentCache.collisionBits |= mask;
            target->AddMask(mask);
            target->AddGroup(group);
        } else if (op == CollisionOperation::Sub) {
            currentCache.collisionBits &= ~mask;
            target->RemoveMask(mask);
            target->RemoveGroup(group);
        }
    }
    WalkChildren(element, nullptr);
}

CPawnScript::NamedRecord<CVolumeSetting> CPawnScript::ReadVolume(const CXmlNode& element) {
    BeginPartElement();
    NamedRecord<CVolumeSetting> read;
    WalkChildren(element, &read.record);
    // Taken before the part name, so the cache keeps the default's name.
    read.record.cache = currentCache;
    read.name = ReadPartName(element);
    read.record.contactEvent = hashAttribute(element, 51);
    read.record.plainEvent = hashAttribute(element, 52);
    return read;
}

CPawnScript::NamedRecord<CDamageVolumeSetting> CPawnScript::ReadDamageVolume(const CXmlNode& element) {
    NamedRecord<CDamageVolumeSetting> read;
    WalkChildren(element, &read.record);
    read.record.reactsToTension = boolAttribute(element, 146, read.record.reactsToTension != 0) ? 1 : 0;
    read.name = ReadPartName(element);
    return read;
}

CPawnScript::NamedRecord<CSendVolumeSetting> CPawnScript::ReadSendVolume(const CXmlNode& element) {
    NamedRecord<CSendVolumeSetting> read;
    WalkChildren(element, &read.record);
    read.record.sendName = hashAttribute(element, 136);
    read.record.sendKey = hashAttribute(element, 137);
    read.name = ReadPartName(element);
    return read;
}

CPawnScript::NamedRecord<CPawnScriptShape> CPawnScript::ReadReceiveVolume(const CXmlNode& element) {
    NamedRecord<CPawnScriptShape> read;
    WalkChildren(element, &read.record);
    read.name = ReadPartName(element);
    return read;
}

CPawnScript::NamedRecord<CPostVolumeSetting> CPawnScript::ReadPostVolume(const CXmlNode& element) {
    NamedRecord<CPostVolumeSetting> read;
    read.record.postEffect.priority = 1;
    WalkChildren(element, &read.record);
    read.record.postEffect.name = ReadAttrText(element, 80);
    read.record.postEffect.weight = floatAttribute(element, 81, read.record.postEffect.weight);
    read.name = ReadPartName(element);
    return read;
}

void CPawnScript::readExp(const CXmlNode& element) {
    BeginPartElement();
    WalkChildren(element, nullptr);
    const CStringHash name = ReadPartName(element);
    RegisterBuildHandler(&BuildExp, name, ReadExpSetting(element));
}

void CPawnScript::readShowHide(const CXmlNode& element, const CHashWrap& event) {
    RegisterBuildHandler([](TPawn* pawn, CHashWrap name, CStringHash model) { pawn->Send(name, &model); },
                         event, ReadAttrText(element, 3));
    WalkChildren(element, nullptr);
}

void CPawnScript::readSwapModel(const CXmlNode& element) {
    RegisterBuildHandler([](TPawn* pawn, CStringHash model,
                            CHashWrap target) { pawn->SendSwapModel(model, target.GetHash()); },
                         ReadAttrText(element, 3), ReadHashAttribute(element, 92));
    WalkChildren(element, nullptr);
}

void CPawnScript::readSwapModelTexture(const CXmlNode& element) {
    BeginPartElement();
    WalkChildren(element, nullptr);
    const CStringHash model = ReadAttrText(element, 3);
    const CHashWrap pack = ReadHashAttribute(element, 1);
    const CHashWrap slot = ReadHashAttribute(element, 92);
    _keepTexture = boolAttribute(element, 93, _keepTexture != 0) ? 1 : 0;
    CSwapModelTextureSetting setting;
    setting.textures = _textureTable;
    setting.useTextureIndex = _keepTexture;
    RegisterBuildHandler(&BuildSwapModelTexture, _cacheResource, model, pack, slot, setting);
}

void CPawnScript::readSound(const CXmlNode& element) {
    BeginPartElement();
    WalkChildren(element, nullptr);
    ReadPartName(element);
    CSoundSetting setting;
    static_cast<CPawnCache&>(setting) = currentCache;
    const CStringHash cue = ReadAttrText(element, 2);
    setting.cue = cue.IsNone() ? std::string() : std::string(cue.GetString());
    RegisterBuildHandler(&BuildSound, setting);
}

void CPawnScript::readFocusPoint(const CXmlNode& element) {
    BeginPartElement();
    WalkChildren(element, nullptr);
    const CStringHash name = ReadPartName(element);
    const CStringHash parent = ReadAttrText(element, 3);
    if (!parent.IsNone()) {
        currentCache.bind.parentName = parent;
        element.GetAttributeString(4, currentCache.bind.jointName);
    }
    CFocusPointSetting setting;
    setting.size = floatAttribute(element, 79);
    RegisterBuildHandler(&BuildFocusPoint, name, std::pair{currentCache, setting});
}

void CPawnScript::readDecal(const CXmlNode& element) {
    BeginPartElement();
    WalkChildren(element, nullptr);
    CDecalSetting setting;
    setting.colour = currentCache.decalVector;
    setting.white = currentCache.decalFlag;
    setting.textureName = ReadHashAttribute(element, 82);
    setting.lifetime = floatAttribute(element, 91);
    setting.random = boolAttribute(element, 107, false) ? 1 : 0;
    RegisterBuildHandler(&BuildDecal, CStringHash(), std::pair{currentCache, setting});
}

void CPawnScript::readAura(const CXmlNode& element) {
    const CAuraSetting setting = ReadAuraSetting(element);
    RegisterBuildHandler(&BuildAura, ReadPartName(element), setting);
    WalkChildren(element, nullptr);
}

bool CPawnScript::checkRequired(const CXmlNode& element, const char* name,
                                std::initializer_list<std::uint32_t> keys) {
    std::string missing;
    for (const std::uint32_t key : keys) {
        std::uint32_t raw = 0;
        if (!element.FindAttribute(key, raw)) {
            ++_missingAttributes;
            missing += (missing.empty() ? "" : ", ") + std::to_string(key);
        }
    }
    if (!missing.empty()) {
        DebugPrintf("pawn script %s: %s lacks its attribute %s, read as 0 or empty\n",
                    _name.IsNone() ? "" : _name.GetString(), name, missing.c_str());
    }
    return missing.empty();
}

void CPawnScript::readHashEvent(const CXmlNode& element, const CHashWrap& event, std::uint32_t key,
                                bool required) {
    if (required) {
        checkRequired(element, "a group element", {key});
    }
    // A group name the start settings do not list is refused by the group part: the element builds
    // nothing, is reported for its first pawn, and the pawn is built.
    RegisterBuildHandler(
        [](TPawn* pawn, CHashWrap name, CHashWrap value, std::shared_ptr<bool> reported) {
            try {
                pawn->Send(name, &value);
            } catch (const std::out_of_range& error) {
                if (!*reported) {
                    *reported = true;
                    ErrorPrintf("pawn build: %s: event %08x with %08x refused (%s); left out\n",
                                pawn->GetName().c_str(), static_cast<unsigned>(name.GetHash()),
                                static_cast<unsigned>(value.GetHash()), error.what());
                }
            }
        },
        event, hashAttribute(element, key), std::make_shared<bool>(false));
    WalkChildren(element, nullptr);
}

void CPawnScript::readVertexMask(const CXmlNode& element) {
    RegisterBuildHandler(
        [](TPawn* pawn, CStringHash model, CHashWrap mask, std::int32_t show) {
            VertexMaskRequest request{&mask, &model};
            pawn->Send(show != 0 ? CHashWrap("ShowVertexMask") : CHashWrap("HideVertexMask"), &request);
        },
        ReadAttrText(element, 3), hashAttribute(element, 83), intAttribute(element, 84, 1));
    WalkChildren(element, nullptr);
}

void CPawnScript::readFinish(const CXmlNode& element) {
    RegisterBuildHandler([](TPawn* pawn, CStringHash name) { pawn->Send(NameHashConstants::Finish, &name); },
                         ReadAttrText(element, 0));
    WalkChildren(element, nullptr);
}

void CPawnScript::readSendNameEvent(const CXmlNode& element) {
    RegisterBuildHandler([](TPawn* pawn, CHashWrap event,
                            CStringHash name) { pawn->Send(event, name.IsNone() ? nullptr : &name); },
                         hashAttribute(element, 90), ReadAttrText(element, 3));
    WalkChildren(element, nullptr);
}

void CPawnScript::readBossTag(const CXmlNode& element) {
    CHashWrap tag;
    const bool boss = element.GetAttributeHash(97, tag) && tag == NameHashConstants::Boss;
    RegisterBuildHandler(
        [](TPawn* pawn, bool isBoss) {
            if (isBoss) {
                pawn->AddTag(NameHashConstants::Boss);
            }
        },
        boss);
    WalkChildren(element, nullptr);
}

void CPawnScript::readAlias(const CXmlNode& element) {
    _aliases[hashAttribute(element, 109)] = hashAttribute(element, 110);
    WalkChildren(element, nullptr);
}

void CPawnScript::readResource(const CXmlNode& element) {
    AddResource(ReadHashAttribute(element, 1));
    WalkChildren(element, nullptr);
}

void CPawnScript::readOnEventBuild(const CXmlNode& element) {
    CEvent* block = TakeSubHub();
    if (block == nullptr) {
        return;
    }
    {
        const PopOnExit<CEvent*> pop(_hubStack, block);
        WalkChildren(element, nullptr);
    }
    CHashWrap trigger;
    element.GetAttributeHash(76, trigger);
    const float delay = floatAttribute(element, 128);
    RegisterBuild(
        TopHub(),
        [](TPawn* pawn, CEvent* hub, CHashWrap event, float seconds) {
            pawn->Bind(event, [pawn, hub, seconds](void*) {
                SendBuildAfter(pawn, hub, seconds);
                return false;
            });
        },
        block, trigger, delay);
}

void CPawnScript::readLocalPawn(const CXmlNode& element) {
    BeginPartElement();
    WalkChildren(element, nullptr);
    ReadPartName(element);
    CLocalPawnSetting setting;
    setting.scriptName = ReadAttrText(element, 80);
    setting.cache = currentCache;
    // A script that names itself, directly or through others, would be read for ever.
    std::size_t chain = 0;
    for (const CPawnScript* reading = this; reading != nullptr; reading = reading->_loader) {
        if (reading->_loadingName == setting.scriptName) {
            refuse("a local pawn naming a script that is being read");
            return;
        }
        ++chain;
    }
    if (chain >= kLocalPawnChainLimit) {
        refuse("a local pawn beyond the 10 scripts one chain reads");
        return;
    }
    // An eleventh nested pawn is refused with a report and registers nothing.
    setting.script = NewNestedScript();
    if (setting.script == nullptr) {
        return;
    }
    const char* scriptName = setting.scriptName.IsNone() ? "" : setting.scriptName.GetString();
    if (_pack != nullptr) {
        setting.script->Load(*_pack, scriptName);
    } else {
        setting.script->Load(scriptName);
    }
    RegisterBuildHandler(&BuildLocalPawn, setting.cache.name, setting);
}

CPawnScript::NamedRecord<CCharacterSetting> CPawnScript::ReadCharacter(const CXmlNode& element) {
    movement = CMovementBlock{};
    damageVolume = CDamageVolumeSetting{};
    BeginPartElement();
    WalkChildren(element, nullptr);
    NamedRecord<CCharacterSetting> read;
    CCharacterSetting& setting = read.record;
    setting.movement = movement;
    setting.characterCollisions = characterCollisions;
    setting.damageVolume = damageVolume;
    setting.shake1 = floatAttribute(element, 91, setting.shake1);
    setting.shake2 = intAttribute(element, 152, setting.shake2);
    const std::uint32_t restKeys[] = {153, 154, 155, 156, 138, 139};
    for (std::size_t i = 0; i < setting.shakeRest.size(); ++i) {
        setting.shakeRest[i] = floatAttribute(element, restKeys[i], setting.shakeRest[i]);
    }
    read.name = ReadPartName(element);
    return read;
}

void CPawnScript::readMovement(const CXmlNode& element) {
    // Value index per key; the reserved rate (5) has none.
    const std::pair<std::uint32_t, std::size_t> keys[] = {{62, 0},  {63, 1},  {64, 2},  {66, 3}, {65, 4},
                                                          {148, 6}, {149, 7}, {150, 8}, {151, 9}};
    for (const auto& [key, index] : keys) {
        movement.values[index] = floatAttribute(element, key, movement.values[index]);
    }
    movement.given = 1;
    WalkChildren(element, nullptr);
}

void CPawnScript::readCharacterCollision(const CXmlNode& element) {
    CCharacterCollisionSetting& setting = characterCollisions.emplace_back();
    std::uint32_t raw = 0;
    const bool sized = element.FindAttribute(67, raw) || element.FindAttribute(68, raw);
    setting.radius = floatAttribute(element, 67, setting.radius);
    setting.height = floatAttribute(element, 68, setting.height);
    setting.value3 = floatAttribute(element, 77, setting.value3);
    setting.value4 = floatAttribute(element, 78, setting.value4);
    setting.switch1 = boolAttribute(element, 126, false) ? 1 : 0;
    setting.switch2 = boolAttribute(element, 127, false) ? 1 : 0;
    if (sized) {
        setting.sizeGiven = 1;
        setting.size = Xellib::Vector4{setting.radius, setting.height * 0.5f, 0.0f, 0.0f};
        setting.shapeKind = NameHashConstants::Sphere;
    }
    // The list may grow while the children are read (a nested collision), so they write a copy.
    CCharacterCollisionSetting target = setting;
    const std::size_t slot = characterCollisions.size() - 1;
    WalkChildren(element, &target);
    characterCollisions[slot] = target;
}

void CPawnScript::readDamageSphere(const CXmlNode& element) {
    damageVolume.SetShapeKind(NameHashConstants::Sphere);
    damageVolume.SetSize(
        Xellib::Vector4{floatAttribute(element, 67), floatAttribute(element, 68), 0.0f, 0.0f});
    WalkChildren(element, nullptr);
}

void CPawnScript::readField(const CXmlNode& element) {
    CFieldSetting setting;
    setting.name = ReadAttrText(element, 0);
    setting.resourceName = ReadHashAttribute(element, 1);
    // The field's pack is listed even when absent; LoadResources passes over 0.
    if (!HasResource(setting.resourceName)) {
        _resources.push_back(setting.resourceName);
    }
    setting.extraResourceName = ReadHashAttribute(element, 75);
    AddResource(setting.extraResourceName);
    setting.cacheResource = _cacheResource;
    RegisterBuildHandler(&BuildField, setting.name, setting);
    WalkChildren(element, nullptr);
}

void CPawnScript::readFace(const CXmlNode& element) {
    BeginPartElement();
    WalkChildren(element, nullptr);
    const CStringHash name = ReadPartName(element);
    CFaceSetting setting;
    setting.faceMotionResource = ReadHashAttribute(element, 96);
    AddResource(setting.faceMotionResource);
    setting.lipSyncResource = ReadHashAttribute(element, 98);
    AddResource(setting.lipSyncResource);
    setting.cacheResource = _cacheResource;
    RegisterBuildHandler(&BuildFace, name, std::pair{currentCache, setting});
}

void CPawnScript::readParts(const CXmlNode& element) {
    BeginPartElement();
    WalkChildren(element, nullptr);
    CPartsSetting setting;
    setting.switches = {boolAttribute(element, 157, true) ? std::uint8_t{1} : std::uint8_t{0},
                        boolAttribute(element, 158, false) ? std::uint8_t{1} : std::uint8_t{0},
                        boolAttribute(element, 159, false) ? std::uint8_t{1} : std::uint8_t{0}};
    const CStringHash name = ReadPartName(element);
    RegisterBuildHandler(&BuildParts, name, std::pair{currentCache, setting});
}

void CPawnScript::readObject(const CXmlNode& element) {
    BeginPartElement();
    WalkChildren(element, nullptr);
    const CStringHash name = ReadPartName(element);
    RegisterBuildHandler(&BuildObject, name, currentCache);
}

void CPawnScript::readIfSelected(const CXmlNode& element) {
    CHashWrap slot;
    if (element.GetAttributeHash(97, slot) && IsSlotSelected(slot)) {
        WalkChildren(element, nullptr);
    }
}

TPawn* BuildPawnFromScript(CPawnScript* script, TPawn* pawn) {
    script->Send(NameHashConstants::Build, pawn);
    pawn->Send(NameHashConstants::EndBuild, nullptr);
    pawn->SetBuilt(script->GetName().GetString(), script);
    pawn->Send(NameHashConstants::StartPawn, pawn);
    return pawn;
}

void SendBuildAfter(TPawn* pawn, IEvent* hub, float delay) {
    if (delay <= 0.0f) {
        buildBlock(hub, pawn);
        return;
    }
    auto* timer = TTimerEvent<BuildLater>::Create(BuildLater{hub, pawn}, delay, false, nullptr, 0, false);
    // World time: the build waits while the world is stopped and follows its time scale.
    timer->timeSource = &GetGameTimerDeltaTime;
    pawn->appendChild(timer);
}

void CPawnScript::ReadLevelEntry(const CXmlNode& element) {
    if (_levelGroupCount >= kLevelGroupCapacity) {
        throw std::out_of_range("invalid array<T, N> subscript");
    }
    checkRequired(element, "a level entry", {22, 23, 24, 25, 26, 27, 28, 29});
    CLevelGroup level;
    // The scales come in percent; the other values are taken as they are stored.
    level.meleeScale = floatAttribute(element, 22) * 0.01f;
    level.mainWeaponFactor = floatAttribute(element, 23);
    level.subWeaponFactor = floatAttribute(element, 24);
    level.defenseScale = floatAttribute(element, 25) * 0.01f;
    level.balanceMaximum = floatAttribute(element, 26);
    level.stunMaximum = floatAttribute(element, 27);
    level.armorMaximum = floatAttribute(element, 28);
    level.ecstasyMaximum = floatAttribute(element, 29);
    level.index = static_cast<std::int32_t>(_levelGroupCount);
    for (const std::uint32_t first : {30u, 33u, 39u, 36u, 42u, 45u, 48u}) {
        const CHashWrap gauge = hashAttribute(element, first);
        if (!gauge.IsNone()) {
            level.namedRanges[gauge.GetHash()] =
                LevelRange{floatAttribute(element, first + 1), floatAttribute(element, first + 2, 1.0f)};
        }
    }
    _levelGroups[_levelGroupCount++] = std::move(level);
}

void CPawnScript::readLevelEntry(const CXmlNode& element) {
    ReadLevelEntry(element);
    WalkChildren(element, nullptr);
}

void CPawnScript::readLevel(const CXmlNode& element) {
    // The part gets the table itself: entries that follow the element still count.
    registerThenWalk(element, &BuildLevel, ReadAttrText(element, 0),
                     static_cast<const CLevelGroup*>(_levelGroups.data()));
}

CPawnScript::ActionManagerRecord CPawnScript::ReadActionManager(const CXmlNode& element) {
    ActionManagerRecord read;
    read.name = ReadAttrText(element, 0);
    read.resourceName = ReadHashAttribute(element, 1);
    AddResource(read.resourceName);
    read.firstAction = ReadAttrText(element, 85);
    read.setting.mainWeaponCanReload = boolAttribute(element, 131, true) ? 1 : 0;
    read.setting.subWeaponCanReload = boolAttribute(element, 132, true) ? 1 : 0;
    return read;
}

void CPawnScript::readActionManager(const CXmlNode& element) {
    ActionManagerRecord read = ReadActionManager(element);
    registerThenWalk(element, &BuildActionManager, read.name, read.resourceName, read.firstAction,
                     read.setting, _cacheResource);
}

CPawnScript::NamedRecord<std::pair<CEffectSetting, CPawnCache>>
CPawnScript::ReadEffect(const CXmlNode& element) {
    BeginPartElement();
    WalkChildren(element, nullptr);
    NamedRecord<std::pair<CEffectSetting, CPawnCache>> read;
    read.name = ReadPartName(element);
    checkRequired(element, "an effect", {2});
    std::string effect;
    element.GetAttributeString(2, effect);
    read.record.first.request.name = effect;
    read.record.first.keepAlive = boolAttribute(element, 53, false) ? 1 : 0;
    read.record.second = currentCache;
    return read;
}

CPawnScript::NamedRecord<CLocalPostSetting> CPawnScript::ReadLocalPost(const CXmlNode& element) {
    NamedRecord<CLocalPostSetting> read;
    read.name = ReadPartName(element);
    read.record.postEffect.name = ReadAttrText(element, 80);
    read.record.postEffect.weight = floatAttribute(element, 81, read.record.postEffect.weight);
    return read;
}

void CPawnScript::readTextureName(const CXmlNode& element) {
    const CHashWrap name = ReadHashAttribute(element, 82);
    if (!name.IsNone()) {
        // Indices follow the order of the names; a repeated name takes the count at its repeat.
        _textureTable[name] = static_cast<std::uint32_t>(_textureTable.size());
    }
    WalkChildren(element, nullptr);
}
