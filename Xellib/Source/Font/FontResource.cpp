#include "Xellib/Source/Font/FontResource.h"

#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/System/Singleton.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace Xellib::Font::Resource {

namespace {

// The glyph table's cell height until the table is read; the debug font of the screen log is the only
// reader of the size today.
constexpr float kAssumedPixelSize = 54.0f;

struct TypeRegistry {
    std::mutex mutex;
    std::optional<std::vector<std::string>> types;
};

TypeRegistry& registry() {
    return Singleton<TypeRegistry>::instance();
}

[[noreturn]] void invalid(const char* what) {
    throw std::invalid_argument(
        std::string("In function Xellib::Font::Resource::pushType(char const*, View, View)\n    ") + what);
}

// Loaded or never loading: a failed resource ends the wait instead of blocking start-up.
void waitSettled(Xellib::Resource::Handle& handle) {
    while (!handle.empty() && !handle.isLoaded()) {
        if (handle.hasFailed()) {
            handle.release();
            return;
        }
        std::this_thread::yield();
    }
}

} // namespace

void setNumOfAssumedType(std::size_t count) {
    TypeRegistry& state = registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.types.has_value()) {
        std::printf("Xellib::Font::Resource::setNumOfAssumedType() already called.\n");
        std::fflush(stdout);
        return;
    }
    state.types.emplace();
    state.types->reserve(count);
}

void pushType(const char* name, Xellib::Resource::Handle& image, Xellib::Resource::Handle& table) {
    if (!image.empty() && image.hasFailed()) {
        image.release();
    }
    if (image.empty()) {
        table.release();
        invalid("tex is invalid.");
    }
    waitSettled(table);
    if (table.empty()) {
        image.release();
        invalid("info is invalid.");
    }
    const std::string typeName = name != nullptr ? name : "";
    {
        TypeRegistry& state = registry();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.types.has_value()) {
            state.types.emplace();
        }
        state.types->push_back(typeName);
    }
    addLoadedFontSet(typeName, kAssumedPixelSize);
    image.release();
    table.release();
}

std::vector<std::string> registeredTypes() {
    TypeRegistry& state = registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.types.value_or(std::vector<std::string>{});
}

} // namespace Xellib::Font::Resource
