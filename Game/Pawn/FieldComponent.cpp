#include "Game/Pawn/FieldComponent.h"

#include "Common/StartSettingsReader.h"
#include "Game/Character/ParkourJump.h"
#include "Game/Pawn/PawnCache.h"
#include "Pomlib/Navi/NavMeshList.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Component/Model/Model.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/IEvent.h"
#include "Xellib/Source/System/ThreadScratch.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using XelEngine::Component::CollisionBase;
using XelEngine::Component::HitList;
using Xellib::Vector4;

constexpr int kHiddenLayer = 1;
constexpr int kFieldLayer = 7;
constexpr int kPrepassLayer = 10;
constexpr std::uint32_t kBossTouchMask = 0x10000;
// How far a ray starts past a pass-through surface it continues behind.
constexpr float kPassThroughStep = 0.0001f;

std::array<FieldAttributeRow, kFieldAttributeCount> buildAttributeTable() {
    static const std::pair<const char*, std::uint32_t> kMaterials[] = {
        {"gsoil", 0x1},   {"gplant", 0x2}, {"gstone", 0x4},   {"gmetal", 0x8},
        {"gwater", 0x10}, {"gwood", 0x20}, {"grubble", 0x40}, {"wdefault", 0x80}};
    static const std::pair<const char*, std::uint32_t> kParkour[] = {
        {"pl1", 0x100}, {"pl2", 0x200}, {"pl3", 0x400}, {"pl4", 0x800}, {"pl5", 0x1000}};
    constexpr std::uint32_t kAir = 0x2000;
    // The names live as long as the table: it is built once.
    static std::vector<std::string> names;
    std::vector<std::pair<std::string, std::uint32_t>> rows;
    rows.emplace_back("air", kAir);
    for (const auto& [parkour, bit] : kParkour) {
        rows.emplace_back(parkour, bit);
        rows.emplace_back(std::string(parkour) + "_air", bit | kAir);
    }
    for (const auto& [material, bit] : kMaterials) {
        rows.emplace_back(material, bit);
        rows.emplace_back(std::string(material) + "_air", bit | kAir);
        for (const auto& [parkour, parkourBit] : kParkour) {
            rows.emplace_back(std::string(material) + "_" + parkour, bit | parkourBit);
            rows.emplace_back(std::string(material) + "_" + parkour + "_air", bit | parkourBit | kAir);
        }
    }
    names.reserve(rows.size());
    std::array<FieldAttributeRow, kFieldAttributeCount> table{};
    for (std::size_t i = 0; i < rows.size() && i < table.size(); ++i) {
        names.push_back(rows[i].first);
        table[i] = {names.back().c_str(), rows[i].second};
    }
    return table;
}

std::array<CHashWrap, kMaterialSoundCount> buildMaterialSoundNames() {
    static const char* const kMaterialNames[kMaterialCount] = {"Soil",  "Plant", "Stone", "Metal",
                                                               "Water", "Wood",  "Rubble"};
    static const char* const kKinds[] = {"Footsteps",
                                         "Heel",
                                         "DashStop",
                                         "Landing",
                                         "FallDown",
                                         "BareFoot",
                                         "Fat",
                                         "Dog",
                                         "Mud",
                                         "LoafersFootsteps",
                                         "LoafersDashStop",
                                         "LoafersLanding",
                                         "ZombieFallDown",
                                         "LargeZombieFallDown"};
    std::array<CHashWrap, kMaterialSoundCount> table{};
    for (std::size_t kind = 0; kind < std::size(kKinds); ++kind) {
        for (std::size_t material = 0; material < kMaterialCount; ++material) {
            table[material + kMaterialCount * kind] =
                CHashWrap((std::string(kKinds[kind]) + kMaterialNames[material]).c_str());
        }
    }
    return table;
}

// The pack's files of one kind in their order in the container.
template <typename Table, typename Address>
std::vector<std::pair<CHashWrap, const typename Table::mapped_type*>> inPackOrder(const Table& table,
                                                                                  Address address) {
    std::vector<std::pair<CHashWrap, const typename Table::mapped_type*>> files;
    for (const auto& [name, record] : table) {
        files.emplace_back(name, &record);
    }
    std::sort(files.begin(), files.end(),
              [&](const auto& a, const auto& b) { return address(*a.second) < address(*b.second); });
    return files;
}

float lengthSquared(const Vector4& a, const Vector4& b) {
    const float x = a.x - b.x;
    const float y = a.y - b.y;
    const float z = a.z - b.z;
    return x * x + y * y + z * z;
}

XelEngine::FieldMapObject* fieldObject() {
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    return manager != nullptr ? dynamic_cast<XelEngine::FieldMapObject*>(manager->getFieldObject()) : nullptr;
}

