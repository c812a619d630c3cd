/*
 * Tests lines against triangles and finds cheapest routes over a mesh's polygons. Construct builds
 * one cell per polygon, with pointers to its links and costs in the blob, and two work lists with
 * room for every cell. Search spreads costs outwards from a start in waves, swapping the two lists
 * between waves, and leaves a parent in each cell it reaches. GetPath then follows those parents,
 * so it reflects the last Search and must come after it. The blob has to stay alive throughout.
 */
#include "Pomlib/Navi/Navigation.h"

#include "Pomlib/Navi/NavMeshBlob.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Memory.h"

#include <cmath>
#include <new>
#include <utility>

namespace {

NavPoint minus(const NavPoint& a, const NavPoint& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
NavPoint cross(const NavPoint& a, const NavPoint& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const NavPoint& a, const NavPoint& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

// The Möller-Trumbore test, with the division by det put off until a hit inside the triangle is
// certain. For origin (0.25, 3, 0.25), direction (0, -1, 0) and corners (0,0,0), (0,0,1), (1,0,0),
// det is 1, u and v are 0.25 and the distance is 3.
bool NavRayTriangle(const NavPoint& origin, const NavPoint& direction, const NavPoint& c0, const NavPoint& c1,
                    const NavPoint& c2, float& bestDistance) {
    const NavPoint e1 = minus(c1, c0);
    const NavPoint e2 = minus(c2, c0);
    const NavPoint p = cross(direction, e2);
    const float det = dot(e1, p);
    // Zero means the line is parallel to the triangle, negative that it sees the back. Past this
    // point det is positive, so u and v can be compared with it undivided.
    if (det <= 0.0f) {
        return false;
    }
    const NavPoint s = minus(origin, c0);
    const float u = dot(s, p);
    if (u < 0.0f || u > det) {
        return false;
    }
    const NavPoint q = cross(s, e1);
    const float v = dot(direction, q);
    if (v < 0.0f || u + v > det) {
        return false;
    }
    const float t = dot(e2, q) / det;
    // t counts in lengths of direction, so it is scaled to a true distance; fabs makes hits behind
    // the origin count like those ahead.
    const float distance = std::fabs(t) * std::sqrt(dot(direction, direction));
    if (distance > bestDistance) {
        return false;
    }
    bestDistance = distance;
    return true;
}

// The slots are left uninitialised; only those below count may be read. False when the allocation
// fails.
bool CNavigationManager::_myArray::construct(std::uint32_t capacity) {
    count = 0;
    items = static_cast<Cell**>(Xellib::MemAlign(alignof(Cell*), sizeof(Cell*) * std::size_t{capacity},
                                                 "Pomlib\\Navi\\Navigation",
                                                 "CNavigationManager::_myArray::construct", 28));
    return items != nullptr;
}

void CNavigationManager::_myArray::release() {
    if (items != nullptr) {
        Xellib::MemFree(items);
    }
    items = nullptr;
    count = 0;
}

CNavigationManager::~CNavigationManager() {
    Release();
}

void CNavigationManager::Construct(const std::uint8_t* blob) {
    // Frees what an earlier Construct allocated, so a manager can be built again without leaking.
    Release();
    _blob = blob;
    _polygonCount = Xellib::loadU16(blob + NavMeshBlob::kPolygonCount);
    _polygons = blob + Xellib::loadU32(blob + NavMeshBlob::kPolygons);
    if (_polygonCount == 0) {
        return;
    }
    void* block = Xellib::MemAlign(alignof(Cell), sizeof(Cell) * _polygonCount, "Pomlib\\Navi\\Navigation",
                                   "CNavigationManager::Construct", 104);
    if (block == nullptr) {
        return;
    }
    _cells = static_cast<Cell*>(block);
    const std::uint8_t* neighbours = blob + Xellib::loadU32(blob + NavMeshBlob::kNeighbours);
    const std::uint8_t* costs = blob + Xellib::loadU32(blob + NavMeshBlob::kCosts);
    for (std::uint16_t i = 0; i < _polygonCount; ++i) {
        // The block is raw memory, so each cell is constructed in place. Cell has nothing to
        // destroy, which lets Release free the block directly.
        Cell* cell = new (&_cells[i]) Cell;
        cell->polygon = _polygons + std::size_t{i} * NavMeshBlob::kPolygonSize;
        // Validation let a polygon without links keep any first entry; point it at the list's start.
        const bool linked = cell->polygon[NavMeshBlob::kNeighbourCount] != 0;
        cell->neighbours =
            neighbours +
            (linked ? std::size_t(Xellib::loadI32(cell->polygon + NavMeshBlob::kFirstNeighbour)) * 2 : 0);
        cell->linkCosts =
            costs + (linked ? std::size_t(Xellib::loadI32(cell->polygon + NavMeshBlob::kFirstCost)) * 4 : 0);
    }
    // If either list fails the cells go too, so non-null cells imply both lists exist; Search
    // relies on that and tests only the cells.
    if (!_open.construct(_polygonCount) || !_next.construct(_polygonCount)) {
        Release();
    }
}

bool CNavigationManager::Search(int start, std::uint8_t avoidKind) {
    if (_cells == nullptr) {
        return false;
    }
    // Wipes the previous search even when start is refused below, so no stale parents remain. Wave
    // numbers begin at 1, so 0 means not queued yet.
    for (std::uint16_t i = 0; i < _polygonCount; ++i) {
        _cells[i].cost = -1.0f;
        _cells[i].parent = nullptr;
        _cells[i].queuedWave = 0;
    }
    if (start < 0 || start >= _polygonCount) {
        _lastStart = -1;
        return false;
    }
    // With no negative link costs nothing can undercut 0, so the start never gets a parent and
    // ends each chain. Its own kind is not tested against avoidKind.
    _cells[start].cost = 0.0f;
    _open.items[0] = &_cells[start];
    _open.count = 1;
    _next.count = 0;
    // Each wave relaxes the links of the cells the previous wave improved; a cell improved twice in one
    // wave waits in the next list once, so a list never holds more than N cells.
    for (std::uint32_t wave = 1;; ++wave) {
        for (std::uint32_t i = 0; i < _open.count; ++i) {
            const Cell* cell = _open.items[i];
            const std::uint8_t links = cell->polygon[NavMeshBlob::kNeighbourCount];
            for (std::uint8_t k = 0; k < links; ++k) {
                Cell& neighbour = _cells[Xellib::loadU16(cell->neighbours + std::size_t{k} * 2)];
                if (neighbour.state != kOpen || neighbour.polygon[NavMeshBlob::kKind] == avoidKind) {
                    continue;
                }
                const float cost = cell->cost + Xellib::loadF32(cell->linkCosts + std::size_t{k} * 4);
                // A negative cost marks a cell not reached yet. Say A links to B for 5 and to C
                // for 1, and C to B for 1: wave 1 gives B cost 5, wave 2 lowers it to 2 through C,
                // and wave 3 passes the 2 on. The comparison is strict, so equal routes keep the
                // first parent and loops of zero cost come to an end.
                if (neighbour.cost < 0.0f || neighbour.cost > cost) {
                    neighbour.cost = cost;
                    neighbour.parent = const_cast<Cell*>(cell);
                    if (neighbour.queuedWave != wave) {
                        neighbour.queuedWave = wave;
                        _next.items[_next.count++] = &neighbour;
                    }
                }
            }
        }
        _open.count = 0;
        if (_next.count == 0) {
            break;
        }
        // Swaps only pointers and counts; the list just emptied becomes the next wave's target.
        std::swap(_open, _next);
    }
    _lastStart = static_cast<std::int16_t>(start);
    return true;
}

// If polygon 3 was reached from start 7 through 5, the loop adds 3 and 5, and 7 is appended at the
// end.
void CNavigationManager::GetPath(int polygon, std::vector<std::int32_t>& out) const {
    out.clear();
    if (_lastStart < 0 || _cells == nullptr || polygon < 0 || polygon >= _polygonCount) {
        return;
    }
    const Cell* cell = &_cells[polygon];
    // Parents form a tree (costs never go below zero), so N steps always reach the start.
    for (std::uint32_t steps = 0; cell->parent != nullptr && steps < _polygonCount; ++steps) {
        out.push_back(static_cast<std::int32_t>(cell - _cells));
        cell = cell->parent;
    }
    // Nothing was added if the polygon has no parent, being the start or unreached; appending the
    // start then would fake a path.
    if (!out.empty()) {
        out.push_back(_lastStart);
    }
}

void CNavigationManager::Release() {
    if (_cells != nullptr) {
        Xellib::MemFree(_cells);
        _cells = nullptr;
    }
    _open.release();
    _next.release();
}
