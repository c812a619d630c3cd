/*
 * Gives pawn scripts the numeric tags of their elements and a helper that ties a part to a joint.
 * A script builder passes a tag and a parent node to the writer, gets the new node back and fills
 * it with numbered attributes or further elements. The helper takes a node made that way and adds
 * one child below it.
 */
#pragma once
// What the sample's pawn scripts of their own (the lantern bearer's, the standard bearer's) share: the
// element tags they build with, and a part bound to the body's chest joint.

#include "SampleGame/Writers/BinaryXmlWriter.h"

#include <cstdint>

namespace TestSupport {

// Pawn-script element tags.
namespace PawnTag {
inline constexpr std::int32_t kParts = 4;
inline constexpr std::int32_t kEffect = 5;
inline constexpr std::int32_t kSound = 6;
inline constexpr std::int32_t kFocusPoint = 7;
inline constexpr std::int32_t kBerserk = 10;
inline constexpr std::int32_t kResource = 12;
inline constexpr std::int32_t kPosition = 13;
inline constexpr std::int32_t kEcstasy = 18;
inline constexpr std::int32_t kArmor = 20;
inline constexpr std::int32_t kNewGroupe = 22;
inline constexpr std::int32_t kShow = 24;
inline constexpr std::int32_t kHide = 25;
// Carries its event's name as attribute 76 and holds other elements as children: the standard
// bearer's "Dead" one holds a kSendName.
inline constexpr std::int32_t kOnEventBuild = 29;
inline constexpr std::int32_t kLocalPost = 31;
inline constexpr std::int32_t kVolume = 32;
inline constexpr std::int32_t kCapsule = 33;
inline constexpr std::int32_t kLocalPawn = 34;
inline constexpr std::int32_t kBindChild = 35;
inline constexpr std::int32_t kVertexMask = 36;
inline constexpr std::int32_t kSendName = 39;
inline constexpr std::int32_t kSwapModel = 40;
inline constexpr std::int32_t kSwapModelTexture = 41;
inline constexpr std::int32_t kTextureName = 42;
inline constexpr std::int32_t kFace = 43;
inline constexpr std::int32_t kModelOf = 45;
inline constexpr std::int32_t kDecal = 46;
inline constexpr std::int32_t kAlias = 48;
inline constexpr std::int32_t kCollisionCategory = 49;
inline constexpr std::int32_t kObject = 50;
inline constexpr std::int32_t kExp = 52;
inline constexpr std::int32_t kShape = 53;
inline constexpr std::int32_t kDamageVolume = 54;
inline constexpr std::int32_t kAura = 55;
inline constexpr std::int32_t kSendInt = 56;
inline constexpr std::int32_t kSendFloat = 57;
inline constexpr std::int32_t kSendText = 58;
inline constexpr std::int32_t kSendHash = 59;
inline constexpr std::int32_t kFloating = 60;
inline constexpr std::int32_t kFollowPlayer = 61;
inline constexpr std::int32_t kSendVolume = 63;
inline constexpr std::int32_t kReceiveVolume = 64;
inline constexpr std::int32_t kPostVolume = 65;
} // namespace PawnTag

// Binds the part to the body's chest joint.
inline void BindToTheChest(PawnScriptWriter& doc, PawnScriptWriter::NodeId part) {
    // The part's node is the parent here, so the part has to be created first. Each call adds
    // another bind element, so one call per part is enough.
    const auto bind = doc.element(part, PawnTag::kBindChild);
    // Attribute 3 names the body as the thing to bind to and 4 the joint on it.
    doc.text(bind, 3, "body").text(bind, 4, "thorax");
}

} // namespace TestSupport
