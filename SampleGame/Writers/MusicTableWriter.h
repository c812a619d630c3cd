#pragma once

#include "SampleGame/Writers/BinaryXmlWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// The BGM document ("Music"/"BGM"): one element a BGM, its tag the situation (0 field, 1 enemy battle,
// 2 boss battle), attribute 0 its id, 1 its list of the BGM list and 2 its cue.
class MusicTableWriter {
public:
    struct Bgm {
        std::uint32_t situation = 0;
        std::int32_t id = 0;
        std::int32_t list = 0;
        std::string cue;
    };

    // A BGM under the given element (the root by default); its node, to nest more under it.
    BinaryXmlWriter::NodeId bgm(const Bgm& bgm, BinaryXmlWriter::NodeId parent = 0) {
        const BinaryXmlWriter::NodeId node = document.element(parent, bgm.situation);
        document.integer(node, 0, bgm.id).integer(node, 1, bgm.list).string(node, 2, bgm.cue);
        return node;
    }
    std::vector<std::uint8_t> build() { return document.build(); }

    BinaryXmlWriter document;
};

} // namespace TestSupport
