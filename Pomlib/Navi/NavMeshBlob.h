#pragma once
// The binary navigation mesh as it lies in a field's data pack: a little-endian header, 28-byte polygon
// records with weighted links, and (with flag bit 1) outline records over a vertex list. Nothing is
// copied; the views below read the fields in place.

#include <cstddef>
#include <cstdint>
#include <string>

namespace NavMeshBlob {

constexpr std::size_t kHeaderSize = 48;
constexpr std::size_t kPolygonSize = 28;
constexpr std::size_t kOutlineSize = 4;
constexpr std::size_t kVertexSize = 12;
constexpr std::uint8_t kOutlineFlag = 2;
constexpr char kJumpKind = 'J';

// Header field offsets.
constexpr std::size_t kFlags = 6;
constexpr std::size_t kPolygonCount = 8;
constexpr std::size_t kPolygons = 12;
constexpr std::size_t kNeighbours = 16;
constexpr std::size_t kCosts = 20;
constexpr std::size_t kOutlines = 32;
constexpr std::size_t kVertexIndices = 36;
constexpr std::size_t kVertices = 40;
constexpr std::size_t kVertexCount = 44;

// Polygon record field offsets.
constexpr std::size_t kCentre = 0;
constexpr std::size_t kRadius = 12;
constexpr std::size_t kFirstNeighbour = 16;
constexpr std::size_t kFirstCost = 20;
constexpr std::size_t kNeighbourCount = 24;
constexpr std::size_t kKind = 26;

// Checks every offset, count and index the queries follow, so they can read without further checks:
// the blocks lie inside the blob, link targets are polygons, link costs are finite and not negative
// (the search relies on that to end), and outline corners are vertices. Empty when the blob is sound,
// else what is wrong.
std::string validate(const std::uint8_t* blob, std::size_t size);

} // namespace NavMeshBlob
