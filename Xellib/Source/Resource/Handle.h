#pragma once

#include "Xellib/Source/Resource/Policy.h"

#include <cstdint>

namespace Xellib {
class Texture;
}
namespace DataPack {
class Head;
}

namespace Xellib::Resource {

class Database;
class System;

// A counted reference to one resource of a system; empty when the id is 0. Any thread may copy or drop
// its own handles; one handle object is not shared between threads without a lock.
class Handle {
public:
    Handle() noexcept = default;
    // Takes over a reference the caller already holds (as Database::find gives).
    Handle(std::uint64_t id, System* system, Database* const* database) noexcept;
    Handle(const Handle& other) noexcept;
    Handle(Handle&& other) noexcept;
    Handle& operator=(const Handle& other) noexcept;
    Handle& operator=(Handle&& other) noexcept;
    ~Handle() { release(); }

    void release() noexcept;
    // Yields the time slice when not ready yet, since callers poll it once per frame.
    bool isLoaded() const;
    // The resource will never be ready (the loader had no room for it or could not build it).
    bool hasFailed() const;

    // Throw std::domain_error("Null pointer access. I am unavailable.") unless the object is ready.
    void* getObject(TypeTag tag) const;
    Xellib::Texture* get() const { return static_cast<Xellib::Texture*>(getObject(&TypeTags::Texture)); }
    DataPack::Head* getDataPack() const {
        return static_cast<DataPack::Head*>(getObject(&TypeTags::DataPack));
    }
    // The box record pointing at the resident container bytes.
    void* getCat() const { return getObject(&TypeTags::Cat); }

    std::uint64_t id() const noexcept { return _id; }
    System* system() const noexcept { return _system; }
    bool empty() const noexcept { return _id == 0; }

private:
    Database* database() const noexcept { return _database != nullptr ? *_database : nullptr; }

    std::uint64_t _id = 0;
    System* _system = nullptr;
    Database* const* _database = nullptr;
};

} // namespace Xellib::Resource
