#pragma once

#include "Xellib/Source/Font/DrawParam.h"

#include <string>
#include <string_view>

namespace Xellib::Font {

// A loaded font set as the text drawing sees it: its name and its pixel size.
// Least form: no glyphs or pages; the font loader and the glyph drawing come with the font system.
class FontSet {
public:
    FontSet(std::string_view name, float pixelSize) : _name(name), _pixelSize(pixelSize) {}
    const std::string& name() const { return _name; }
    float pixelSize() const { return _pixelSize; }

private:
    std::string _name;
    float _pixelSize;
};

// The font loader files each set it has loaded here and withdraws it when unloading. Any thread.
void addLoadedFontSet(std::string_view name, float pixelSize);
void removeLoadedFontSet(std::string_view name);
bool isAnyFontSetLoaded();
// Stores the loaded set of that name in the parameters, null when there is none.
void findFontSet(DrawParam& param, const char* name);

} // namespace Xellib::Font
