#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The stage's navigation meshes, published while a stage runs. Least form: it keeps the blobs the
// field hands over (they stay in the field's data pack); the polygon search comes with the enemy AI.
// Update thread.
class CNavMeshList {
public:
    struct Mesh {
        const std::uint8_t* blob = nullptr;
        std::uint32_t size = 0;
    };

    // Null while no stage publishes one.
    static CNavMeshList* GetGlobal();
    static void SetGlobal(CNavMeshList* list);

    void LoadMesh(const std::uint8_t* blob, std::uint32_t size);
    const std::vector<Mesh>& GetMeshes() const { return _meshes; }

private:
    std::vector<Mesh> _meshes;
};
