#include "Xellib/Source/Resource/FileCatalog.h"

#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/Database.h"
#include "Xellib/Source/Resource/ResourceErrorLog.h"
#include "Xellib/Source/Resource/System.h"
#include "Xellib/Source/Resource/TypePolicies.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/MissingName.h"
#include "Xellib/Source/System/RetireQueue.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// Members go in reverse order: sound data, then the data-pack handle, then the cat handle.
CFileCatalogEntry::~CFileCatalogEntry() = default;

const DataPack::Head& CFileCatalogEntry::GetDataPack() const {
    if (!dataPackHandle.isLoaded()) {
        Xellib::noteMissingName("file " + fileName +
                                (HasFailed() ? " (missing or damaged)" : " (not loaded)"));
    }
    return *dataPackHandle.getDataPack();
}

CHashWrap CFileCatalogEntry::GetFirstModelHash() const {
    const auto& models = GetDataPack().GetModels();
    return models.empty() ? CHashWrap() : models.begin()->first;
}

Xellib::DataTexture* CFileCatalogEntry::GetPackItem(CHashWrap name) const {
    const CTextureLoadData& record = hashTableAt(GetDataPack().GetTexturePacks(), name);
    return const_cast<Xellib::DataTexture*>(&record.texture);
}

bool CFileCatalogEntry::HasTouchBoss() const {
    return GetDataPack().GetQchEntries().count(CHashWrap("touch_boss")) != 0;
}

const std::uint8_t* CFileCatalogEntry::GetPngAddress(CHashWrap name) const {
    return hashTableAt(GetDataPack().GetPngEntries(), name).address;
}

std::uint32_t CFileCatalogEntry::GetPngSize(CHashWrap name) const {
    return hashTableAt(GetDataPack().GetPngEntries(), name).size;
}

bool CFileCatalogEntry::HasArrived() const {
    return dataPackHandle.isLoaded() || catHandle.isLoaded() || soundData.IsConstructed();
}

bool CFileCatalogEntry::HasFailed() const {
    if (failed || soundData.HasFailed() || dataPackHandle.hasFailed() || catHandle.hasFailed()) {
        return true;
    }
    return dataPackHandle.isLoaded() && dataPackHandle.getDataPack()->HasFailed();
}

CFileCatalog::CFileCatalog() {
    _entries.rehash(8);
}

namespace {

void destroySystemNow(Xellib::Resource::System& system) {
    if (system.database != nullptr) {
        Xellib::Resource::destroyDatabase(system.database);
        system.database = nullptr;
    }
    // Joins the loader thread before anyone frees the block under it.
    delete system.arena;
    system.arena = nullptr;
}

// The system's resources lie in the buffer, so the two go together: at the sync point while a frame
// runs (a draw beside the update may still read a model of the pack), else at once.
void dropStorage(std::unique_ptr<Xellib::Resource::System> system, void* buffer) {
    if (!system && buffer == nullptr) {
        return;
    }
    std::shared_ptr<Xellib::Resource::System> held(std::move(system));
    Xellib::retireAtSync([held, buffer] {
        if (held) {
            destroySystemNow(*held);
        }
        if (buffer != nullptr) {
            Xellib::MemFree(buffer);
        }
    });
}

} // namespace

CFileCatalog::~CFileCatalog() {
    _name.clear();
    destroyEntries();
    dropStorage(std::move(_system), _buffer);
    _buffer = nullptr;
}

void CFileCatalog::destroyEntries() {
    _entries.clear();
    _entries.rehash(8);
}

void CFileCatalog::destroySystem() {
    if (!_system) {
        return;
    }
    destroySystemNow(*_system);
    _system.reset();
}

void CFileCatalog::Initialize(std::uint64_t size) {
    destroyEntries();
    dropStorage(std::move(_system), _buffer);
    _buffer = nullptr;
    if (size > 0xFFFFFFFFu) {
        throw std::length_error("file catalogue larger than an arena can address");
    }
    _size = size;
    _name = "files.adf";
    _buffer = Xellib::CpuMemAlloc(static_cast<std::size_t>(size), "Pomlib\\Memory\\CMemory",
                                  "CMemory::newCpu", 134);
    if (_buffer == nullptr) {
        _size = 0;
        throw std::bad_alloc();
    }
    Rebuild();
}

