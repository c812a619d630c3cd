#pragma once

#include "Xellib/Source/Resource/Handle.h"
#include "Xellib/Source/Resource/SoundData.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace DataPack {
class Head;
}
namespace Xellib {
class DataTexture;
namespace Resource {
class System;
}
} // namespace Xellib

// One requested file of a catalogue: its data pack, raw container or cue sheet.
class CFileCatalogEntry {
public:
    CFileCatalogEntry() = default;
    CFileCatalogEntry(const CFileCatalogEntry&) = delete;
    CFileCatalogEntry& operator=(const CFileCatalogEntry&) = delete;
    // Sound data first, then the data-pack handle, then the cat handle.
    ~CFileCatalogEntry();

    // The data pack, or std::domain_error("Null pointer access. I am unavailable.") until it is ready.
    const DataPack::Head& GetDataPack() const;
    CHashWrap GetFirstModelHash() const;
    Xellib::DataTexture* GetPackItem(CHashWrap name) const;
    bool HasTouchBoss() const;
    const std::uint8_t* GetPngAddress(CHashWrap name) const;
    std::uint32_t GetPngSize(CHashWrap name) const;

    // Arrived: the data pack, else the container, else the cue sheet is there. Yields while not ready.
    bool HasArrived() const;
    // The file was missing, of another type, or did not hold together; nobody should wait for it.
    bool HasFailed() const;

    Xellib::Resource::Handle catHandle;
    Xellib::Resource::Handle dataPackHandle;
    CSoundData soundData;
    Xellib::Resource::System* owner = nullptr;
    // As requested, for the lines that name a file that failed.
    std::string fileName;
    bool done = false;
    bool failed = false;
    // The line naming the file whose data pack did not hold together went out.
    mutable bool refusalSaid = false;
};

// A loading front end: one memory block, one resource system over it built from "files.adf", and a
// request cache keyed by file name hash. All calls on the owning task's thread.
class CFileCatalog {
public:
    using Entry = CFileCatalogEntry;

    CFileCatalog();
    CFileCatalog(const CFileCatalog&) = delete;
    CFileCatalog& operator=(const CFileCatalog&) = delete;
    ~CFileCatalog();

    // Throws std::bad_alloc when the block or the database cannot be had; the catalogue is then empty.
    void Initialize(std::uint64_t size);
    void Rebuild();
    void Unload();

    // An existing entry under the hash is returned unchanged, whatever the kind.
    Entry* Request(CHashWrap fileHash, CHashWrap kindHash, const char* fileName, bool asDataPack);
    void Release(CHashWrap fileHash);
    // Done, arrived or failed entries do not hold it back. A data pack that arrived but did not hold
    // together is named in a line, once.
    bool IsLoaded() const;
    void MarkAllDone();
    bool HasFailed() const;
    // The names of the requested files that failed, in name order.
    std::vector<std::string> FailedFiles() const;

    Xellib::Resource::System* GetSystem() const noexcept { return _system.get(); }
    const std::string& GetName() const noexcept { return _name; }
    std::uint64_t GetSize() const noexcept { return _size; }
    void* GetBuffer() const noexcept { return _buffer; }
    std::size_t GetEntryCount() const noexcept { return _entries.size(); }
    Entry* Find(CHashWrap fileHash) const;

private:
    void destroyEntries();
    void destroySystem();

    void* _buffer = nullptr;
    std::unique_ptr<Xellib::Resource::System> _system;
    HashTable<std::unique_ptr<Entry>> _entries;
    std::string _name;
    std::uint64_t _size = 0;
};
