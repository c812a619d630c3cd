#include "PostEffect/PostEffectHandle.h"
#include "Xellib/Source/System/Singleton.h"

void CopyPostEffectHandle(CPostEffectHandle& destination, const CPostEffectHandle& source) {
    if (&destination == &source) {
        return;
    }
    destination.name = source.name;
    destination.settings = source.settings;
    destination.weight = source.weight;
    destination.priority = source.priority;
}

namespace {
CPostEffectHandle g_demoPostEffectHandle;
} // namespace

CPostEffectHandle& DemoPostEffectHandle() {
    return g_demoPostEffectHandle;
}

namespace {
void resetPostEffectHandleForTesting() {
    // Out of any list a test left it in, then back to the constructed values.
    g_demoPostEffectHandle.LeaveAllLists();
    CopyPostEffectHandle(g_demoPostEffectHandle, CPostEffectHandle{});
}
const Xellib::SingletonResetRegistration g_resetPostEffectHandle(&resetPostEffectHandleForTesting);
} // namespace
