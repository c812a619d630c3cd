#pragma once
// The stage's loaded navigation meshes and the queries the enemy AI asks of the current one.
//
// Threads: the Update thread.

#include "Pomlib/Navi/Navigation.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CNavMeshList {
public:
    struct Entry {
        const std::uint8_t* blob = nullptr;
        const std::uint8_t* outlines = nullptr; // null without outline data
        const std::uint8_t* vertices = nullptr; // null without outline data
        std::uint32_t vertexCount = 0;
        const std::uint8_t* polygons = nullptr;
        const std::uint8_t* neighbours = nullptr;
        const std::uint8_t* costs = nullptr;
        const std::uint8_t* vertexIndices = nullptr;
        std::unique_ptr<CNavigationManager> manager;
    };

    // Appends the mesh of a field's "nav" entry, read in place: the blob must outlive the entry. A blob
    // that fails its checks is refused with a log line and nothing is appended. Answers the new mesh's
    // cells, null when refused or when they could not be allocated (that mesh then answers -1).
    const CNavigationManager::Cell* LoadMesh(const std::uint8_t* blob, std::size_t size);
    // The polygon whose floor lies under or over the point (the vertically nearest), else the one whose
    // bounding sphere holds it with the nearest centre; -1 when none, or without outline data.
    int NearestPolygon(float x, float y, float z) const;
    // The polygons walking from first to second; empty when no path exists.
    void FindPath(int first, int second, std::vector<std::int32_t>& out) const;
    void Clear();
    // The 28-byte record of a polygon of the current mesh, in place; null outside the mesh.
    const std::uint8_t* PolygonRecord(int polygon) const;

    std::size_t size() const { return _meshes.size(); }

    // The running stage's list, null between stages; the stage publishes it.
    static CNavMeshList* GetGlobal();
    static void SetGlobal(CNavMeshList* list);

private:
    const Entry* current() const;

    std::vector<Entry> _meshes;
    std::int32_t _currentIndex = 0;
    std::uint8_t _avoidKind = 0;
};
