#include "Common/EffectLightChanged.h"

#include "Xellib/Source/System/Singleton.h"

#include <atomic>

namespace {

std::atomic<bool> g_lightChanged{false};

void resetEffectLightChangedForTesting() {
    g_lightChanged.store(false);
}
const Xellib::SingletonResetRegistration g_resetEffectLightChanged(&resetEffectLightChangedForTesting);

} // namespace

void SetEffectLightChanged() {
    g_lightChanged.store(true, std::memory_order_release);
}

bool TakeEffectLightChanged() {
    return g_lightChanged.exchange(false, std::memory_order_acq_rel);
}
