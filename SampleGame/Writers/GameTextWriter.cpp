#include "SampleGame/Writers/GameTextWriter.h"

#include "SampleGame/Writers/ByteWriter.h"
#include "Xellib/Source/System/HashName.h"

namespace TestSupport {

GameTextBlockWriter& GameTextBlockWriter::add(const std::string& name, const std::string& text) {
    _entries.push_back({Xellib::hashName(name.c_str()), text, false, 0});
    return *this;
}

GameTextBlockWriter& GameTextBlockWriter::addRawOffset(const std::string& name, std::int32_t offset) {
    _entries.push_back({Xellib::hashName(name.c_str()), {}, true, offset});
    return *this;
}

std::vector<std::uint8_t> GameTextBlockWriter::build() const {
    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(_entries.size()));
    std::vector<std::size_t> offsetAt;
    for (const Entry& entry : _entries) {
        offsetAt.push_back(out.i32(entry.offset));
        out.u32(entry.nameHash);
    }
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].rawOffset)
            continue;
        const std::int32_t at = static_cast<std::int32_t>(out.cstr(_entries[i].text));
        out.patchI32(offsetAt[i], at);
    }
    return out.bytes();
}

DemoTextWriter& DemoTextWriter::add(const std::string& identifier, const std::string& text) {
    _texts.emplace_back(identifier, text);
    return *this;
}

std::vector<std::uint8_t> DemoTextWriter::textFile() const {
    ByteWriter out;
    for (const auto& [identifier, text] : _texts)
        out.cstr(text);
    return out.bytes();
}

std::vector<std::uint8_t> DemoTextWriter::offsetFile() const {
    ByteWriter out;
    std::int32_t at = 0;
    for (const auto& [identifier, text] : _texts) {
        out.u32(Xellib::hashName(identifier.c_str()));
        out.i32(at);
        at += static_cast<std::int32_t>(text.size() + 1);
    }
    out.u32(0);
    out.i32(0);
    return out.bytes();
}

} // namespace TestSupport
