#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/FieldMapObject.h"
#include "Xellib/Source/Graphic/Qmd/OverwriteShader.h"
#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstdint>

class CActionOrder;
namespace DataPack {
class Head;
}
class CFieldSetting;
class IEvent;

// The stage map as a game object: its models, its touch meshes with their surface attributes and its
// navigation mesh. Once started it is the component manager's field object, which every field ray asks.
// Threads: Update thread; the ray casts below from any thread that may read the field.
class CFieldComponent : public CComponentExtension<XelEngine::FieldMapObject> {
public:
    CFieldComponent();
    ~CFieldComponent() override;

    void registerClassNames() override;
    const char* getClassName() const override { return "CFieldComponent"; }
    void draw(Xellib::Camera* camera, int layer, bool useSynced) override;
    void onStart() override;

    // Builds the models "model0".., the touch meshes "touch0".. (the "touch_boss" one only meets bodies
    // of the boss group) with the surface attributes, and hands the first navigation mesh to the
    // stage's navigation list when one is published. Files are taken in their order in the pack.
    void LoadFieldEntry(const DataPack::Head& pack);
};

// The depth pass of the field models: the shader code keeps its fourth character; its first three
// follow the table of the replaced code's first three.
class OverwriteZPrepass : public Xellib::OverwriteShader {
public:
    void rewrite(std::uint32_t& code, std::uint32_t& variant) const override;
    // The one instance the field models use.
    static const OverwriteZPrepass& shared();
};

// One row of the surface attribute names every touch mesh gets.
struct FieldAttributeRow {
    const char* name;
    std::uint32_t value;
};
inline constexpr std::size_t kFieldAttributeCount = 107;
// "air", "pl1".."pl5_air", then per material its twelve combinations.
const std::array<FieldAttributeRow, kFieldAttributeCount>& FieldAttributeTable();

// The caller's record of a field ray.
struct RayResult {
    XelEngine::Component::HitList hits;
    void* query = nullptr;
    Xellib::Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 normal{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t attribute = 0;
    std::int32_t queryWord = 0;
    // Collision kind bits (a hit collision's mask) the ray goes through; set by the caller.
    std::int32_t passThroughMask = 0;
    // Surface material index of the hit (0 soil to 6 rubble).
    std::int32_t material = 0;
    // How far off the surface, along its normal, the reported point lies; set by the caller.
    float offset = 0.0f;
    std::uint8_t hit = 0;
};

// A ray through at most five pass-through surfaces to the first solid one. Threads: any reader.
inline constexpr std::int32_t kRayPassThroughDepth = 5;
bool CastRayPassThrough(RayResult& result, const Xellib::Vector4& origin, const Xellib::Vector4& end,
                        std::int32_t depth);
// False, hit cleared, while no field object is registered.
bool CastRayIfCollisionReady(RayResult& result, const Xellib::Vector4& origin, const Xellib::Vector4& end);

// The parkour jump of the surface the segment meets first; false without a field, a hit or a mark.
bool ChooseParkourJump(const Xellib::Vector4& origin, const Xellib::Vector4& end, CActionOrder& order);

// The material sound names: material (0 soil to 6 rubble) + 7 x kind (Footsteps to LargeZombieFallDown).
inline constexpr std::int32_t kMaterialCount = 7;
inline constexpr std::int32_t kMaterialSoundCount = 98;
// Material 7 is no material.
inline constexpr std::int32_t kNoMaterial = 7;
const std::array<CHashWrap, kMaterialSoundCount>& MaterialSoundNames();

// Sends "PlayCharacterSound" with the start settings' cue of the kind on the material. Nothing for
// material 7; an index outside the table throws "invalid array<T, N> subscript" before anything is read,
// a name missing from the start settings "invalid unordered_map<K, T> key". Update thread.
void PlayMaterialSound(IEvent* pawnHub, std::int32_t material, std::int32_t kind);
