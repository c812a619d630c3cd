#include "PostEffect/PostEffectHandle.h"
#include "Xellib/Source/System/Singleton.h"

namespace {
CPostEffectHandle g_demoPostEffectHandle;
} // namespace

CPostEffectHandle& DemoPostEffectHandle() {
    return g_demoPostEffectHandle;
}

namespace {
void resetForTesting() {
    g_demoPostEffectHandle = CPostEffectHandle{};
}
const Xellib::SingletonResetRegistration g_reset(&resetForTesting);
} // namespace
