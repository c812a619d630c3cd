/*
 * Keeps the loaded meshes and answers spatial and path queries on the current one. Loading
 * validates a blob, records pointers into it and builds a manager with the search cells. The
 * queries go through current(), which yields an entry only if it has both outline data and cells,
 * so a mesh lacking either gives no polygon, no path and no record. The list owns the managers but
 * not the blobs, and the global pointer owns nothing.
 */
#include "Pomlib/Navi/NavMeshList.h"

#include "Pomlib/Navi/NavMeshBlob.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Singleton.h"

#include <cfloat>
#include <string>

namespace {

CNavMeshList* g_stageNavMeshList = nullptr;

void resetStageNavMeshList() {
    // Only the pointer is dropped; the list it named is not deleted.
    g_stageNavMeshList = nullptr;
}
const Xellib::SingletonResetRegistration g_resetNavMeshList(&resetStageNavMeshList);

// Reads three consecutive floats, x, y and z, which is the layout of both a polygon centre and a
// 12-byte vertex.
NavPoint loadPoint(const std::uint8_t* p) {
    return {Xellib::loadF32(p), Xellib::loadF32(p + 4), Xellib::loadF32(p + 8)};
}

} // namespace

CNavMeshList* CNavMeshList::GetGlobal() {
    return g_stageNavMeshList;
}

void CNavMeshList::SetGlobal(CNavMeshList* list) {
    g_stageNavMeshList = list;
}

const CNavigationManager::Cell* CNavMeshList::LoadMesh(const std::uint8_t* blob, std::size_t size) {
    // Validation must come first, because the offsets below are added to the blob without further
    // checks.
    const std::string fault = NavMeshBlob::validate(blob, size);
    if (!fault.empty()) {
        DebugPrintf("navigation mesh refused: %s\n", fault.c_str());
        return nullptr;
    }
    Entry entry;
    entry.blob = blob;
    entry.polygons = blob + Xellib::loadU32(blob + NavMeshBlob::kPolygons);
    entry.neighbours = blob + Xellib::loadU32(blob + NavMeshBlob::kNeighbours);
    entry.costs = blob + Xellib::loadU32(blob + NavMeshBlob::kCosts);
    entry.vertexIndices = blob + Xellib::loadU32(blob + NavMeshBlob::kVertexIndices);
    // Validation looks at the outline and vertex blocks only under this flag, so without it their
    // pointers stay null, which current() tests for.
    if ((blob[NavMeshBlob::kFlags] & NavMeshBlob::kOutlineFlag) != 0) {
        entry.outlines = blob + Xellib::loadU32(blob + NavMeshBlob::kOutlines);
        entry.vertices = blob + Xellib::loadU32(blob + NavMeshBlob::kVertices);
        entry.vertexCount = Xellib::loadU32(blob + NavMeshBlob::kVertexCount);
    }
    // The manager lives on the heap, so its address and its cells stay put when the vector grows
    // and moves its entries. The pointer answered below thus survives later loads, until Clear.
    entry.manager = std::make_unique<CNavigationManager>();
    entry.manager->Construct(blob);
    _meshes.push_back(std::move(entry));
    return _meshes.back().manager->cells();
}

const CNavMeshList::Entry* CNavMeshList::current() const {
    if (_currentIndex < 0 || static_cast<std::size_t>(_currentIndex) >= _meshes.size()) {
        return nullptr;
    }
    const Entry& entry = _meshes[static_cast<std::size_t>(_currentIndex)];
    if (entry.outlines == nullptr || entry.manager->cells() == nullptr) {
        return nullptr;
    }
    return &entry;
}

// Tries each polygon whose bounding sphere holds the point and keeps two candidates: the closest
// floor hit on the vertical line, and the closest centre. A floor hit wins even if another centre
// is nearer. With floors 3 below and 1 above the point, the one above is chosen.
int CNavMeshList::NearestPolygon(float x, float y, float z) const {
    const Entry* entry = current();
    if (entry == nullptr) {
        return -1;
    }
    const NavPoint point{x, y, z};
    const NavPoint down{0.0f, -1.0f, 0.0f};
    float bestHit = FLT_MAX;
    int hit = -1;
    int nearest = -1;
    float nearestDistance = FLT_MAX;
    const std::uint16_t count = entry->manager->polygonCount();
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t* polygon = entry->polygons + std::size_t{i} * NavMeshBlob::kPolygonSize;
        const NavPoint centre = loadPoint(polygon + NavMeshBlob::kCentre);
        const float radius = Xellib::loadF32(polygon + NavMeshBlob::kRadius);
        const float dx = point.x - centre.x;
        const float dy = point.y - centre.y;
        const float dz = point.z - centre.z;
        const float t = dx * dx + dy * dy + dz * dz;
        // Both sides are squared, which avoids a square root; a point exactly on the sphere still
        // counts.
        if (t > radius * radius) {
            continue;
        }
        const std::uint8_t* outline = entry->outlines + std::size_t{i} * NavMeshBlob::kOutlineSize;
        const std::uint16_t corners = Xellib::loadU16(outline);
        if (corners != 2) {
            const std::uint8_t* indices =
                entry->vertexIndices + std::size_t{Xellib::loadU16(outline + 2)} * 2;
            auto corner = [&](std::uint16_t k) {
                return loadPoint(entry->vertices +
                                 std::size_t{Xellib::loadU16(indices + std::size_t{k} * 2)} *
                                     NavMeshBlob::kVertexSize);
            };
            // Splits the outline into a fan around corner 0: five corners give (0,1,2), (0,2,3)
            // and (0,3,4). Fewer than three corners give no triangle, so such a polygon can only
            // be found by its centre.
            for (std::uint16_t k = 1; k + 1 < corners; ++k) {
                // bestHit is shared by all polygons, so a later one replaces the hit only when it
                // is at least as close.
                if (NavRayTriangle(point, down, corner(0), corner(k), corner(k + 1), bestHit)) {
                    hit = i;
                    break;
                }
            }
        }
        // Once a floor has been hit the centre candidate can no longer be returned, so it is not
        // updated further.
        if (hit == -1 && t < nearestDistance) {
            nearest = i;
            nearestDistance = t;
        }
    }
    return hit != -1 ? hit : nearest;
}

// Although const, this overwrites the costs and parents in the current mesh's cells, so an earlier
// search's result is lost. The path is also empty when first equals second.
void CNavMeshList::FindPath(int first, int second, std::vector<std::int32_t>& out) const {
    out.clear();
    const Entry* entry = current();
    if (entry == nullptr) {
        return;
    }
    // The search starts at the goal, so the parent chain from the first polygon walks towards it.
    if (entry->manager->Search(second, _avoidKind)) {
        entry->manager->GetPath(first, out);
    }
}

const std::uint8_t* CNavMeshList::PolygonRecord(int polygon) const {
    const Entry* entry = current();
    if (entry == nullptr || polygon < 0 || polygon >= entry->manager->polygonCount()) {
        return nullptr;
    }
    return entry->polygons + static_cast<std::size_t>(polygon) * NavMeshBlob::kPolygonSize;
}

// Destroys the managers, so cell pointers handed out by LoadMesh dangle afterwards. The blobs are
// left to their owner.
void CNavMeshList::Clear() {
    _meshes.clear();
    _currentIndex = 0;
}
