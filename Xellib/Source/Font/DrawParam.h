#pragma once

#include <cstdint>

namespace Xellib::Font {

class FontSet;

// Layout modes of DrawParam::layoutMode; any other value lays out proportionally.
inline constexpr std::int32_t kLayoutFixed = 0x10001;
inline constexpr std::int32_t kLayoutVertical = 0x10002;
inline constexpr std::int32_t kLayoutFixedExceptions = 0x20001;
inline constexpr std::int32_t kLayoutProportional = 0x40001;

// The parameters of one text, filled by the caller; the defaults draw white text from the top left of
// the 1920x1080 reference screen.
struct DrawParam {
    const FontSet* fontSet = nullptr; // required; findFontSet fills it
    float position[2] = {0.0f, 0.0f};
    float alpha = 1.0f;
    float topColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float bottomColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float scale[2] = {1.0f, 1.0f};
    std::int32_t alignH = 0; // 0 left, 1 centre, 2 right (per line)
    std::int32_t alignV = 0; // 0 top, 1 middle, 2 bottom (whole text)
    float pivot[2] = {0.0f, 0.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f}; // radians
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float shadowColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float outlineColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float pictureColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t layoutMode = kLayoutProportional;
    float letterSpacing = 0.0f;
    float lineSpacing = 0.0f;
    float clip[4] = {0.0f, 0.0f, 1920.0f, 1080.0f}; // left, top, right, bottom
    float bodyWidth = 1.5f;
    float outlineWidth = 0.0f;
    float blendRange = 0.2f;
    float edgeFactor = 0.0f;
};

} // namespace Xellib::Font
