#include "Ui/UiResources.h"

#include <atomic>

namespace {

std::atomic<CFileCatalog*> g_uiResourceCatalog{nullptr};

} // namespace

void SetUiResourceCatalog(CFileCatalog* catalog) {
    g_uiResourceCatalog.store(catalog, std::memory_order_release);
}

CFileCatalog* GetUiResourceCatalog() {
    return g_uiResourceCatalog.load(std::memory_order_acquire);
}
