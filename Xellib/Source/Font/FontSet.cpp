#include "Xellib/Source/Font/FontSet.h"

#include <algorithm>
#include <list>
#include <mutex>

#include "Xellib/Source/System/Singleton.h"

namespace Xellib::Font {

namespace {

// A list keeps every set at its address while others come and go.
struct LoadedSets {
    std::mutex mutex;
    std::list<FontSet> sets;
};

LoadedSets& loaded() {
    return Singleton<LoadedSets>::instance();
}

} // namespace

void addLoadedFontSet(std::string_view name, float pixelSize, float edgeFactor, float outlineFactor) {
    LoadedSets& state = loaded();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sets.emplace_back(name, pixelSize, edgeFactor, outlineFactor);
}

void removeLoadedFontSet(std::string_view name) {
    LoadedSets& state = loaded();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sets.remove_if([&](const FontSet& set) { return set.name() == name; });
}

bool isAnyFontSetLoaded() {
    LoadedSets& state = loaded();
    std::lock_guard<std::mutex> lock(state.mutex);
    return !state.sets.empty();
}

void findFontSet(DrawParam& param, const char* name) {
    LoadedSets& state = loaded();
    std::lock_guard<std::mutex> lock(state.mutex);
    const std::string_view wanted = name != nullptr ? name : "";
    auto found = std::find_if(state.sets.begin(), state.sets.end(),
                              [&](const FontSet& set) { return set.name() == wanted; });
    param.fontSet = found != state.sets.end() ? &*found : nullptr;
}

} // namespace Xellib::Font
