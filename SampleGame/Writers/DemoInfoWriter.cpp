/*
 * Lays out one fixed-width binary record: a 148-byte header, then 56 bytes per cast and 56 more
 * for the closing entry. One cast with the closing entry therefore gives 260 bytes.
 */
#include "SampleGame/Writers/DemoInfoWriter.h"

#include "SampleGame/Writers/ByteWriter.h"

#include <algorithm>

namespace TestSupport {

namespace {

void field(ByteWriter& out, const std::string& text, std::size_t width) {
    // Shorter text is zero-filled to the width: "END" in 16 bytes is 3 characters and 13 zeros.
    const std::size_t length = std::min(text.size(), width);
    out.raw(std::string_view(text).substr(0, length));
    out.zeros(width - length);
}

} // namespace

std::vector<std::uint8_t> DemoInfoWriter::build() const {
    ByteWriter out;
    field(out, _packageName, 136);
    out.i32(_faceMotion);
    out.i32(_fadeOnSkip);
    out.i32(_noSkip);
    for (const auto& [castName, scriptName] : _casts) {
        field(out, castName, 16);
        field(out, scriptName, 40);
    }
    if (_end) {
        field(out, "END", 16);
        out.zeros(40);
    }
    return out.bytes();
}

} // namespace TestSupport
