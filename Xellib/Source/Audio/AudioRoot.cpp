#include "Xellib/Source/Audio/AudioRoot.h"

#include "Xellib/Source/System/Singleton.h"

#include <atomic>

namespace XelEngine {
namespace {

std::atomic<IAudioRoot*> g_audioRoot{nullptr};

void forgetAudioRoot() {
    g_audioRoot.store(nullptr, std::memory_order_release);
}
const Xellib::SingletonResetRegistration g_resetAudioRoot(&forgetAudioRoot);

} // namespace

IAudioRoot* getAudioRoot() {
    return g_audioRoot.load(std::memory_order_acquire);
}

void setAudioRoot(IAudioRoot* root) {
    g_audioRoot.store(root, std::memory_order_release);
}

} // namespace XelEngine
