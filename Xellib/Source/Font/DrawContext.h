#pragma once

#include "Xellib/Source/Font/DrawParam.h"

#include <string>
#include <vector>

namespace Xellib::Font {

// One text draw as the renderer received it.
struct DrawnText {
    std::string text;
    DrawParam param;
};

// A text draw context. Until the glyph renderer lands, drawText only lays the call down in a list
// that the renderer will replace; nothing is rasterised on this platform anyway.
class DrawContext {
public:
    DrawContext();
    // length -1 means up to the terminator; false when the parameters carry no font set.
    bool drawText(const char* text, int length, const DrawParam& param);

    // Draws taken so far, oldest first; tests read and clear them.
    static std::vector<DrawnText> takeDrawnTexts();
};

} // namespace Xellib::Font
