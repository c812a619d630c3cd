/*
 * Casts a ray at the field object and reports the hit point, moved along the unit normal by the
 * caller's offset, in the caller's record.
 */
#include "Game/Pawn/FieldRayCast.h"

#include "Runtime/Private/Obj/FieldMapObject.h"
#include "Runtime/Private/XelEngine.h"

bool CastRayIfCollisionReady(RayResult& result, const Xellib::Vector4& origin, const Xellib::Vector4& end) {
    result.hit = 0;
    XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
    auto* field =
        manager != nullptr ? dynamic_cast<XelEngine::FieldMapObject*>(manager->getFieldObject()) : nullptr;
    // On failure position, normal and attribute keep their earlier values, so read them only when
    // hit is 1.
    if (field == nullptr || !field->castRay(origin, end, &result.hits)) {
        return false;
    }
    Xellib::Vector4 normal;
    Xellib::normalizeVector3(normal, result.hits.normal);
    const Xellib::Vector4& p = result.hits.point;
    result.normal = normal;
    result.attribute = result.hits.attribute;
    result.position = {p.x + normal.x * result.offset, p.y + normal.y * result.offset,
                       p.z + normal.z * result.offset, p.w};
    result.hit = 1;
    return true;
}
