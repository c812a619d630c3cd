#pragma once

#include "SampleGame/Writers/ByteWriter.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace TestSupport {

// Builds navigation mesh blobs: header, polygon records, neighbour indices and link costs, then (with
// outlines) outline records, vertex indices and vertices. Each outline gets vertices of its own.
class NavMeshWriter {
public:
    using Corner = std::array<float, 3>;

    struct Layout {
        std::size_t polygons = 0;
        std::size_t neighbours = 0;
        std::size_t costs = 0;
        std::size_t outlines = 0;
        std::size_t vertexIndices = 0;
        std::size_t vertices = 0;
    };

    int polygon(float x, float y, float z, float radius, char kind = 'N') {
        _polygons.push_back({{x, y, z}, radius, kind, {}, {}});
        return static_cast<int>(_polygons.size()) - 1;
    }
    // A horizontal square floor from (x0, z0) to (x1, z1) at height y, its sphere just holding it.
    int square(float x0, float z0, float x1, float z1, float y, char kind = 'N') {
        const float radius = 0.5f * std::hypot(x1 - x0, z1 - z0) * 1.01f;
        const int index = polygon(0.5f * (x0 + x1), y, 0.5f * (z0 + z1), radius, kind);
        // This winding puts (c1 - c0) x (c2 - c0) upwards.
        outline(index, {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}});
        return index;
    }
    void outline(int polygon, std::vector<Corner> corners) {
        _polygons[std::size_t(polygon)].corners = corners;
    }
    void link(int from, int to, float cost) {
        _polygons[std::size_t(from)].links.push_back({std::uint16_t(to), cost});
    }
    void linkBoth(int a, int b, float cost) {
        link(a, b, cost);
        link(b, a, cost);
    }
    NavMeshWriter& withOutlines(bool present) {
        _withOutlines = present;
        return *this;
    }

    std::vector<std::uint8_t> build() {
        ByteWriter w;
        w.zeros(6);
        w.u8(_withOutlines ? 2 : 0);
        w.u8(0);
        w.u16(static_cast<std::uint16_t>(_polygons.size()));
        w.u16(0);
        const std::size_t header = w.size();
        w.zeros(36);
        _layout.polygons = w.size();
        std::int32_t first = 0;
        for (const Poly& p : _polygons) {
            w.f32(p.centre[0]);
            w.f32(p.centre[1]);
            w.f32(p.centre[2]);
            w.f32(p.radius);
            w.i32(first);
            w.i32(first);
            w.u8(static_cast<std::uint8_t>(p.links.size()));
            w.u8(0);
            w.u8(static_cast<std::uint8_t>(p.kind));
            w.u8(0);
            first += static_cast<std::int32_t>(p.links.size());
        }
        _layout.neighbours = w.size();
        for (const Poly& p : _polygons) {
            for (const auto& l : p.links) {
                w.u16(l.to);
            }
        }
        w.align(4);
        _layout.costs = w.size();
        for (const Poly& p : _polygons) {
            for (const auto& l : p.links) {
                w.f32(l.cost);
            }
        }
        _layout.outlines = w.size();
        std::uint16_t firstCorner = 0;
        for (const Poly& p : _polygons) {
            w.u16(static_cast<std::uint16_t>(p.corners.size()));
            w.u16(firstCorner);
            firstCorner = static_cast<std::uint16_t>(firstCorner + p.corners.size());
        }
        _layout.vertexIndices = w.size();
        for (std::uint16_t i = 0; i < firstCorner; ++i) {
            w.u16(i);
        }
        w.align(4);
        _layout.vertices = w.size();
        for (const Poly& p : _polygons) {
            for (const Corner& c : p.corners) {
                w.f32(c[0]);
                w.f32(c[1]);
                w.f32(c[2]);
            }
        }
        w.patchU32(header, static_cast<std::uint32_t>(_layout.polygons));
        w.patchU32(header + 4, static_cast<std::uint32_t>(_layout.neighbours));
        w.patchU32(header + 8, static_cast<std::uint32_t>(_layout.costs));
        if (_withOutlines) {
            w.patchU32(header + 20, static_cast<std::uint32_t>(_layout.outlines));
            w.patchU32(header + 28, static_cast<std::uint32_t>(_layout.vertices));
            w.patchU32(header + 32, firstCorner);
        }
        w.patchU32(header + 24, static_cast<std::uint32_t>(_layout.vertexIndices));
        return w.bytes();
    }
    // Block offsets of the last build, for tests that damage the image.
    const Layout& layout() const { return _layout; }

private:
    struct Link {
        std::uint16_t to;
        float cost;
    };
    struct Poly {
        Corner centre;
        float radius;
        char kind;
        std::vector<Link> links;
        std::vector<Corner> corners;
    };
    std::vector<Poly> _polygons;
    bool _withOutlines = true;
    Layout _layout;
};

} // namespace TestSupport
