#pragma once

#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/CTask.h"

#include <cstdint>
#include <memory>
#include <vector>

// Something a loading task waits for.
class ILoader {
public:
    virtual ~ILoader() = default;
    virtual bool IsReady() = 0;
};

using CCacheResource = CFileCatalog;
using CFileResource = CFileCatalogEntry;

template <typename Resource> class CLoader;

// Ready once every requested entry of the catalogue has finished (entries marked done are skipped).
template <> class CLoader<CCacheResource> : public ILoader {
public:
    explicit CLoader(CCacheResource* catalog) : _catalog(catalog) {}
    bool IsReady() override { return _catalog == nullptr || _catalog->IsLoaded(); }

private:
    CCacheResource* _catalog;
};

// Ready once the entry is done or its pack, container or sound data has arrived. An entry whose file
// failed counts as ready (with one log line), so nobody waits for ever on a missing file.
template <> class CLoader<CFileResource> : public ILoader {
public:
    explicit CLoader(CFileResource* entry) : _entry(entry) {}
    bool IsReady() override;

private:
    CFileResource* _entry;
    bool _failureLogged = false;
};

// Waits for its loaders, then posts its event number to its parent and ends.
// Update thread.
class TLoad : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    explicit TLoad(std::int32_t event) : _event(event) {}

    std::int32_t first() override { return poll(); }
    std::int32_t update() override { return poll(); }

    // The task owns the loader.
    void AddLoader(ILoader* loader) { _loaders.emplace_back(loader); }
    void AddCacheResource(CCacheResource* catalog) { AddLoader(new CLoader<CCacheResource>(catalog)); }

    std::int32_t GetReadyCount() const { return _readyCount; }

private:
    // Stops at the first loader that is not ready.
    std::int32_t poll();

    std::vector<std::unique_ptr<ILoader>> _loaders;
    std::int32_t _event;
    std::int32_t _readyCount = 0;
};

// A new loading task appended as the owner's last child.
TLoad* CreateLoadTask(CTask* owner, std::int32_t event);
