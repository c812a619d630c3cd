#include "Xellib/Source/Resource/Database.h"

#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/Resource/ArenaAllocator.h"
#include "Xellib/Source/Resource/System.h"
#include "Xellib/Source/System/File.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/RetireQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace Xellib::Resource {

namespace {

using ArenaString = std::basic_string<char, std::char_traits<char>, ArenaAllocator<char>>;

template <typename Key, typename Value>
using ArenaMap = std::unordered_map<Key, Value, std::hash<Key>, std::equal_to<Key>,
                                    ArenaAllocator<std::pair<const Key, Value>>>;

struct CatalogueFile {
    std::uint32_t typeHash;
    ArenaString path;

    CatalogueFile(std::uint32_t type, std::string_view text, Arena& arena)
        : typeHash(type), path(text, ArenaAllocator<char>(arena)) {}
};

struct DatabaseEntry {
    ArenaString name;
    std::atomic<std::int64_t> references{0};
    std::uint64_t id = 0;
    // Its last reference went while a frame ran: it waits for the sync point, where it is released
    // unless a find took it back meanwhile.
    bool retired = false;

    DatabaseEntry(std::string_view text, std::uint64_t resourceId, Arena& arena)
        : name(text, ArenaAllocator<char>(arena)), id(resourceId) {}
};

using GroupTable = ArenaMap<std::uint32_t, std::uint32_t>;

std::size_t bucketsFor(std::uint64_t count) {
    std::size_t buckets = 8;
    while (buckets < count && buckets < (std::size_t{1} << 31)) {
        buckets <<= 1;
    }
    return buckets;
}

// Bounds-checked cursor over a catalogue image; every field read is tested against the end.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}
    bool u32(std::uint32_t& out) {
        if (_size - _at < 4) {
            return false;
        }
        out = Xellib::loadU32(_data + _at);
        _at += 4;
        return true;
    }
    bool bytes(std::uint32_t length, std::string_view& out) {
        if (_size - _at < length) {
            return false;
        }
        out = std::string_view(reinterpret_cast<const char*>(_data + _at), length);
        _at += length;
        return true;
    }
    std::size_t remaining() const { return _size - _at; }

private:
    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _at = 0;
};

// Walks the whole image once without storing anything; nullptr when it is well formed.
const char* validateCatalogue(const std::uint8_t* data, std::size_t size) {
    Reader reader(data, size);
    std::uint32_t files = 0;
    std::uint32_t groups = 0;
    if (!reader.u32(files) || !reader.u32(groups)) {
        return "truncated header";
    }
    // Each file record takes at least 12 bytes and each group at least 8: refuse counts the image cannot
    // hold.
    if (std::uint64_t{files} * 12 + std::uint64_t{groups} * 8 > reader.remaining()) {
        return "record counts exceed the file";
    }
    for (std::uint32_t i = 0; i < files; ++i) {
        std::uint32_t key, type, length;
        std::string_view path;
        if (!reader.u32(key) || !reader.u32(type) || !reader.u32(length) || !reader.bytes(length, path)) {
            return "truncated file record";
        }
    }
    for (std::uint32_t i = 0; i < groups; ++i) {
        std::uint32_t key, pairs;
        if (!reader.u32(key) || !reader.u32(pairs)) {
            return "truncated group record";
        }
        if (std::uint64_t{pairs} * 8 > reader.remaining()) {
            return "group pair count exceeds the file";
        }
        for (std::uint32_t j = 0; j < pairs; ++j) {
            std::uint32_t first, fileKey;
            reader.u32(first);
            reader.u32(fileKey);
        }
    }
    return nullptr;
}

} // namespace

