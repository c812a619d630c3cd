/*
 * Puts a flag in front of the singleton: create sets it and returns the instance, while
 * getInstance answers null until that has happened. The registered reset clears the flag again.
 */
#include "Game/Presentation/ScreenBloodMemoryPool.h"

#include "Xellib/Source/System/Singleton.h"

#include <atomic>

namespace {

std::atomic<bool> g_created{false};

void resetForTesting() {
    g_created = false;
}

const Xellib::SingletonResetRegistration g_reset(&resetForTesting);

} // namespace

ScreenBloodMemoryPool* ScreenBloodMemoryPool::create() {
    g_created = true;
    return &Xellib::Singleton<ScreenBloodMemoryPool>::instance();
}

ScreenBloodMemoryPool* ScreenBloodMemoryPool::getInstance() {
    return g_created ? &Xellib::Singleton<ScreenBloodMemoryPool>::instance() : nullptr;
}
