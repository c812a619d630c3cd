#include "Ui/Action/TalkWinUi.h"

const tsd::string CTalkWinUi::FaceEko("face_eko");
const tsd::string CTalkWinUi::FaceVenn("face_venn");
const CHashWrap CTalkWinUi::AnimationIn("in");
const CHashWrap CTalkWinUi::AnimationOut("out");

std::pair<float, float> CTalkWinUi::FaceOpacities(float blend) {
    blend = blend < 0.0f ? 0.0f : (blend > 1.0f ? 1.0f : blend);
    return {blend, 1.0f - blend};
}
