#pragma once
// Builds "fx00" effect data blocks (header, effect, unit, node, particle and draw tables, key pool) and the
// effect-model packs that travel with them.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Private/Effect/EffectRecords.h"
#include "Xellib/Source/System/HashName.h"

namespace TestSupport {

class Fx00Writer {
public:
    // Where the tables went in the last build, for tests that corrupt an image.
    struct Offsets {
        std::size_t effects = 0, units = 0, nodes = 0, particles = 0, draws = 0, keys = 0;
    };

    static Fx::EffectUnit unit(std::int16_t node, std::int16_t startFrame = 0) {
        Fx::EffectUnit u{};
        u.scale = {1.0f, 1.0f, 1.0f};
        u.colour = {1.0f, 1.0f, 1.0f};
        u.node = node;
        u.startFrame = startFrame;
        return u;
    }
    static Fx::EmitterNode node(std::int64_t particle, std::int64_t firstDraw, std::uint8_t shape = 0) {
        Fx::EmitterNode n{};
        n.capacity = 8;
        n.perEmission = 1;
        n.lastFrame = -1;
        n.fadeOut = -1;
        n.shape = shape;
        n.particle = particle;
        n.firstDraw = firstDraw;
        return n;
    }
    static Fx::ParticleRecord particle() {
        Fx::ParticleRecord p{};
        p.uniformScaleLo = p.uniformScaleHi = 1.0f;
        p.scaleLo = p.scaleHi = {1.0f, 1.0f, 1.0f};
        p.lifeLo = p.lifeHi = 1.0f;
        p.chance = 100;
        p.dampingLo = p.dampingHi = 1.0f;
        p.childStart = p.childEnd = 1.0f;
        p.childNode = -1;
        return p;
    }
    static Fx::DrawRecord draw(std::uint8_t kind = 0) {
        Fx::DrawRecord d{};
        d.next = -1;
        d.texture2 = d.texture3 = -1;
        d.kind = kind;
        d.size = {1.0f, 1.0f, 1.0f};
        return d;
    }
    static Fx::fxCurve curve(std::int32_t firstKey, std::int32_t count) {
        return {count, 0, static_cast<std::uint64_t>(firstKey)};
    }

    // An effect of name over units appended to the unit table.
    Fx00Writer& effect(std::string_view name, const std::vector<Fx::EffectUnit>& units) {
        Fx::EffectRecord e{};
        e.nameHash = Xellib::hashName(std::string(name).c_str());
        e.scale = {1.0f, 1.0f, 1.0f};
        e.unitCount = static_cast<std::int16_t>(units.size());
        e.firstUnit = static_cast<std::int64_t>(_units.size());
        _effects.push_back(e);
        _units.insert(_units.end(), units.begin(), units.end());
        return *this;
    }
    Fx00Writer& add(const Fx::EmitterNode& n) {
        _nodes.push_back(n);
        return *this;
    }
    Fx00Writer& add(const Fx::ParticleRecord& p) {
        _particles.push_back(p);
        return *this;
    }
    Fx00Writer& add(const Fx::DrawRecord& d) {
        _draws.push_back(d);
        return *this;
    }
    // Appends keys to the pool; the index of the first.
    std::int32_t keys(const std::vector<Fx::CurveKey>& keys) {
        const auto first = static_cast<std::int32_t>(_keys.size());
        _keys.insert(_keys.end(), keys.begin(), keys.end());
        return first;
    }
    // The index the next record of each table gets.
    std::int64_t nextNode() const { return static_cast<std::int64_t>(_nodes.size()); }
    std::int64_t nextParticle() const { return static_cast<std::int64_t>(_particles.size()); }
    std::int64_t nextDraw() const { return static_cast<std::int64_t>(_draws.size()); }
    Fx00Writer& headerValue(std::int32_t v) {
        _value = v;
        return *this;
    }

    std::vector<std::uint8_t> build() {
        std::vector<std::uint8_t> out(96, 0);
        std::memcpy(out.data(), "fx00", 4);
        auto table = [&out](const auto& records) {
            const std::uint64_t at = out.size();
            const std::size_t bytes = records.size() * sizeof(records[0]);
            out.resize(out.size() + bytes);
            if (bytes > 0) {
                std::memcpy(out.data() + at, records.data(), bytes);
            }
            return at;
        };
        const std::uint64_t offsets[7] = {table(_effects), table(_units), table(_nodes), table(_particles),
                                          table(_draws),   table(_keys),  out.size()};
        std::memcpy(out.data() + 16, offsets, sizeof offsets);
        const std::int32_t counts[6] = {
            static_cast<std::int32_t>(_effects.size()), _value,
            static_cast<std::int32_t>(_nodes.size()),   static_cast<std::int32_t>(_particles.size()),
            static_cast<std::int32_t>(_draws.size()),   static_cast<std::int32_t>(_keys.size())};
        std::memcpy(out.data() + 72, counts, sizeof counts);
        _offsets = {offsets[0], offsets[1], offsets[2], offsets[3], offsets[4], offsets[5]};
        return out;
    }
    const Offsets& offsets() const { return _offsets; }

private:
    std::vector<Fx::EffectRecord> _effects;
    std::vector<Fx::EffectUnit> _units;
    std::vector<Fx::EmitterNode> _nodes;
    std::vector<Fx::ParticleRecord> _particles;
    std::vector<Fx::DrawRecord> _draws;
    std::vector<Fx::CurveKey> _keys;
    std::int32_t _value = 0;
    Offsets _offsets;
};

// A data pack whose head block lists the models: its second word the count, from its sixth word one
// offset per model relative to the head (0 for an empty model image), the images after the offsets.
inline std::vector<std::uint8_t> effectModelPack(const std::vector<std::vector<std::uint8_t>>& models) {
    std::vector<std::uint8_t> head(20 + 4 * models.size(), 0);
    auto put = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        std::memcpy(&b[at], &v, 4);
    };
    put(head, 4, static_cast<std::uint32_t>(models.size()));
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (models[i].empty()) {
            continue;
        }
        while (head.size() % 16 != 0) {
            head.push_back(0);
        }
        put(head, 20 + 4 * i, static_cast<std::uint32_t>(head.size()));
        head.insert(head.end(), models[i].begin(), models[i].end());
    }
    // Container head (count at +4), one block table entry (offset, size, flag 0), then the head block.
    std::vector<std::uint8_t> pack(32, 0);
    put(pack, 4, 1);
    put(pack, 12, 32);
    put(pack, 16, static_cast<std::uint32_t>(head.size()));
    pack.insert(pack.end(), head.begin(), head.end());
    return pack;
}

} // namespace TestSupport
