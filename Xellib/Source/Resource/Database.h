#pragma once

#include "Xellib/Source/Resource/Policy.h"

#include <cstdint>
#include <string_view>

namespace Xellib::Resource {

class System;

// Names, types and reference counts over one arena, built from a "files.adf" catalogue.
// Lives in its system's arena heap. Every operation may be called from any thread; one lock guards
// the tables, taken before the arena's own.
class Database {
public:
    struct Impl;

    // Reads "GameData/" + catalogueName; an unreadable or malformed catalogue gives an empty one.
    // Null when the arena heap cannot hold the database.
    static Database* create(System& system, std::string_view catalogueName);

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A policy with the same type tag is overwritten in place, else appended.
    void addPolicy(std::string_view name, const Policy& policy);
    // Throws std::logic_error when the policy has no type tag.
    bool insert(std::string_view name, const Policy& policy);
    bool insertWithPolicy(std::string_view name, const Policy& policy);
    // A group name inserts every member and answers true; otherwise the catalogue file of that key.
    bool insertByName(std::string_view name);
    // False for unknown keys and for types without a registered policy.
    bool insertByKey(std::uint32_t fileKey);
    // Acquires one reference; 0 when no entry is known under the name.
    std::uint64_t find(std::string_view name);
    // Drops one reference; the last one releases the resource in the arena, at once outside a running
    // frame, else at the next sync point (Xellib::retireAtSync) unless a find takes it back before.
    void release(std::uint64_t id);
    // Adds one reference to a known id (handle copies); unknown ids are ignored.
    void addReference(std::uint64_t id);

    // Null when no policy has this tag.
    const Policy* policyByTag(TypeTag tag) const;

    // Inspection: -1 when there is no entries record under id.
    std::int64_t referenceCount(std::uint64_t id) const;
    // Its last reference went in a running frame and the sync point has not released it yet.
    bool isRetired(std::uint64_t id) const;
    bool hasName(std::string_view name) const;
    std::uint32_t catalogueFileCount() const;
    std::uint32_t catalogueGroupCount() const;
    // Why the catalogue was refused (truncated or inconsistent image); null when it loaded or was absent.
    const char* catalogueError() const;

    System& system() const noexcept;

private:
    friend void destroyDatabase(Database* database);
    explicit Database(System& system);
    ~Database();

    Impl* _impl;
};

// Frees the tables and the database object; releases in the arena only the entries still retired.
void destroyDatabase(Database* database);

} // namespace Xellib::Resource
