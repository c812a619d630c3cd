/*
 * Turns an "fx00" effect block into tables that can be used directly. The header gives offsets and
 * counts; check proves that the references build and its readers follow stay inside the block and
 * that chains end, and workingSize tells how much memory the caller must supply. The build step
 * then copies the record tables into that memory, leaves units and keys in the block's copy, and
 * replaces offsets and indexes with addresses. Since build repeats none of the bounds tests, check
 * has to pass first, and both buffers must outlive the set. After that findEffect searches the
 * finished table.
 */
#include "Runtime/Private/Effect/EffectData.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace XelEngine {

namespace {

// Field order mirrors the block: seven 8-byte offsets from byte 16, then six 4-byte counts from
// byte 72. Reordering or inserting a field would break the two bulk copies in readHeader.
struct Header {
    std::uint64_t effects, units, nodes, particles, draws, keys, further;
    std::int32_t effectCount, value, nodeCount, particleCount, drawCount, keyCount;
};

bool readHeader(Header& h, const std::uint8_t* image, std::uint64_t size) {
    // Size is tested before the tag, so a block shorter than the header is never read. On false, h
    // stays unfilled and must not be used.
    if (image == nullptr || size < EffectDataSet::kHeaderSize || std::memcmp(image, "fx00", 4) != 0) {
        return false;
    }
    std::memcpy(&h.effects, image + 16, 56);
    std::memcpy(&h.effectCount, image + 72, 24);
    return true;
}

// Rounds up to a multiple of 16: 24 gives 39 / 16 = 2, so 32, while 32 stays 32.
std::uint64_t roundUp16(std::uint64_t v) {
    return (v + 15) / 16 * 16;
}

// A negative count becomes zero; converted directly it would turn into a huge unsigned number and
// ruin the size sums.
std::uint64_t count(std::int32_t n) {
    return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

// A table of count records of recordSize at offset lies inside size (no overflow: counts are below 2^31).
bool tableFits(std::uint64_t offset, std::int32_t n, std::uint64_t recordSize, std::uint64_t size) {
    // The offset is compared first so that size - offset cannot wrap. With size 1000 and offset
    // 900, one 128-byte record fails because only 100 bytes remain.
    return n >= 0 && offset <= size && static_cast<std::uint64_t>(n) * recordSize <= size - offset;
}

// Copies the record out rather than casting the pointer, so the table may sit at any alignment.
// The index is not tested here; callers must have bounded it.
template <class T> T record(const std::uint8_t* image, std::uint64_t offset, std::int64_t index) {
    T value;
    std::memcpy(&value, image + offset + static_cast<std::uint64_t>(index) * sizeof(T), sizeof(T));
    return value;
}

// Compared without adding, so a huge first key cannot wrap around to a small sum.
bool curvesFit(const Fx::fxCurve* curves, int n, std::int32_t keyCount) {
    const std::uint64_t keys = count(keyCount);
    for (int i = 0; i < n; ++i) {
        const Fx::fxCurve& c = curves[i];
        // With 10 keys in the pool, a curve starting at key 8 with 3 keys fails, as only 2 are
        // left. An empty curve passes whatever its first key is.
        if (c.count < 0 ||
            (c.count > 0 && (c.keys > keys || static_cast<std::uint64_t>(c.count) > keys - c.keys))) {
            return false;
        }
    }
    return true;
}

// Half-open byte range: end is the first byte past the table, so tables that merely touch do not
// overlap.
struct Extent {
    std::uint64_t begin;
    std::uint64_t end;
};

// Tables used in place must start on their records' alignment; every table starts after the header
// (the build rewrites the header) and no two tables share a byte.
bool tablesApart(std::vector<Extent> tables) {
    // Empty tables occupy no bytes, so their offsets may point anywhere, even into the header,
    // without counting as a clash.
    std::erase_if(tables, [](const Extent& e) { return e.begin == e.end; });
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].begin < EffectDataSet::kHeaderSize) {
            return false;
        }
        for (std::size_t j = i + 1; j < tables.size(); ++j) {
            if (tables[i].begin < tables[j].end && tables[j].begin < tables[i].end) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// Returns 0 for a block without a valid header. For 2 particles, 1 draw, 1 node, 1 effect and 3
// keys the sum is 800 + 272 + 80 + 128 + 32 = 1312 bytes.
std::uint64_t EffectDataSet::workingSize(const std::uint8_t* image, std::uint64_t size) {
    Header h;
    if (!readHeader(h, image, size)) {
        return 0;
    }
    return 400 * count(h.particleCount) + 272 * count(h.drawCount) + 80 * count(h.nodeCount) +
           128 * count(h.effectCount) + roundUp16(8 * count(h.keyCount));
}

// Returns an empty string when the block passes, otherwise the first problem found. The order
// matters: table bounds come before any record is read, and index ranges before the chain walks
// that follow those indexes.
std::string EffectDataSet::check(const std::uint8_t* image, std::uint64_t size) {
    Header h;
    if (!readHeader(h, image, size)) {
        return "not an fx00 block";
    }
    // The header holds no unit count, so the units offset is only held within the block here; the
    // effects' own ranges are tested below.
    if (!tableFits(h.effects, h.effectCount, sizeof(Fx::EffectRecord), size) ||
        !tableFits(h.nodes, h.nodeCount, sizeof(Fx::EmitterNode), size) ||
        !tableFits(h.particles, h.particleCount, sizeof(Fx::ParticleRecord), size) ||
        !tableFits(h.draws, h.drawCount, sizeof(Fx::DrawRecord), size) ||
        !tableFits(h.keys, h.keyCount, sizeof(Fx::CurveKey), size) || h.units > size) {
        return "a table lies outside the block";
    }
    // Only units and keys are used where they lie; the other tables are copied out. These are
    // offsets, so the block itself must also start on a suitable boundary.
    if (h.units % alignof(Fx::EffectUnit) != 0 || h.keys % alignof(Fx::CurveKey) != 0) {
        return "a table read in place is not aligned";
    }
    const std::uint64_t unitCapacity = (size - h.units) / sizeof(Fx::EffectUnit);
    std::uint64_t unitsUsed = 0;
    for (std::int32_t i = 0; i < h.effectCount; ++i) {
        const auto effect = record<Fx::EffectRecord>(image, h.effects, i);
        if (effect.unitCount < 0 || effect.firstUnit < 0 ||
            static_cast<std::uint64_t>(effect.firstUnit) > unitCapacity ||
            static_cast<std::uint64_t>(effect.unitCount) > unitCapacity - effect.firstUnit) {
            return "effect " + std::to_string(i) + " names units outside the block";
        }
        if (effect.unitCount > 0) {
            // The unit table's length is taken as the furthest end any effect reaches: ranges 0 to
            // 3 and 2 to 7 give 8 units. Effects may share units.
            unitsUsed = std::max(unitsUsed, static_cast<std::uint64_t>(effect.firstUnit + effect.unitCount));
        }
    }
    const auto extent = [](std::uint64_t offset, std::uint64_t n, std::uint64_t recordSize) {
        return Extent{offset, offset + n * recordSize};
    };
    if (!tablesApart({extent(h.effects, count(h.effectCount), sizeof(Fx::EffectRecord)),
                      extent(h.units, unitsUsed, sizeof(Fx::EffectUnit)),
                      extent(h.nodes, count(h.nodeCount), sizeof(Fx::EmitterNode)),
                      extent(h.particles, count(h.particleCount), sizeof(Fx::ParticleRecord)),
                      extent(h.draws, count(h.drawCount), sizeof(Fx::DrawRecord)),
                      extent(h.keys, count(h.keyCount), sizeof(Fx::CurveKey))})) {
        return "tables overlap the header or each other";
    }
    for (std::int32_t i = 0; i < h.effectCount; ++i) {
        const auto effect = record<Fx::EffectRecord>(image, h.effects, i);
        for (std::int32_t u = 0; u < effect.unitCount; ++u) {
            const auto unit = record<Fx::EffectUnit>(image, h.units, effect.firstUnit + u);
            if (unit.node < 0 || unit.node >= h.nodeCount) {
                return "effect " + std::to_string(i) + " names a node that does not exist";
            }
        }
    }
    for (std::int32_t i = 0; i < h.nodeCount; ++i) {
        const auto node = record<Fx::EmitterNode>(image, h.nodes, i);
        if (node.particle < 0 || node.particle >= h.particleCount || node.firstDraw < 0 ||
            node.firstDraw >= h.drawCount) {
            return "node " + std::to_string(i) + " names a record that does not exist";
        }
    }
    for (std::int32_t i = 0; i < h.particleCount; ++i) {
        const auto particle = record<Fx::ParticleRecord>(image, h.particles, i);
        // A child of -1 means none and ends the child chain.
        if (particle.childNode < -1 || particle.childNode >= h.nodeCount) {
            return "particle record " + std::to_string(i) + " names a child node that does not exist";
        }
        // The same twelve curves are relocated in build; a curve added to one list must be added
        // to the other, or its keys go unchecked or stay an index.
        const Fx::fxCurve curves[] = {particle.orbit[0],    particle.orbit[1],    particle.orbit[2],
                                      particle.rotation[0], particle.rotation[1], particle.rotation[2],
                                      particle.scale[0],    particle.scale[1],    particle.scale[2],
                                      particle.wobbleCurve, particle.damping,     particle.acceleration};
        if (!curvesFit(curves, 12, h.keyCount)) {
            return "particle record " + std::to_string(i) + " has keys outside the key pool";
        }
    }
    for (std::int32_t i = 0; i < h.drawCount; ++i) {
        const auto draw = record<Fx::DrawRecord>(image, h.draws, i);
        if (draw.next < -1 || draw.next >= h.drawCount) {
            return "draw record " + std::to_string(i) + " names a next record that does not exist";
        }
        if (!curvesFit(draw.curves, Fx::DrawRecord::kCurveCount, h.keyCount)) {
            return "draw record " + std::to_string(i) + " has keys outside the key pool";
        }
    }
    // Draw chains and child chains end: a walk longer than its table revisits a record.
    for (std::int32_t i = 0; i < h.drawCount; ++i) {
        std::int32_t at = i;
        // With 3 records a sound chain ends after at most 3 steps, so reaching a fourth proves a
        // loop. The index checks above keep each read inside the table.
        for (std::int32_t steps = 0; at >= 0; ++steps) {
            if (steps > h.drawCount) {
                return "the draw chain from record " + std::to_string(i) + " has a cycle";
            }
            at = record<Fx::DrawRecord>(image, h.draws, at).next;
        }
    }
    for (std::int32_t i = 0; i < h.nodeCount; ++i) {
        std::int64_t at = i;
        // The chain runs from node to its particle record to that record's child node, so distinct
        // nodes bound its length.
        for (std::int32_t steps = 0; at >= 0; ++steps) {
            if (steps > h.nodeCount) {
                return "the child chain from node " + std::to_string(i) + " has a cycle";
            }
            const auto node = record<Fx::EmitterNode>(image, h.nodes, at);
            at = record<Fx::ParticleRecord>(image, h.particles, node.particle).childNode;
        }
    }
    return {};
}

// Needs a copy of a checked block and at least workingSize bytes of working memory. It rewrites
// the copy's header, so running it twice on one copy would take addresses for offsets.
bool EffectDataSet::build(EffectDataSet& set, std::uint8_t* copy, std::uint8_t* working) {
    Header h;
    // Passing the header size as the block size leaves only the tag to be tested here.
    if (working == nullptr || !readHeader(h, copy, kHeaderSize)) {
        return false;
    }
    set.effectCount = h.effectCount;
    set.nodeCount = h.nodeCount;
    set.particleCount = h.particleCount;
    set.drawCount = h.drawCount;
    std::uint8_t* at = working;
    // Hands out consecutive pieces of the working memory, each starting a multiple of 16 bytes
    // from its beginning.
    auto place = [&at](std::uint64_t bytes) {
        std::uint8_t* start = at;
        at += roundUp16(bytes);
        return start;
    };
    // The literal record sizes here and in workingSize must equal the structs' sizeof, which check
    // uses; otherwise the copies and the indexing disagree.
    set.effects = reinterpret_cast<Fx::EffectRecord*>(place(128 * count(h.effectCount)));
    set.nodes = reinterpret_cast<Fx::EmitterNode*>(place(80 * count(h.nodeCount)));
    set.particles = reinterpret_cast<Fx::ParticleRecord*>(place(400 * count(h.particleCount)));
    set.draws = reinterpret_cast<Fx::DrawRecord*>(place(272 * count(h.drawCount)));
    std::memcpy(set.effects, copy + h.effects, 128 * count(h.effectCount));
    std::memcpy(set.nodes, copy + h.nodes, 80 * count(h.nodeCount));
    std::memcpy(set.particles, copy + h.particles, 400 * count(h.particleCount));
    std::memcpy(set.draws, copy + h.draws, 272 * count(h.drawCount));
    // Offsets become addresses once the records are out; everything below reads the local header.
    for (int i = 0; i < 7; ++i) {
        std::uint64_t value;
        std::memcpy(&value, copy + 16 + i * 8, 8);
        value += reinterpret_cast<std::uintptr_t>(copy);
        std::memcpy(copy + 16 + i * 8, &value, 8);
    }

    const std::uintptr_t keyPool = reinterpret_cast<std::uintptr_t>(copy + h.keys);
    // Turns a key index into an address: index 5 becomes the pool's start plus five keys. Empty
    // curves are shifted too, so a reader must test count before following keys.
    auto relocate = [keyPool](Fx::fxCurve& curve) {
        curve.keys = keyPool + curve.keys * sizeof(Fx::CurveKey);
    };
    // The acceleration curve is evaluated like the others, so its reference is relocated with them.
    for (std::int32_t i = 0; i < set.particleCount; ++i) {
        Fx::ParticleRecord& p = set.particles[i];
        for (Fx::fxCurve* c :
             {&p.orbit[0], &p.orbit[1], &p.orbit[2], &p.rotation[0], &p.rotation[1], &p.rotation[2],
              &p.scale[0], &p.scale[1], &p.scale[2], &p.wobbleCurve, &p.damping, &p.acceleration}) {
            relocate(*c);
        }
    }
    for (std::int32_t i = 0; i < set.drawCount; ++i) {
        Fx::DrawRecord& draw = set.draws[i];
        for (Fx::fxCurve& c : draw.curves) {
            relocate(c);
        }
        // Written back here, before any thread reads the set, rather than by the drawing thread.
        for (float& cells : draw.sheet) {
            if (cells == 0.0f) {
                cells = 1.0f;
            }
        }
    }
    set.headerValue = h.value;
    set.units = reinterpret_cast<Fx::EffectUnit*>(copy + h.units);
    for (std::int32_t i = 0; i < set.effectCount; ++i) {
        Fx::EffectRecord& e = set.effects[i];
        // The unit index is replaced by the address of the effect's first unit inside the copy. An
        // effect without units gets an address as well, so unitCount decides whether it may be
        // read.
        e.firstUnit = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(set.units + e.firstUnit));
    }
    return true;
}

// Linear search; with duplicate hashes the first record wins, and null means no match. The result
// points into the working memory.
const Fx::EffectRecord* EffectDataSet::findEffect(std::uint32_t nameHash) const {
    for (std::int32_t i = 0; i < effectCount; ++i) {
        if (effects[i].nameHash == nameHash) {
            return &effects[i];
        }
    }
    return nullptr;
}

} // namespace XelEngine
