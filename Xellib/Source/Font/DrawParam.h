#pragma once

namespace Xellib::Font {

class FontSet;

// Text draw parameters; the default is the top left of the 1920x1080 reference screen in white.
struct DrawParam {
    float position[2] = {0.0f, 0.0f};
    float scale[2] = {1.0f, 1.0f};
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float secondColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float edgeFactor = 0.0f;
    float outlineFactor = 0.0f;
    const FontSet* fontSet = nullptr;
};

} // namespace Xellib::Font
