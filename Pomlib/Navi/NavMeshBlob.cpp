/*
 * Walks a navigation mesh blob once before use and answers the first fault as text, or an empty
 * string. The polygon block is checked first, then the links and costs of each polygon that has
 * links, and, when the outline flag is set, the outline and vertex blocks. Each block is
 * bounds-checked before its contents are read, so the checks themselves stay inside the blob. The
 * order therefore matters: an index is loaded only after the range holding it has passed.
 */
#include "Pomlib/Navi/NavMeshBlob.h"

#include "Xellib/Source/System/LittleEndian.h"

#include <cmath>

namespace NavMeshBlob {

namespace {

using Xellib::fitsInImage;
using Xellib::loadF32;
using Xellib::loadI32;
using Xellib::loadU16;
using Xellib::loadU32;

std::string polygonFault(std::size_t polygon, const char* what) {
    return "polygon " + std::to_string(polygon) + ": " + what;
}

// Runs after the polygon checks, with one outline record per polygon, so count is the polygon
// count rather than a field of its own.
std::string validateOutlines(const std::uint8_t* blob, std::size_t size, std::uint32_t count) {
    const std::uint32_t outlines = loadU32(blob + kOutlines);
    const std::uint32_t indices = loadU32(blob + kVertexIndices);
    const std::uint32_t vertices = loadU32(blob + kVertices);
    const std::uint32_t vertexCount = loadU32(blob + kVertexCount);
    if (!fitsInImage(outlines, std::uint64_t{count} * kOutlineSize, size)) {
        return "outline records outside the blob";
    }
    // The product is taken in 64 bits: a vertexCount of 0x20000000 times 12 would wrap in 32 bits
    // and could pass as a smaller block.
    if (!fitsInImage(vertices, std::uint64_t{vertexCount} * kVertexSize, size)) {
        return "vertices outside the blob";
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* outline = blob + outlines + std::size_t{i} * kOutlineSize;
        const std::uint16_t corners = loadU16(outline);
        const std::uint16_t first = loadU16(outline + 2);
        // The second field counts 16-bit indices, not bytes: first 10 with 4 corners covers bytes
        // 20 to 27 of the index list.
        if (!fitsInImage(indices + std::uint64_t{first} * 2, std::uint64_t{corners} * 2, size)) {
            return polygonFault(i, "outline outside the blob");
        }
        for (std::uint16_t k = 0; k < corners; ++k) {
            if (loadU16(blob + indices + (std::size_t{first} + k) * 2) >= vertexCount) {
                return polygonFault(i, "outline corner is no vertex");
            }
        }
    }
    return {};
}

} // namespace

std::string validate(const std::uint8_t* blob, std::size_t size) {
    // The last header field starts at byte 44 and is 4 bytes long, so 48 bytes cover the header
    // reads below.
    if (blob == nullptr || size < kHeaderSize) {
        return "header truncated";
    }
    const std::uint16_t count = loadU16(blob + kPolygonCount);
    const std::uint32_t polygons = loadU32(blob + kPolygons);
    const std::uint32_t neighbours = loadU32(blob + kNeighbours);
    const std::uint32_t costs = loadU32(blob + kCosts);
    if (!fitsInImage(polygons, std::uint64_t{count} * kPolygonSize, size)) {
        return "polygon records outside the blob";
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t* polygon = blob + polygons + std::size_t{i} * kPolygonSize;
        const std::int32_t firstNeighbour = loadI32(polygon + kFirstNeighbour);
        const std::int32_t firstCost = loadI32(polygon + kFirstCost);
        const std::uint8_t links = polygon[kNeighbourCount];
        // A polygon without links may hold anything in its first-link fields; whoever reads them
        // must look at the link count first.
        if (links == 0) {
            continue;
        }
        // The signs are tested before the casts, which would turn -1 into a huge offset. Link 10
        // starts 20 bytes into the neighbour list but 40 bytes into the costs.
        if (firstNeighbour < 0 || firstCost < 0 ||
            !fitsInImage(neighbours + std::uint64_t(firstNeighbour) * 2, std::uint64_t{links} * 2, size) ||
            !fitsInImage(costs + std::uint64_t(firstCost) * 4, std::uint64_t{links} * 4, size)) {
            return polygonFault(i, "links outside the blob");
        }
        for (std::uint8_t k = 0; k < links; ++k) {
            if (loadU16(blob + neighbours + (std::size_t(firstNeighbour) + k) * 2) >= count) {
                return polygonFault(i, "link to no polygon");
            }
            const float cost = loadF32(blob + costs + (std::size_t(firstCost) + k) * 4);
            // NaN compares false with everything, so the sign test alone would let it through.
            if (!std::isfinite(cost) || cost < 0.0f) {
                return polygonFault(i, "link cost negative or not finite");
            }
        }
    }
    if ((blob[kFlags] & kOutlineFlag) != 0) {
        return validateOutlines(blob, size, count);
    }
    return {};
}

} // namespace NavMeshBlob
