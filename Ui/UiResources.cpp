#include "Ui/UiResources.h"

#include "Xellib/Source/Resource/FileCatalog.h"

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

DataPack::Span GetMenuScript(const char* name) {
    CFileCatalog* catalog = GetUiResourceCatalog();
    CFileCatalog::Entry* entry = catalog != nullptr ? catalog->Find(CHashWrap("menu_script")) : nullptr;
    if (name == nullptr || entry == nullptr || !entry->dataPackHandle.isLoaded() || entry->HasFailed()) {
        return {};
    }
    const HashTable<DataPack::Span>& entries = entry->GetDataPack().GetBinaries();
    const auto found = entries.find(CHashWrap(name));
    return found != entries.end() ? found->second : DataPack::Span{};
}
