#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "Xellib/Source/System/HashWrap.h"

// Named publish-and-listen: one listener and one annex per name hash.
// Threads: Update thread only (listeners are built and destroyed by tasks); the registries take no lock.
namespace Xellib {

class Annex;
class Listener;

// A global map from a u32 name hash to one object, built before start-up with 8 buckets and a maximum
// load factor of 1.0 and destroyed at exit. `ListenerRegistry` holds the listener that owns a name,
// `AnnexRegistry` the annex currently published under it (the publisher keeps ownership).
template <class T> class NameRegistry {
public:
    static T* find(std::uint32_t hash) {
        const auto it = s_table.find(hash);
        return it != s_table.end() ? it->second : nullptr;
    }
    // False, and nothing registered, when the hash already has an object.
    static bool insert(std::uint32_t hash, T* object) { return s_table.emplace(hash, object).second; }
    // Replaces what was registered under the hash.
    static void assign(std::uint32_t hash, T* object) { s_table[hash] = object; }
    static std::size_t erase(std::uint32_t hash) { return s_table.erase(hash); }
    static std::size_t size() { return s_table.size(); }
    static std::size_t bucketCount() { return s_table.bucket_count(); }
    static float maxLoadFactor() { return s_table.max_load_factor(); }
    // Test-only: forgets every registration.
    static void clearForTesting() { s_table.clear(); }

private:
    using Table = std::unordered_map<std::uint32_t, T*, HashValueHasher>;
    static Table make() {
        Table table(8);
        table.max_load_factor(1.0f);
        return table;
    }
    static inline Table s_table = make();
};

using ListenerRegistry = NameRegistry<Listener>;
using AnnexRegistry = NameRegistry<Annex>;

class Listener {
public:
    Listener() = default;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    virtual ~Listener();
    virtual void onAnnex(Annex* annex) = 0;
    // Hands the annex published under this listener's name to the listener registered under it.
    virtual void notify();

    // Removes every registration under the hash; answers how many.
    static std::size_t unregister(std::uint32_t hash);

    // 0 when the registration was refused.
    std::uint32_t nameHash() const noexcept { return _nameHash; }

protected:
    void setNameHash(std::uint32_t hash) noexcept { _nameHash = hash; }

private:
    std::uint32_t _nameHash = 0;
};

// Listens to "Background": the first one alive owns the name, later ones get hash 0 and hear nothing.
class ListenerBackground : public Listener {
public:
    ListenerBackground();

    // The name hash of "Background" when the listener took the name, else 0.
    static std::uint32_t registerListener(Listener* listener);

    void onAnnex(Annex* annex) override;

    bool isBackground() const noexcept { return _background; }

private:
    bool _background = false;
};

} // namespace Xellib
