#include "Game/Demo/LoadRegistDemoData.h"

#include "Game/Boot/Load.h"
#include "Runtime/Private/Demo/DemoDataBase.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileManager.h"

#include <new>
#include <stdexcept>

namespace {

void logFailure(const std::string& packageName, const char* why) {
    Xellib::DebugLog::getInstance().printError(
        tsd::string(("cutscene package \"" + packageName + "\": " + why + "; nothing registered").c_str()));
}

} // namespace

std::int32_t TLoadRegistDemoData::first() {
    const CHashWrap file(packageName.c_str());
    try {
        const CFileManager::Entry& entry = CFileManager::GetEntry(file);
        _catalog.Initialize(kCatalogBytes);
        _catalog.Request(file, entry.kind, entry.path.c_str(), entry.asDataPack);
    } catch (const std::out_of_range&) {
        logFailure(packageName, "not in the file list");
        return finish();
    } catch (const std::bad_alloc&) {
        logFailure(packageName, "no memory for its catalogue");
        return finish();
    }
    CreateLoadTask(this, kLoaded)->AddCacheResource(&_catalog);
    return Idle;
}

std::int32_t TLoadRegistDemoData::event(std::int32_t argument) {
    if (argument != kLoaded) {
        return Idle;
    }
    _catalog.MarkAllDone();
    regist();
    return finish();
}

void TLoadRegistDemoData::regist() {
    const CFileCatalog::Entry* entry = _catalog.Find(CHashWrap(packageName.c_str()));
    if (entry == nullptr || !entry->dataPackHandle.isLoaded()) {
        logFailure(packageName, "did not load");
        return;
    }
    // The pack's first cutscene package: files lie in the container in the order the head document
    // files them.
    const DataPack::Span* first = nullptr;
    for (const auto& [name, span] : entry->GetDataPack().GetCutscenePackages()) {
        if (first == nullptr || span.address < first->address) {
            first = &span;
        }
    }
    if (first == nullptr) {
        logFailure(packageName, "holds no cutscene package");
        return;
    }
    if (XelEngine::DemoDataBase::peek() == nullptr) {
        XelEngine::initDemoDataBase();
    }
    XelEngine::DemoDataBase* dataBase = XelEngine::DemoDataBase::getInstance();
    XelEngine::registDemoData(dataBase, first->address, first->size, demoName);
    // The engine files nothing for a cut or unreadable package, and says nothing either.
    if (dataBase->findDemo(demoName) == nullptr) {
        logFailure(packageName, "holds a damaged cutscene package");
    }
}

std::int32_t TLoadRegistDemoData::finish() {
    if (parent() != nullptr) {
        parent()->postEvent(doneCode);
    }
    return Finished;
}
