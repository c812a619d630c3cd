/*
 * Looks up the "flow_index" pack in a catalogue and keeps that catalogue in an atomic pointer for
 * later callers.
 */
#include "Game/Flow/FlowIndex.h"

#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>

namespace {

std::atomic<CFileCatalog*> g_catalog{nullptr};

void resetForTesting() {
    g_catalog = nullptr;
}

const Xellib::SingletonResetRegistration g_reset(&resetForTesting);

} // namespace

void LoadFlowIndex(CFlowIndex& index, CFileCatalog* catalog) {
    // Cleared first, so a failed lookup or an unloaded pack leaves null and not the previous pack.
    index.pack = nullptr;
    g_catalog = catalog;
    const CFileCatalog::Entry* entry = catalog != nullptr ? catalog->Find(CHashWrap("flow_index")) : nullptr;
    if (entry != nullptr && entry->dataPackHandle.isLoaded()) {
        index.pack = &entry->GetDataPack();
    }
}

CFileCatalog* GetFlowCatalog() {
    return g_catalog;
}
