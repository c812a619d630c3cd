#include "Xellib/Source/System/Singleton.h"

#include <vector>

namespace Xellib {

namespace {

std::vector<void (*)()>& resets() {
    static std::vector<void (*)()>* list = new std::vector<void (*)()>();
    return *list;
}

} // namespace

std::mutex& singletonCreationMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

void registerSingletonReset(void (*reset)()) {
    // Called with the creation mutex held.
    resets().push_back(reset);
}

void resetSingletonsForTesting() {
    std::vector<void (*)()> list;
    {
        std::lock_guard<std::mutex> lock(singletonCreationMutex());
        list = resets();
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        (*it)();
    }
}

} // namespace Xellib
