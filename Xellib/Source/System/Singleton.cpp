#include "Xellib/Source/System/Singleton.h"

#include <vector>

namespace Xellib {

namespace {

// Leaked on purpose: singletons may be reached while the process ends.
std::mutex& resetListMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

std::vector<void (*)()>& resets() {
    static std::vector<void (*)()>* list = new std::vector<void (*)()>();
    return *list;
}

} // namespace

void registerSingletonReset(void (*reset)()) {
    std::lock_guard<std::mutex> lock(resetListMutex());
    resets().push_back(reset);
}

void resetSingletonsForTesting() {
    std::vector<void (*)()> list;
    {
        std::lock_guard<std::mutex> lock(resetListMutex());
        list = resets();
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        (*it)();
    }
}

} // namespace Xellib
