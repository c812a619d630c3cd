/*
 * Turns the values a pawn script gives for a part into engine state. The setters fill a record and
 * flag that a transform was given; later ApplyToCollision reads the stored kind and size, and
 * PlaceVolume hands the binding and transform to PlaceAttachment. Both use the record as it
 * stands, so the setters must have run before them.
 */
#include "Game/Pawn/PawnScriptShape.h"

#include "Common/NameHashConstants.h"
#include "Game/Pawn/Pawn.h"
#include "Runtime/Private/Obj/CollisionBase.h"

namespace {} // namespace

void CPawnScriptTransform::SetTrans(const Xellib::Vector4& value) {
    position = value;
    transformGiven = 1;
}

void CPawnScriptTransform::SetRotate(const Xellib::Vector4& value) {
    rotation = value;
    transformGiven = 1;
}

void CPawnScriptTransform::SetScale(const Xellib::Vector4& value) {
    scale = value;
    transformGiven = 1;
}

void CPawnScriptShape::ApplyToCollision(XelEngine::Component::CollisionBase* collision) const {
    if (shapeKind == NameHashConstants::Sphere) {
        collision->setSphere(size.x);
    } else if (shapeKind == NameHashConstants::Capsule) {
        // A half height of 0.9 becomes 1.8; the radius is not doubled.
        collision->setCapsule(size.x, 2.0f * size.y);
    } else {
        collision->setBox(Xellib::Vector4{2.0f * size.x, 2.0f * size.y, 2.0f * size.z, 2.0f * size.w});
    }
}

CPostVolumeSetting::CPostVolumeSetting(const CPostVolumeSetting& other) : CPawnScriptShape(other) {
    CopyPostEffectHandle(postEffect, other.postEffect);
}

CPostVolumeSetting& CPostVolumeSetting::operator=(const CPostVolumeSetting& other) {
    CPawnScriptShape::operator=(other);
    CopyPostEffectHandle(postEffect, other.postEffect);
    return *this;
}

void PlaceVolume(const CPawnScriptTransform& record, TPawn* pawn, const CStringHash& partName) {
    PlaceAttachment(pawn, partName, record.bind, record.position, record.rotation, record.scale);
}