struct Database::Impl {
    System& system;
    Arena& arena;
    mutable std::recursive_mutex mutex;
    std::vector<Policy, ArenaAllocator<Policy>> policies;
    ArenaMap<std::uint32_t, CatalogueFile> files;
    ArenaMap<std::uint32_t, GroupTable> groups;
    ArenaMap<std::uint64_t, DatabaseEntry> entries;
    ArenaMap<std::uint32_t, DatabaseEntry*> names;
    std::uint32_t fileCount = 0;
    std::uint32_t groupCount = 0;
    const char* catalogueError = nullptr;
    // What the sync point's release reaches the database through: emptied when the database goes, so
    // a release queued before then does nothing.
    std::shared_ptr<std::atomic<Impl*>> retireTarget = std::make_shared<std::atomic<Impl*>>(this);
    std::size_t retiredEntries = 0;

    explicit Impl(System& owner)
        : system(owner), arena(*owner.arena), policies(ArenaAllocator<Policy>(arena)),
          files(8, std::hash<std::uint32_t>{}, std::equal_to<std::uint32_t>{}, ArenaAllocator<char>(arena)),
          groups(8, std::hash<std::uint32_t>{}, std::equal_to<std::uint32_t>{}, ArenaAllocator<char>(arena)),
          entries(128, std::hash<std::uint64_t>{}, std::equal_to<std::uint64_t>{},
                  ArenaAllocator<char>(arena)),
          names(128, std::hash<std::uint32_t>{}, std::equal_to<std::uint32_t>{},
                ArenaAllocator<char>(arena)) {}

    void parse(const std::uint8_t* data, std::size_t size);
    // Under the mutex: the arena releases the entry's resource and the name is forgotten.
    void releaseEntry(DatabaseEntry& entry);
    // The sync point's release of a retired entry; nothing for one found again since.
    void releaseRetired(std::uint64_t id);
    // Every retired entry released at once (the database goes).
    void releaseAllRetired();
    bool insertWithPolicy(std::string_view name, const Policy& policy);
    bool insertByKey(std::uint32_t fileKey);
};

void Database::Impl::parse(const std::uint8_t* data, std::size_t size) {
    catalogueError = validateCatalogue(data, size);
    if (catalogueError != nullptr) {
        return;
    }
    Reader reader(data, size);
    std::uint32_t fileTotal = 0;
    std::uint32_t groupTotal = 0;
    reader.u32(fileTotal);
    reader.u32(groupTotal);
    files.rehash(bucketsFor(fileTotal));
    groups.rehash(bucketsFor(groupTotal));
    for (std::uint32_t i = 0; i < fileTotal; ++i) {
        std::uint32_t key = 0, type = 0, length = 0;
        std::string_view path;
        reader.u32(key);
        reader.u32(type);
        reader.u32(length);
        reader.bytes(length, path);
        files.try_emplace(key, type, path, arena);
    }
    for (std::uint32_t i = 0; i < groupTotal; ++i) {
        std::uint32_t key = 0, pairs = 0;
        reader.u32(key);
        reader.u32(pairs);
        auto [group, created] =
            groups.try_emplace(key, bucketsFor(pairs), std::hash<std::uint32_t>{},
                               std::equal_to<std::uint32_t>{}, ArenaAllocator<char>(arena));
        for (std::uint32_t j = 0; j < pairs; ++j) {
            std::uint32_t first = 0, fileKey = 0;
            reader.u32(first);
            reader.u32(fileKey);
            group->second.try_emplace(first, fileKey);
        }
    }
    fileCount = static_cast<std::uint32_t>(files.size());
    groupCount = static_cast<std::uint32_t>(groups.size());
}

Database* Database::create(System& system, std::string_view catalogueName) {
    Arena& arena = *system.arena;
    void* place = arena.allocate(sizeof(Database));
    if (place == nullptr) {
        return nullptr;
    }
    Database* database = nullptr;
    try {
        database = new (place) Database(system);
    } catch (...) {
        arena.deallocate(place);
        throw;
    }

    std::string path("GameData/");
    path.append(catalogueName);
    Xellib::File file;
    if (!file.open(path)) {
        return database;
    }
    const std::uint32_t size = file.getSize();
    auto* image = static_cast<std::uint8_t*>(arena.allocate(size == 0 ? 1 : size));
    if (image == nullptr) {
        database->_impl->catalogueError = "catalogue does not fit the arena";
        return database;
    }
    if (file.read(image, size) == 0) {
        try {
            database->_impl->parse(image, size);
        } catch (const std::bad_alloc&) {
            database->_impl->files.clear();
            database->_impl->groups.clear();
            database->_impl->catalogueError = "catalogue tables do not fit the arena";
        }
    } else {
        database->_impl->catalogueError = "catalogue could not be read";
    }
    arena.deallocate(image);
    return database;
}

