#pragma once
// The path search over one navigation mesh: one cell per polygon, pointing into the blob, and two work
// lists allocated once per mesh, so a search allocates nothing.
//
// Threads: the Update thread (the enemy AI and the stage that loads the field).

#include <cstdint>
#include <vector>

struct NavPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Intersects the line through origin along direction with the triangle (c0, c1, c2); a triangle whose
// (c1 - c0) x (c2 - c0) faces away from the direction's opposite, or is seen edge on, is never hit. The
// line counts on both sides of the origin. A hit no farther than bestDistance stores its distance there.
bool NavRayTriangle(const NavPoint& origin, const NavPoint& direction, const NavPoint& c0, const NavPoint& c1,
                    const NavPoint& c2, float& bestDistance);

class CNavigationManager {
public:
    struct Cell {
        const std::uint8_t* polygon = nullptr;
        Cell* parent = nullptr;
        float cost = -1.0f;
        const std::uint8_t* linkCosts = nullptr;
        const std::uint8_t* neighbours = nullptr;
        std::uint8_t state = kOpen;
        std::uint32_t queuedWave = 0; // the wave whose next list already holds the cell
    };
    static constexpr std::uint8_t kOpen = ' ';

    struct _myArray {
        Cell** items = nullptr;
        std::uint32_t count = 0;

        bool construct(std::uint32_t capacity);
        void release();
    };

    CNavigationManager() = default;
    ~CNavigationManager();
    CNavigationManager(const CNavigationManager&) = delete;
    CNavigationManager& operator=(const CNavigationManager&) = delete;

    // The blob must have passed NavMeshBlob::validate. Leaves the cells unset when the memory registry
    // has no free record; such a mesh cannot be searched.
    void Construct(const std::uint8_t* blob);
    // Costs from start to every polygon it reaches without entering one of kind avoidKind. False, and no
    // path afterwards, when start names no polygon or the mesh has no cells.
    bool Search(int start, std::uint8_t avoidKind);
    // The polygons from polygon to the last search's start, in walking order; empty for the start itself,
    // for a polygon the search did not reach and for an index that names no polygon.
    void GetPath(int polygon, std::vector<std::int32_t>& out) const;
    void Release();

    const Cell* cells() const { return _cells; }
    std::uint16_t polygonCount() const { return _polygonCount; }

private:
    const std::uint8_t* _blob = nullptr;
    const std::uint8_t* _polygons = nullptr;
    Cell* _cells = nullptr;
    std::uint16_t _polygonCount = 0;
    std::int16_t _lastStart = 0;
    _myArray _open;
    _myArray _next;
};
