#pragma once

#include "Xellib/Source/Resource/Handle.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Xellib::Font::Resource {

// Least form: the font-type registry keeps each pushed type's name and files it as a loaded font set
// (addLoadedFontSet); reading glyph pages out of the image and table comes with the font system.
// Update thread (the application's start-up); the loaded sets themselves are guarded for any thread.

// Creates the registry for that many types once; a second call only prints
// "Xellib::Font::Resource::setNumOfAssumedType() already called." and an end of line.
void setNumOfAssumedType(std::size_t count);

// Throws std::invalid_argument with "In function Xellib::Font::Resource::pushType(char const*, View,
// View)\n    tex is invalid." for an empty image handle and "... info is invalid." for an empty table
// handle (a handle whose resource failed counts as empty). Waits until the table has loaded, then
// registers the type and releases both handles.
void pushType(const char* name, Xellib::Resource::Handle& image, Xellib::Resource::Handle& table);

// The registered type names in push order; empty before setNumOfAssumedType.
std::vector<std::string> registeredTypes();

} // namespace Xellib::Font::Resource
