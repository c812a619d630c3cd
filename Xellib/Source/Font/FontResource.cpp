/*
 * Keeps the process's font sets in one shared registry that is filled at boot and read by name
 * hash afterwards. setNumOfAssumedType must open the registry before pushType can store a set;
 * pushType waits for the glyph table, builds the set and files it, and find hands out plain
 * pointers to the stored sets. Changes take the mutex exclusively, look-ups take it shared.
 * releaseAll closes the registry again, after which it can be opened with a new capacity.
 */
#include "Xellib/Source/Font/FontResource.h"

#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

#include <cstdio>
#include <memory>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>

namespace Xellib::Font::Resource {

namespace {

struct Registry {
    std::shared_mutex mutex;
    bool created = false;
    std::size_t capacity = 0;
    std::unordered_map<std::uint32_t, std::unique_ptr<FontSet>> sets;
};

Registry& registry() {
    return Singleton<Registry>::instance();
}

[[noreturn]] void invalid(const char* what) {
    throw std::runtime_error(
        std::string("In function Xellib::Font::Resource::pushType(char const*, View, View)\n    ") + what);
}

void say(const char* name, const char* what) {
    std::printf("Xellib::Font::Resource::pushType(): %s: %s\n", name != nullptr ? name : "(null)", what);
    std::fflush(stdout);
}

// Releases the caller's two handles however pushType leaves.
struct ReleaseOnExit {
    Xellib::Resource::Handle& image;
    Xellib::Resource::Handle& table;
    ~ReleaseOnExit() {
        image.release();
        table.release();
    }
};

} // namespace

void setNumOfAssumedType(std::size_t count) {
    Registry& state = registry();
    std::unique_lock lock(state.mutex);
    if (state.created) {
        std::printf("Xellib::Font::Resource::setNumOfAssumedType() already called.\n");
        std::fflush(stdout);
        return;
    }
    state.created = true;
    state.capacity = count;
    state.sets.reserve(count);
}

void pushType(const char* name, Xellib::Resource::Handle& image, Xellib::Resource::Handle& table) {
    // Declared first and so destroyed last: by then the mutex is unlocked and a new FontSet holds
    // its own copy of the image handle.
    const ReleaseOnExit release{image, table};
    if (image.empty() || image.hasFailed()) {
        invalid("tex is invalid.");
    }
    if (table.empty()) {
        invalid("info is invalid.");
    }
    // A table that failed never loads: waiting for it would hold the boot for ever.
    const Xellib::Resource::Arena::ServeWhileWaiting serving;
    while (!table.isLoaded()) {
        if (table.hasFailed()) {
            say(name, "the glyph table was refused; the font set is not registered.");
            return;
        }
        std::this_thread::yield();
    }
    const auto* glyphTable =
        static_cast<const IFontBinary*>(table.getObject(&Xellib::Resource::TypeTags::FontBinary));
    const std::uint32_t hash = name != nullptr ? hashName(name) : 0;
    Registry& state = registry();
    // Taken after the wait, so look-ups are not held up while the table loads. It then stays held
    // while the FontSet is built, which keeps the capacity and duplicate checks true until the
    // emplace.
    std::unique_lock lock(state.mutex);
    // With a capacity of 2, a third name arrives here with size 2 and is dropped without a
    // message.
    if (!state.created || state.sets.size() >= state.capacity) {
        return;
    }
    if (state.sets.count(hash) != 0) {
        say(name, "already registered; the first set stays.");
        return;
    }
    std::unique_ptr<FontSet> set;
    try {
        set = std::make_unique<FontSet>(image, *glyphTable);
    } catch (const Xellib::Resource::CorruptImage& error) {
        say(name, error.what());
        return;
    }
    state.sets.emplace(hash, std::move(set));
}

void releaseAll() {
    Registry& state = registry();
    std::unique_lock lock(state.mutex);
    state.sets.clear();
    state.created = false;
    state.capacity = 0;
}

const FontSet* find(std::uint32_t nameHash) {
    Registry& state = registry();
    std::shared_lock lock(state.mutex);
    const auto found = state.sets.find(nameHash);
    // The pointer outlives the lock: nothing but releaseAll removes a set, so callers must have
    // finished with it by then.
    return found != state.sets.end() ? found->second.get() : nullptr;
}

std::size_t getNumOfTypes() {
    Registry& state = registry();
    std::shared_lock lock(state.mutex);
    return state.sets.size();
}

} // namespace Xellib::Font::Resource
