#include "Game/Boot/Load.h"

#include "Xellib/Source/DevTool/DebugLog.h"

bool CLoader<CFileResource>::IsReady() {
    if (_entry == nullptr || _entry->done) {
        return true;
    }
    if (_entry->dataPackHandle.isLoaded() || _entry->catHandle.isLoaded() ||
        _entry->soundData.IsConstructed()) {
        return true;
    }
    if (_entry->HasFailed()) {
        if (!_failureLogged) {
            _failureLogged = true;
            Xellib::DebugLog::getInstance().printError(
                tsd::string("loading: a requested file failed; the loading goes on without it"));
        }
        return true;
    }
    return false;
}

std::int32_t TLoad::poll() {
    _readyCount = 0;
    for (const std::unique_ptr<ILoader>& loader : _loaders) {
        if (!loader->IsReady()) {
            return Running;
        }
        ++_readyCount;
    }
    if (parent() != nullptr) {
        parent()->postEvent(_event);
    }
    return Finished;
}

TLoad* CreateLoadTask(CTask* owner, std::int32_t event) {
    auto* task = new TLoad(event);
    if (owner != nullptr) {
        owner->appendChild(task);
    }
    return task;
}
