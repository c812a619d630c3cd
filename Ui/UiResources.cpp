/*
 * Finds named byte ranges inside the packs of one published catalogue. A look-up takes two steps,
 * from the type to its pack's entry and from the name to a binary in that pack, and a miss at
 * either step gives an empty resource without logging. The result points into the pack and owns
 * nothing.
 */
#include "Ui/UiResources.h"

#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <string>

namespace {

std::atomic<CFileCatalog*> g_uiResourceCatalog{nullptr};

void resetUiResourcesForTesting() {
    g_uiResourceCatalog.store(nullptr);
}
const Xellib::SingletonResetRegistration g_resetUiResources(&resetUiResourcesForTesting);

} // namespace

void SetUiResourceCatalog(CFileCatalog* catalog) {
    // The release store pairs with the acquire load in GetUiResourceCatalog, so a thread that sees
    // the pointer also sees what was written to the catalogue before it was published.
    g_uiResourceCatalog.store(catalog, std::memory_order_release);
}

CFileCatalog* GetUiResourceCatalog() {
    return g_uiResourceCatalog.load(std::memory_order_acquire);
}

UiResource FindUiResource(const char* type, const char* name) {
    CFileCatalog* catalog = GetUiResourceCatalog();
    if (catalog == nullptr || name == nullptr || *name == '\0') {
        return {};
    }
    const CFileCatalog::Entry* entry = catalog->Find(CHashWrap(type));
    // A pack that failed, or one marked done that never arrived, has no data pack to read.
    if (entry == nullptr || !entry->dataPackHandle.isLoaded()) {
        return {};
    }
    const auto& binaries = entry->GetDataPack().GetBinaries();
    const auto found = binaries.find(CHashWrap(name));
    if (found == binaries.end()) {
        return {};
    }
    return {found->second.address, found->second.size};
}

UiResource GetUiSceneScript(const char* name) {
    return FindUiResource("ui_scene_script", name);
}

UiResource GetUiScript(const char* name) {
    return FindUiResource("ui_script", name);
}

UiResource GetMenuScript(const char* name) {
    return FindUiResource("menu_script", name);
}

UiResource GetUiBehaviorScript(const char* name) {
    return FindUiResource("ui_behavior_script", name);
}

void LogRefusedUiResource(const char* type, const char* name, const char* why) {
    // A null name is logged as an empty one; type and why must not be null, since they are turned
    // into strings directly.
    const std::string line = std::string(type) + " " + (name != nullptr ? name : "") + ": " + why;
    Xellib::DebugLog::getInstance().printError(tsd::string(line.c_str()));
}
