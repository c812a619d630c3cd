/*
 * Writes the records in list order behind a count taken from the list, with joints stored as name
 * hashes instead of text.
 */
#pragma once

#include "SampleGame/Writers/ByteWriter.h"
#include "Xellib/Source/System/HashName.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// Builds body-collider images: a record count, then 44-byte records. Lengths in hundredths of a unit.
class ColliderImageWriter {
public:
    enum Kind : std::int16_t { kCapsule = 0, kSphere = 1, kPoint = 2 };
    struct Record {
        std::int16_t kind = kCapsule;
        std::string jointA;
        std::string jointB;
        float radius = 0.0f;
        std::array<float, 3> offsetA{};
        std::array<float, 3> offsetB{};
        std::int32_t group = 0;
    };

    std::vector<Record> records;

    std::vector<std::uint8_t> build() const {
        ByteWriter w;
        w.i32(static_cast<std::int32_t>(records.size()));
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Record& r = records[i];
            // The record's own position is its first field, so reordering the list changes the
            // indexes as well.
            w.i16(static_cast<std::int16_t>(i));
            w.i16(r.kind);
            w.u32(Xellib::hashName(r.jointA.c_str()));
            // An empty second joint is written as plain 0 and not hashed; the first joint is
            // hashed whatever it holds.
            w.u32(r.jointB.empty() ? 0u : Xellib::hashName(r.jointB.c_str()));
            w.f32(r.radius);
            for (float f : r.offsetA) {
                w.f32(f);
            }
            for (float f : r.offsetB) {
                w.f32(f);
            }
            // Closes the record at 44 bytes: 16 up to the radius, 24 for both offsets and 4 here.
            w.i32(r.group);
        }
        return w.bytes();
    }
};

} // namespace TestSupport
