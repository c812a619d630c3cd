/*
 * Holds one process-wide pointer to the current mesh list, and appends blobs to a list without
 * copying them.
 */
#include "Game/Navigation/NavMeshList.h"

#include "Xellib/Source/System/Singleton.h"

namespace {

CNavMeshList* g_navMeshList = nullptr;

void resetNavMeshList() {
    g_navMeshList = nullptr;
}
const Xellib::SingletonResetRegistration g_reset(&resetNavMeshList);

} // namespace

CNavMeshList* CNavMeshList::GetGlobal() {
    return g_navMeshList;
}

void CNavMeshList::SetGlobal(CNavMeshList* list) {
    g_navMeshList = list;
}

void CNavMeshList::LoadMesh(const std::uint8_t* blob, std::uint32_t size) {
    // A null blob adds no entry; a repeated one is added again.
    if (blob != nullptr) {
        _meshes.push_back({blob, size});
    }
}
