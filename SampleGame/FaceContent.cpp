#include "SampleGame/FaceContent.h"

#include "SampleGame/CutsceneContent.h"
#include "SampleGame/PawnScriptParts.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/LipSyncWriter.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "SampleGame/Writers/QmoWriter.h"

namespace TestSupport {

namespace {

constexpr const char* kCastFacePack = "pl00_eko_face";
// Every emotion's 70 frames.
constexpr int kFaceMotionFrames = 21 * 70;

std::vector<std::uint8_t> castFaceModel() {
    Qmd2Writer w;
    w.flags(0x0497);
    for (int i = 0; i < 3; ++i) {
        Qmd2Writer::Vertex vertex;
        vertex.position = {i == 0 ? kCastFaceMarker : i == 1 ? 0.1f : -0.1f, i == 2 ? 0.2f : 0.0f, 0.0f};
        w.vertex(vertex);
    }
    // Names the tracks know: the root both leave alone, an eye the mouth track leaves out and a lip the
    // eye track leaves out.
    w.joint("face_root", {0.0f, 0.0f, 0.0f}, -1);
    w.joint("eye_R", {0.0f, 0.0f, 0.0f}, 0);
    w.joint("mouth_up_A", {0.0f, 0.0f, 0.0f}, 0);
    w.material(Qmd2Writer::code("SKN0"), 0, 0);
    w.mesh({0, 1, 2});
    w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
    w.bounds({-0.3f, -0.1f, -0.3f}, {0.3f, 0.4f, 0.3f});
    return w.build();
}

std::vector<std::uint8_t> castFaceMotion() {
    using Q = QmoWriter;
    Q motion;
    motion.frames(kFaceMotionFrames);
    // A key a frame: the keys hold their value until the next.
    for (const char* joint : {"eye_R", "mouth_up_A"}) {
        motion.node(joint).ramp(Q::kTy, 0.0f, 1.0f / kFaceFramesPerMetre);
    }
    return motion.build();
}

std::vector<std::uint8_t> castFacePack() {
    LipSyncWriter lips;
    lips.clip(kCutsceneVoice).event(kFaceVowelA, 'a').event(kFaceVowelO, 'o').event(kFaceVowelN, 'n');
    DataPackWriter pack;
    pack.add("face", "qmd2", castFaceModel());
    pack.add("face_motion", "qmo2", castFaceMotion());
    pack.add("face_lips", "lsl", lips.build());
    return pack.build();
}

} // namespace

void CastFaceElements(PawnScriptWriter& doc, const std::string&) {
    const auto face = doc.element(doc.root(), PawnTag::kFace);
    doc.text(face, 0, "face").hash(face, 96, kCastFacePack).hash(face, 98, kCastFacePack);
    const auto model = doc.element(face, PawnTag::kModelOf);
    doc.hash(model, 1, kCastFacePack).hash(model, 82, "face");
    BindToTheChest(doc, face);
}

void AddCastFace(StageDataTree& tree) {
    tree.moreFiles.push_back({kCastFacePack, std::string("Chara/") + kCastFacePack + ".cat", castFacePack()});
}

} // namespace TestSupport
