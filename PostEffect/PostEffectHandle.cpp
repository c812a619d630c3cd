#include "PostEffect/PostEffectHandle.h"

namespace {
CPostEffectHandle g_demoPostEffectHandle;
} // namespace

CPostEffectHandle& DemoPostEffectHandle() {
    return g_demoPostEffectHandle;
}
