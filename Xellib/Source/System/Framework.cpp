#include "Xellib/Source/System/Framework.h"

namespace Xellib {

namespace {
std::atomic<Framework*> g_instance{nullptr};
}

Framework::~Framework() {
    Framework* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

Framework* Framework::getInstance() {
    return g_instance.load(std::memory_order_acquire);
}

void Framework::setInstance(Framework* framework) {
    g_instance.store(framework, std::memory_order_release);
}

} // namespace Xellib