Database::Database(System& system) {
    Arena& arena = *system.arena;
    void* place = arena.allocate(sizeof(Impl));
    if (place == nullptr) {
        throw std::bad_alloc();
    }
    try {
        _impl = new (place) Impl(system);
    } catch (...) {
        arena.deallocate(place);
        throw;
    }
}

Database::~Database() {
    Arena& arena = _impl->arena;
    _impl->retireTarget->store(nullptr);
    _impl->releaseAllRetired();
    _impl->~Impl();
    arena.deallocate(_impl);
}

void destroyDatabase(Database* database) {
    if (database == nullptr) {
        return;
    }
    Arena& arena = database->_impl->arena;
    database->~Database();
    arena.deallocate(database);
}

System& Database::system() const noexcept {
    return _impl->system;
}

void Database::addPolicy(std::string_view name, const Policy& policy) {
    std::lock_guard lock(_impl->mutex);
    Policy stored = policy;
    stored.nameHash = Xellib::hashName(name);
    for (Policy& existing : _impl->policies) {
        if (existing.typeTag == stored.typeTag) {
            existing = stored;
            return;
        }
    }
    _impl->policies.push_back(stored);
}

const Policy* Database::policyByTag(TypeTag tag) const {
    std::lock_guard lock(_impl->mutex);
    for (const Policy& policy : _impl->policies) {
        if (policy.typeTag == tag) {
            return &policy;
        }
    }
    return nullptr;
}

bool Database::insert(std::string_view name, const Policy& policy) {
    if (policy.typeTag == nullptr) {
        throw std::logic_error(
            "LogicError!!\nIn function Xellib::Resource::Database::insert() : Unregistered "
            "policy! you have to add before use database.");
    }
    return insertWithPolicy(name, policy);
}

bool Database::insertWithPolicy(std::string_view name, const Policy& policy) {
    std::lock_guard lock(_impl->mutex);
    return _impl->insertWithPolicy(name, policy);
}

bool Database::Impl::insertWithPolicy(std::string_view name, const Policy& policy) {
    const std::uint32_t h = Xellib::hashName(name);
    if (names.contains(h)) {
        return false;
    }
    const std::uint64_t id = arena.request(name, policy);
    if (id == 0) {
        return false;
    }
    try {
        auto [entry, created] = entries.try_emplace(id, name, id, arena);
        names[h] = &entry->second;
    } catch (const std::bad_alloc&) {
        // Without a name the resource could never be found or released.
        if (!entries.contains(id)) {
            arena.release(id);
        }
        return false;
    }
    return true;
}

bool Database::insertByName(std::string_view name) {
    std::lock_guard lock(_impl->mutex);
    const std::uint32_t key = Xellib::hashName(name);
    if (auto group = _impl->groups.find(key); group != _impl->groups.end()) {
        for (const auto& [first, fileKey] : group->second) {
            _impl->insertByKey(fileKey);
        }
        return true;
    }
    return _impl->insertByKey(key);
}

bool Database::insertByKey(std::uint32_t fileKey) {
    std::lock_guard lock(_impl->mutex);
    return _impl->insertByKey(fileKey);
}

