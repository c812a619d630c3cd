#pragma once

#include "Xellib/Source/System/BasicString.h"
#include "Xellib/Source/System/HashWrap.h"

#include <utility>

// Least form: the talk window's element and animation names and its face cross-fade; the window's
// model, animations and display timing come with the HUD.
class CTalkWinUi {
public:
    static const tsd::string FaceEko;  // shows Eko's face
    static const tsd::string FaceVenn; // shows Venn's face
    static const CHashWrap AnimationIn;
    static const CHashWrap AnimationOut;

    // Opacities of "face_venn" and "face_eko" for a blend value 0-1 (clamped): the blend and one minus it.
    static std::pair<float, float> FaceOpacities(float blend);
};
