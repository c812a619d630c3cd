#pragma once

#include "Xellib/Source/Font/DrawParam.h"

#include <cstdint>

namespace Xellib::Font {

// The style state of one text draw, changed by the text's tags. Built right before a draw; it prepares
// the device for text (blending on, no depth test, no culling, identity world and view-projection).
// Drawing thread only.
class DrawContext {
public:
    DrawContext();

    // Lays out and draws the text (UTF-8 with style tags) with the parameters' font set. maxCharacters
    // is the character budget (tags use none), below 0 none. False when nothing could be drawn (no text,
    // no font set, glyph image not loaded yet) or when the budget ended the text early.
    bool drawText(const char* text, std::int64_t maxCharacters, const DrawParam& param);

    // Colour tags: the top and bottom corner colours; a negative alpha leaves the parameters' colour.
    float overrideTop[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float overrideBottom[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    // Scale tags: stretches each glyph's far edges and its step.
    float glyphScale[2] = {1.0f, 1.0f};
};

// The shader codes of font-set glyphs and of pictures.
std::uint32_t glyphShaderCode(bool distanceField);
std::uint32_t pictureShaderCode();

} // namespace Xellib::Font