bool Database::Impl::insertByKey(std::uint32_t fileKey) {
    const auto file = files.find(fileKey);
    if (file == files.end()) {
        return false;
    }
    // A type nobody registered has no create operation to run.
    for (const Policy& policy : policies) {
        if (policy.nameHash == file->second.typeHash) {
            if (policy.typeTag == nullptr || policy.create == nullptr) {
                return false;
            }
            const std::string path(file->second.path.data(), file->second.path.size());
            return insertWithPolicy(path, policy);
        }
    }
    return false;
}

std::uint64_t Database::find(std::string_view name) {
    std::lock_guard lock(_impl->mutex);
    std::uint32_t h = Xellib::hashName(name);
    if (auto file = _impl->files.find(h); file != _impl->files.end()) {
        h = Xellib::hashName(std::string_view(file->second.path.data(), file->second.path.size()));
    }
    const auto found = _impl->names.find(h);
    if (found == _impl->names.end()) {
        return 0;
    }
    // A retired entry found again before the sync point is kept: it was never released.
    found->second->references.fetch_add(1);
    if (found->second->retired) {
        found->second->retired = false;
        --_impl->retiredEntries;
    }
    return found->second->id;
}

void Database::release(std::uint64_t id) {
    std::lock_guard lock(_impl->mutex);
    const auto found = _impl->entries.find(id);
    if (found == _impl->entries.end()) {
        return;
    }
    DatabaseEntry& entry = found->second;
    // A stray release must not push the count below zero and free a resource others still hold.
    if (entry.references.load() <= 0) {
        return;
    }
    if (entry.references.fetch_sub(1) != 1) {
        return;
    }
    if (!Xellib::isFrameRunning()) {
        _impl->releaseEntry(entry);
        return;
    }
    // A draw beside this update may still read the resource: released at the sync point.
    if (!entry.retired) {
        entry.retired = true;
        ++_impl->retiredEntries;
        Xellib::retireAtSync([target = _impl->retireTarget, id] {
            if (Impl* impl = target->load()) {
                impl->releaseRetired(id);
            }
        });
    }
}

void Database::Impl::releaseEntry(DatabaseEntry& entry) {
    arena.release(entry.id);
    const std::uint32_t h = Xellib::hashName(std::string_view(entry.name.data(), entry.name.size()));
    if (auto node = names.find(h); node != names.end() && node->second == &entry) {
        names.erase(node);
    }
}

void Database::Impl::releaseRetired(std::uint64_t id) {
    std::lock_guard lock(mutex);
    const auto found = entries.find(id);
    if (found == entries.end() || !found->second.retired) {
        return;
    }
    found->second.retired = false;
    --retiredEntries;
    if (found->second.references.load() == 0) {
        releaseEntry(found->second);
    }
}

void Database::Impl::releaseAllRetired() {
    std::lock_guard lock(mutex);
    for (auto& [id, entry] : entries) {
        if (retiredEntries == 0) {
            break;
        }
        if (entry.retired) {
            entry.retired = false;
            --retiredEntries;
            if (entry.references.load() == 0) {
                releaseEntry(entry);
            }
        }
    }
}

void Database::addReference(std::uint64_t id) {
    std::lock_guard lock(_impl->mutex);
    if (auto found = _impl->entries.find(id); found != _impl->entries.end()) {
        found->second.references.fetch_add(1);
    }
}

bool Database::isRetired(std::uint64_t id) const {
    std::lock_guard lock(_impl->mutex);
    const auto found = _impl->entries.find(id);
    return found != _impl->entries.end() && found->second.retired;
}

std::int64_t Database::referenceCount(std::uint64_t id) const {
    std::lock_guard lock(_impl->mutex);
    const auto found = _impl->entries.find(id);
    return found == _impl->entries.end() ? -1 : found->second.references.load();
}

bool Database::hasName(std::string_view name) const {
    std::lock_guard lock(_impl->mutex);
    return _impl->names.contains(Xellib::hashName(name));
}

std::uint32_t Database::catalogueFileCount() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->fileCount;
}

std::uint32_t Database::catalogueGroupCount() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->groupCount;
}

const char* Database::catalogueError() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->catalogueError;
}

} // namespace Xellib::Resource
