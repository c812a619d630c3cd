#pragma once
// The face of the opening cutscene's heroine: a face model of three joints, a face motion whose eye
// and mouth joints rise by a hundredth of a metre a frame (so where a joint is drawn tells the frame its
// track shows), and the lip-sync track of her line.

#include <string>

namespace TestSupport {

class PawnScriptWriter;
class StageDataTree;

// The face model's marker (its first vertex's x) and its joints, in order: the root, which neither track
// moves, an eye joint and a mouth joint.
inline constexpr float kCastFaceMarker = 3940.0f;
inline constexpr int kFaceRootJoint = 0;
inline constexpr int kFaceEyeJoint = 1;
inline constexpr int kFaceMouthJoint = 2;
// The frame of the face motion a joint shows is its height above the root in hundredths of a metre.
inline constexpr float kFaceFramesPerMetre = 100.0f;

// Her line's vowels, in frames from the line's start (the cutscene's frame 56): 'a', then 'o', then an 'n'
// that closes the mouth again.
inline constexpr int kFaceVowelA = 4;
inline constexpr int kFaceVowelO = 30;
inline constexpr int kFaceVowelN = 60;
// The cutscene's "FacialUpdate" (frame 64, facial 7 of the cutscene's list) turns her face to
// "SeriousEmotion" (the face's emotion 11) over 5 frames.
inline constexpr int kFaceEmotion = 11;

// The cast's Face element: the face model of her face pack, its motion and its lip sync.
void CastFaceElements(PawnScriptWriter& doc, const std::string& dataName);
// Her face pack (model, face motion, lip sync) in the tree.
void AddCastFace(StageDataTree& tree);

} // namespace TestSupport