// The nearest hit of the segment over every collision of the field's subtree, with the collision hit.
bool nearestFieldHit(XelEngine::FieldMapObject& field, const Vector4& origin, const Vector4& end,
                     HitList& out) {
    float best = -1.0f;
    // One list serves every collision asked, and a copy into out keeps out's storage.
    Xellib::ThreadScratch<HitList, RayResult> kept;
    HitList& scratch = kept.get();
    const auto visit = [&](CollisionBase& collision) {
        Vector4 from = origin;
        Vector4 to = end;
        if (!collision.checkCollisionRay(from, to, &scratch)) {
            return;
        }
        const float d = lengthSquared(scratch.point, origin);
        if (best < 0.0f || d < best) {
            out = scratch;
            best = d;
        }
    };
    for (XelEngine::Component::ComponentBase* child : field.getChildren()) {
        if (child == field.firstCollisionBlock()) {
            // The top block answers for its blocks; each is asked itself so the hit names its mesh.
            for (XelEngine::Component::ComponentBase* block : child->getChildren()) {
                if (auto* collision = dynamic_cast<CollisionBase*>(block)) {
                    visit(*collision);
                }
            }
        } else if (auto* collision = dynamic_cast<CollisionBase*>(child)) {
            visit(*collision);
        }
    }
    return best >= 0.0f;
}

Vector4 normalizedXyz(const Vector4& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vector4{v.x / length, v.y / length, v.z / length, v.w} : v;
}

} // namespace

const std::array<FieldAttributeRow, kFieldAttributeCount>& FieldAttributeTable() {
    static const std::array<FieldAttributeRow, kFieldAttributeCount> table = buildAttributeTable();
    return table;
}

const std::array<CHashWrap, kMaterialSoundCount>& MaterialSoundNames() {
    static const std::array<CHashWrap, kMaterialSoundCount> table = buildMaterialSoundNames();
    return table;
}

// ---- Z prepass ----------------------------------------------------------------------------------

void OverwriteZPrepass::rewrite(std::uint32_t& code, std::uint32_t& variant) const {
    static const std::pair<const char*, const char*> kRows[] = {
        {"WM0", "ZAN"}, {"MTC", "ZAN"}, {"NEF", "ZAN"}, {"NEO", "ZAN"}, {"BMP", "ZAN"},
        {"MT0", "ZAD"}, {"FRR", "ZAD"}, {"BGS", "ZAD"}, {"BGG", "ZGD"}, {"PBR", "ZND"}};
    const auto firstThree = [](const char* text) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16;
    };
    const std::uint32_t replaced = code & 0x00FFFFFFu;
    const char* chosen = "ZNN";
    for (const auto& [from, to] : kRows) {
        if (firstThree(from) == replaced) {
            chosen = to;
            break;
        }
    }
    const std::uint32_t base = firstThree(chosen) == firstThree("ZGD") ? 0x10121u : 0x10001u;
    code = (code & 0xFF000000u) | firstThree(chosen);
    variant = base | ((variant & 0x2u) != 0 ? 0x6u : 0u);
}

const OverwriteZPrepass& OverwriteZPrepass::shared() {
    static const OverwriteZPrepass instance;
    return instance;
}

// ---- Field object ---------------------------------------------------------------------------------

CFieldComponent::CFieldComponent() {
    setDrawLayer(kHiddenLayer, false);
    setDrawLayer(kFieldLayer, true);
    setDrawLayer(kPrepassLayer, true);
}

CFieldComponent::~CFieldComponent() = default;

void CFieldComponent::registerClassNames() {
    FieldMapObject::registerClassNames();
    registerClassName("CFieldComponent");
}

void CFieldComponent::draw(Xellib::Camera* camera, int layer, bool useSynced) {
    static const std::uint32_t kColorScale = Xellib::hashName("ColorScale");
    const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Xellib::ConstantEngine::getInstance()->setFloat4Constant(kColorScale, one);
    FieldMapObject::draw(camera, layer, useSynced);
}

void CFieldComponent::onStart() {
    FieldMapObject::onStart();
    if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
        manager->setFieldObject(this);
    }
}

