#include "SampleGame/Writers/FlowIndexWriter.h"

#include "SampleGame/Writers/ByteWriter.h"
#include "Xellib/Source/System/HashName.h"

#include <algorithm>

namespace TestSupport {

FlowIndexWriter& FlowIndexWriter::script(const std::string& name, const std::string& fileName,
                                         const std::vector<std::int32_t>& indexWords) {
    _scripts.push_back({name, fileName, indexWords});
    return *this;
}

std::vector<std::uint8_t> FlowIndexWriter::records() const {
    ByteWriter out;
    for (const Script& s : _scripts) {
        out.u32(Xellib::hashName(s.name));
        out.u32(Xellib::hashName(s.fileName));
        std::vector<std::uint8_t> name(32, 0);
        std::copy_n(s.name.begin(), std::min<std::size_t>(s.name.size(), 31), name.begin());
        out.raw(name);
    }
    return out.bytes();
}

std::vector<std::uint8_t> FlowIndexWriter::build() const {
    DataPackWriter pack;
    pack.add("accessible", "bin", records());
    for (const Script& s : _scripts) {
        if (s.indexWords.empty()) {
            continue;
        }
        ByteWriter data;
        for (std::int32_t word : s.indexWords) {
            data.u32(static_cast<std::uint32_t>(word));
        }
        pack.add(s.name, "bin", data.bytes());
    }
    return pack.build();
}

FlowDataWriter& FlowDataWriter::block(const std::string& scriptName, std::vector<std::uint8_t> code) {
    _pack.add(scriptName, "bin", std::move(code));
    return *this;
}

} // namespace TestSupport
