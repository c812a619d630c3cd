#pragma once

#include "Xellib/Source/Font/DrawParam.h"

#include <string>
#include <string_view>

namespace Xellib::Font {

// A loaded font set as the text drawing sees it: its name, its pixel size and the edge and outline
// factors its glyphs are drawn with.
// Least form: no glyphs or pages; the font loader and the glyph drawing come with the font system.
class FontSet {
public:
    FontSet(std::string_view name, float pixelSize, float edgeFactor = 0.0f, float outlineFactor = 0.0f)
        : _name(name), _pixelSize(pixelSize), _edgeFactor(edgeFactor), _outlineFactor(outlineFactor) {}
    const std::string& name() const { return _name; }
    float pixelSize() const { return _pixelSize; }
    float edgeFactor() const { return _edgeFactor; }
    float outlineFactor() const { return _outlineFactor; }

private:
    std::string _name;
    float _pixelSize;
    float _edgeFactor;
    float _outlineFactor;
};

// The font loader files each set it has loaded here and withdraws it when unloading. Any thread.
void addLoadedFontSet(std::string_view name, float pixelSize, float edgeFactor = 0.0f,
                      float outlineFactor = 0.0f);
void removeLoadedFontSet(std::string_view name);
bool isAnyFontSetLoaded();
// Stores the loaded set of that name in the parameters, null when there is none.
void findFontSet(DrawParam& param, const char* name);

} // namespace Xellib::Font