void CFileCatalog::Rebuild() {
    destroyEntries();
    if (_buffer == nullptr) {
        destroySystem();
        return;
    }
    if (_system && Xellib::isFrameRunning()) {
        // The old system's resources stay where they are until the sync point: the new one takes a
        // block of its own.
        void* fresh = Xellib::CpuMemAlloc(static_cast<std::size_t>(_size), "Pomlib\\Memory\\CMemory",
                                          "CMemory::newCpu", 134);
        if (fresh == nullptr) {
            destroySystem();
            throw std::bad_alloc();
        }
        dropStorage(std::move(_system), _buffer);
        _buffer = fresh;
    } else {
        destroySystem();
    }
    _system = std::make_unique<Xellib::Resource::System>();
    _system->arena = new Xellib::Resource::Arena(_buffer, static_cast<std::uint32_t>(_size));
    _system->database = Xellib::Resource::Database::create(*_system, _name);
    if (_system->database == nullptr) {
        destroySystem();
        throw std::bad_alloc();
    }
    _system->addDefaultPolicies();
    _system->database->addPolicy("DataPack", Xellib::Resource::dataPackPolicy());
    _system->database->addPolicy("Cat", Xellib::Resource::catPolicy());
}

void CFileCatalog::Unload() {
    destroyEntries();
    dropStorage(std::move(_system), _buffer);
    _buffer = nullptr;
    _name.clear();
    _size = 0;
}

CFileCatalog::Entry* CFileCatalog::Find(CHashWrap fileHash) const {
    const auto found = _entries.find(fileHash);
    return found != _entries.end() ? found->second.get() : nullptr;
}

CFileCatalog::Entry* CFileCatalog::Request(CHashWrap fileHash, CHashWrap kindHash, const char* fileName,
                                           bool asDataPack) {
    if (Entry* existing = Find(fileHash)) {
        return existing;
    }
    auto created = std::make_unique<Entry>();
    Entry* entry = created.get();
    _entries.emplace(fileHash, std::move(created));
    entry->owner = _system.get();
    const char* name = fileName != nullptr ? fileName : "";
    entry->fileName = name;
    if (kindHash == CHashWrap("acb")) {
        LoadSoundData(entry->soundData, name);
    } else if (kindHash == CHashWrap("cat")) {
        if (entry->owner == nullptr) {
            entry->failed = true;
            Xellib::Resource::logResourceError(
                std::string("file requested before the catalogue was initialised: ") + name);
        } else if (asDataPack) {
            entry->dataPackHandle = entry->owner->loadDataPack(name);
            entry->failed = entry->dataPackHandle.empty();
        } else {
            entry->catHandle = entry->owner->loadCat(name);
            entry->failed = entry->catHandle.empty();
        }
        if (entry->failed && entry->owner != nullptr) {
            Xellib::Resource::logResourceError(std::string("file not found or of another type: ") + name);
        }
    } else {
        // Nothing would ever arrive for it: a wait on the catalogue would never end.
        entry->failed = true;
        Xellib::Resource::logResourceError(std::string("file of a kind the catalogue does not load: ") +
                                           name);
    }
    return entry;
}

void CFileCatalog::Release(CHashWrap fileHash) {
    _entries.erase(fileHash);
}

bool CFileCatalog::IsLoaded() const {
    for (const auto& [hash, entry] : _entries) {
        if (!entry->done && !entry->HasArrived() && !entry->HasFailed()) {
            return false;
        }
        if (!entry->refusalSaid && entry->dataPackHandle.isLoaded() &&
            entry->dataPackHandle.getDataPack()->HasFailed()) {
            entry->refusalSaid = true;
            Xellib::Resource::logResourceError(
                "file " + entry->fileName + " refused: " + entry->dataPackHandle.getDataPack()->GetFailure());
        }
    }
    return true;
}

void CFileCatalog::MarkAllDone() {
    for (auto& [hash, entry] : _entries) {
        entry->done = true;
    }
}

std::vector<std::string> CFileCatalog::FailedFiles() const {
    std::vector<std::string> names;
    for (const auto& [hash, entry] : _entries) {
        if (entry->HasFailed()) {
            names.push_back(entry->fileName);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool CFileCatalog::HasFailed() const {
    for (const auto& [hash, entry] : _entries) {
        if (entry->HasFailed()) {
            return true;
        }
    }
    return false;
}
