#pragma once

#include "SampleGame/Writers/ByteWriter.h"
#include "Xellib/Source/System/HashName.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// A polygon-data image in memory: names, vertices, entries of faces (an outer loop, then holes; each
// reference a vertex index with flag bits 30 and 31) and an optional XZ grid.
struct PolyDataSpec {
    struct Name {
        std::string name;
        std::int32_t tag = 0;
    };
    using Loop = std::vector<std::uint32_t>;
    struct Face {
        std::vector<Loop> loops;
    };
    struct Entry {
        std::int32_t nameIndex = 0;
        std::vector<Face> faces;
    };
    struct Grid {
        float offsetX = 0.0f;
        float offsetZ = 0.0f;
        float cellSize = 1.0f;
        std::int32_t columns = 0;
        std::int32_t rows = 0;
        // Per cell (row * columns + column): (entry, face within the entry).
        std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> cells;
    };

    bool sixteenBit = false;
    std::vector<Name> names;
    std::vector<std::array<float, 3>> vertices;
    std::vector<Entry> entries;
    std::optional<Grid> grid;

    std::uint32_t addVertex(float x, float y, float z) {
        vertices.push_back({x, y, z});
        return static_cast<std::uint32_t>(vertices.size() - 1);
    }
    // A face of one outer loop given by its corners; returns (entry, face).
    std::pair<std::int32_t, std::int32_t> addFace(std::int32_t entry,
                                                  const std::vector<std::array<float, 3>>& corners) {
        Loop loop;
        for (const auto& c : corners) {
            loop.push_back(addVertex(c[0], c[1], c[2]));
        }
        while (static_cast<std::int32_t>(entries.size()) <= entry) {
            entries.push_back({});
        }
        entries[static_cast<std::size_t>(entry)].faces.push_back({{loop}});
        return {entry, static_cast<std::int32_t>(entries[static_cast<std::size_t>(entry)].faces.size() - 1)};
    }

    // A grid listing every face in every cell its XZ bounds touch.
    void addGrid(float offsetX, float offsetZ, float cellSize, std::int32_t columns, std::int32_t rows) {
        Grid g{offsetX, offsetZ, cellSize, columns, rows, {}};
        g.cells.resize(static_cast<std::size_t>(columns * rows));
        for (std::size_t e = 0; e < entries.size(); ++e) {
            for (std::size_t f = 0; f < entries[e].faces.size(); ++f) {
                float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
                for (std::uint32_t ref : entries[e].faces[f].loops[0]) {
                    const auto& v = vertices[ref & 0x3FFFFFFFu];
                    lo[0] = std::min(lo[0], v[0]);
                    hi[0] = std::max(hi[0], v[0]);
                    lo[1] = std::min(lo[1], v[2]);
                    hi[1] = std::max(hi[1], v[2]);
                }
                const auto cell = [&](float value, float offset) {
                    return static_cast<std::int32_t>(std::trunc((value + offset) / cellSize));
                };
                for (std::int32_t r = std::max(0, cell(lo[1], offsetZ));
                     r <= std::min(rows - 1, cell(hi[1], offsetZ)); ++r) {
                    for (std::int32_t c = std::max(0, cell(lo[0], offsetX));
                         c <= std::min(columns - 1, cell(hi[0], offsetX)); ++c) {
                        g.cells[static_cast<std::size_t>(r * columns + c)].push_back(
                            {static_cast<std::int32_t>(e), static_cast<std::int32_t>(f)});
                    }
                }
            }
        }
        grid = std::move(g);
    }
};

inline std::vector<std::uint8_t> writePolyData(const PolyDataSpec& spec) {
    ByteWriter w;
    w.u32((spec.sixteenBit ? 1u : 0u) | (spec.grid ? 2u : 0u));
    w.i32(static_cast<std::int32_t>(spec.names.size()));
    w.i32(static_cast<std::int32_t>(spec.vertices.size()));
    for (const auto& name : spec.names) {
        w.u32(Xellib::hashName(name.name.c_str()));
        w.i32(name.tag);
    }
    // One group holding every entry.
    w.u16(1);
    w.u16(static_cast<std::uint16_t>(spec.entries.size()));
    w.align(4);
    std::vector<std::vector<std::uint32_t>> blocks;
    for (const auto& entry : spec.entries) {
        std::vector<std::uint32_t> e;
        e.push_back(static_cast<std::uint32_t>(entry.faces.size()));
        std::uint32_t loops = 0;
        for (const auto& face : entry.faces) {
            loops += static_cast<std::uint32_t>(face.loops.size());
            e.push_back(loops);
        }
        std::uint32_t refs = 0;
        for (const auto& face : entry.faces) {
            for (const auto& loop : face.loops) {
                refs += static_cast<std::uint32_t>(loop.size());
                e.push_back(refs);
            }
        }
        for (const auto& face : entry.faces) {
            for (const auto& loop : face.loops) {
                for (std::uint32_t ref : loop) {
                    e.push_back(spec.sixteenBit ? (((ref >> 16) & 0xC000u) | (ref & 0x3FFFu)) : ref);
                }
            }
        }
        blocks.push_back(std::move(e));
    }
    const std::size_t width = spec.sixteenBit ? 2 : 4;
    std::int32_t end = 0;
    for (std::size_t i = 0; i < spec.entries.size(); ++i) {
        end += static_cast<std::int32_t>(blocks[i].size() * width);
        w.i32(spec.entries[i].nameIndex);
        w.i32(end);
    }
    for (const auto& block : blocks) {
        for (std::uint32_t v : block) {
            spec.sixteenBit ? w.u16(static_cast<std::uint16_t>(v)) : w.u32(v);
        }
    }
    w.align(4);
    for (const auto& v : spec.vertices) {
        w.f32(v[0]);
        w.f32(v[1]);
        w.f32(v[2]);
    }
    if (spec.grid) {
        const PolyDataSpec::Grid& g = *spec.grid;
        w.f32(g.offsetX);
        w.f32(g.offsetZ);
        w.f32(g.cellSize);
        w.i32(g.columns);
        w.i32(g.rows);
        w.u32(static_cast<std::uint32_t>(g.cells.size()));
        std::uint32_t items = 0;
        for (const auto& cell : g.cells) {
            items += static_cast<std::uint32_t>(cell.size());
            w.u32(items);
        }
        for (const auto& cell : g.cells) {
            for (const auto& [entry, face] : cell) {
                w.i32(entry);
                w.i32(face);
            }
        }
    }
    return w.bytes();
}

} // namespace TestSupport