void CFieldComponent::LoadFieldEntry(const DataPack::Head& pack) {
    const auto models =
        inPackOrder(pack.GetModels(), [](const CModelLoadData& record) { return record.image; });
    for (std::size_t i = 0; i < models.size(); ++i) {
        const auto textures = pack.GetTexturePacks().find(models[i].first);
        Xellib::DataTexture* texture = textures != pack.GetTexturePacks().end()
                                           ? const_cast<Xellib::DataTexture*>(&textures->second.texture)
                                           : nullptr;
        XelEngine::Component::Model* model = createModel(const_cast<Xellib::CQmd2*>(&models[i].second->model),
                                                         texture, "model" + std::to_string(i));
        model->setDrawLayer(kHiddenLayer, false);
        model->setDrawLayer(kFieldLayer, true);
        model->setDrawLayer(kPrepassLayer, true);
        model->setLayerShader(kPrepassLayer, &OverwriteZPrepass::shared());
    }

    const CHashWrap bossName("touch_boss");
    const auto meshes =
        inPackOrder(pack.GetQchEntries(), [](const DataPack::Span& span) { return span.address; });
    std::string bossTouch;
    for (std::size_t k = 0; k < meshes.size(); ++k) {
        const std::string name = "touch" + std::to_string(k);
        if (addCollision(meshes[k].second->address, meshes[k].second->size, name) != nullptr &&
            meshes[k].first == bossName) {
            bossTouch = name;
        }
    }
    if (!bossTouch.empty()) {
        if (XelEngine::Component::CollisionBlock* boss = findCollisionBlock(bossTouch)) {
            boss->mask = kBossTouchMask;
        }
    }
    const std::vector<CollisionBase*> collisions = collectComponents<CollisionBase>("CollisionBase");
    for (CollisionBase* collision : collisions) {
        for (const FieldAttributeRow& row : FieldAttributeTable()) {
            collision->polyData().setEntryAttribute(static_cast<std::int32_t>(row.value), row.name);
        }
    }
    CNavMeshList* navigation = CNavMeshList::GetGlobal();
    const auto navMeshes =
        inPackOrder(pack.GetNavigationEntries(), [](const DataPack::Span& span) { return span.address; });
    if (navigation != nullptr && !navMeshes.empty()) {
        navigation->LoadMesh(navMeshes.front().second->address, navMeshes.front().second->size);
    }
}

// ---- Rays ------------------------------------------------------------------------------------------

bool CastRayPassThrough(RayResult& result, const Vector4& origin, const Vector4& end, std::int32_t depth) {
    XelEngine::FieldMapObject* field = fieldObject();
    if (field == nullptr || !nearestFieldHit(*field, origin, end, result.hits)) {
        return false;
    }
    result.position = result.hits.point;
    result.normal = result.hits.normal;
    result.attribute = result.hits.attribute;
    const Vector4 point = result.hits.point;
    if (point.x == origin.x && point.y == origin.y && point.z == origin.z) {
        return false;
    }
    Vector4 normal = result.hits.entries.empty() ? Vector4{0.0f, 0.0f, 0.0f, 1.0f} : result.hits.normal;
    const std::uint32_t kind =
        result.hits.entries.empty() || result.hits.partner == nullptr ? 0u : result.hits.partner->mask;
    if ((kind & static_cast<std::uint32_t>(result.passThroughMask)) != 0) {
        if (depth >= kRayPassThroughDepth) {
            return false;
        }
        normal = normalizedXyz(normal);
        const Vector4 ray{end.x - origin.x, end.y - origin.y, end.z - origin.z, 0.0f};
        const float side = ray.x * normal.x + ray.y * normal.y + ray.z * normal.z > 0.0f ? 1.0f : -1.0f;
        const float step = side * kPassThroughStep;
        const Vector4 next{point.x + normal.x * step, point.y + normal.y * step, point.z + normal.z * step,
                           point.w};
        return CastRayPassThrough(result, next, end, depth + 1);
    }
    normal = normalizedXyz(normal);
    result.normal = normal;
    result.hit = 1;
    result.position = {point.x + normal.x * result.offset, point.y + normal.y * result.offset,
                       point.z + normal.z * result.offset, point.w};
    result.material = FieldSurfaceIndex(static_cast<std::uint32_t>(result.attribute));
    return true;
}

bool CastRayIfCollisionReady(RayResult& result, const Vector4& origin, const Vector4& end) {
    result.hit = 0;
    if (fieldObject() == nullptr) {
        return false;
    }
    return CastRayPassThrough(result, origin, end, 0);
}

bool ChooseParkourJump(const Vector4& origin, const Vector4& end, CActionOrder& order) {
    XelEngine::FieldMapObject* field = fieldObject();
    if (field == nullptr) {
        return false;
    }
    HitList hits;
    const bool hit = nearestFieldHit(*field, origin, end, hits);
    return ChooseParkourJump(hit, static_cast<std::uint32_t>(hits.attribute), order);
}

// ---- Material sounds --------------------------------------------------------------------------------

void PlayMaterialSound(IEvent* pawnHub, std::int32_t material, std::int32_t kind) {
    if (material == kNoMaterial) {
        return;
    }
    // Checked as a whole: a negative kind must not wrap into the table either.
    const std::int64_t index = std::int64_t{material} + std::int64_t{kMaterialCount} * kind;
    if (index < 0 || index >= kMaterialSoundCount) {
        throw std::out_of_range("invalid array<T, N> subscript");
    }
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    const CStartSettingsReader::Group& group =
        settings->GetGroup(MaterialSoundNames()[static_cast<std::size_t>(index)]);
    CSoundSetting sound;
    AssignUniqueModelName(sound);
    sound.cue = hashTableAt(group.texts, CHashWrap("SE"));
    sound.bind.jointName = "ido";
    if (pawnHub != nullptr) {
        pawnHub->Send("PlayCharacterSound", &sound);
    }
}
