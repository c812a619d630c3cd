#pragma once

#include "SampleGame/Writers/BinaryXmlWriter.h"

#include <cstdint>
#include <vector>

namespace TestSupport {

// One buff of a ring: its kind name ("Health", "Attack", "Defence", ...), its value worn alone and its
// value while another heroine wears the same ring.
struct RingBuffSpec {
    const char* kind;
    float value;
    float shared;
};

// The ring buff document ("Ring", "Buff"): one ring element per list, each with its buff elements.
inline std::vector<std::uint8_t> RingBuffDocument(const std::vector<std::vector<RingBuffSpec>>& rings) {
    BinaryXmlWriter doc;
    const auto top = doc.element(doc.root(), 9);
    for (const std::vector<RingBuffSpec>& buffs : rings) {
        const auto ring = doc.element(top, 0);
        for (const RingBuffSpec& buff : buffs) {
            const auto element = doc.element(ring, 1);
            doc.hashOf(element, 1, buff.kind).real(element, 2, buff.value).real(element, 3, buff.shared);
        }
    }
    return doc.build();
}

} // namespace TestSupport
