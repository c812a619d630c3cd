#pragma once

#include "Xellib/Source/Resource/Handle.h"

#include <cstddef>
#include <cstdint>

namespace Xellib::Font {
class FontSet;
}

namespace Xellib::Font::Resource {

// The process's font sets, filed by the name hash of their names. Registration runs once on the
// application task's thread at boot; look-ups come from any thread.

// Creates the registry for count sets once; a second call only prints
// "Xellib::Font::Resource::setNumOfAssumedType() already called." and an end of line.
void setNumOfAssumedType(std::size_t count);

// Registers the set of that name from the glyph image and the glyph table. Throws std::runtime_error
// with "In function Xellib::Font::Resource::pushType(char const*, View, View)\n    tex is invalid." for an
// empty image handle and "...\n    info is invalid." for an empty table handle (a handle whose
// resource failed counts as empty for the image). Waits while the table is still loading; a table that
// failed to load registers nothing and says so on the standard output. Beyond the capacity, a name
// already registered or a picture pack that does not hold together: nothing is registered. Both
// handles are released in every case.
void pushType(const char* name, Xellib::Resource::Handle& image, Xellib::Resource::Handle& table);

// Drops every set (giving their images back) and the registry with them. The owner of the catalogue the
// images were loaded through calls it before the catalogue goes: at the application's end, when no
// text is drawn any more.
void releaseAll();

// The set filed under the name hash, null when none.
const FontSet* find(std::uint32_t nameHash);
std::size_t getNumOfTypes();

} // namespace Xellib::Font::Resource
