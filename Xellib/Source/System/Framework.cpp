#include "Xellib/Source/System/Framework.h"

#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

namespace {

std::atomic<Framework*> g_instance{nullptr};
std::atomic<bool> g_quitAsked{false};
std::atomic<int> g_exitStatus{0};

void resetQuit() {
    g_quitAsked.store(false);
    g_exitStatus.store(0);
}
const SingletonResetRegistration g_quitReset(&resetQuit);

} // namespace

Framework::~Framework() {
    Framework* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

Framework* Framework::getInstance() {
    return g_instance.load(std::memory_order_acquire);
}

void Framework::requestQuit(int exitStatus) {
    bool asked = false;
    if (g_quitAsked.compare_exchange_strong(asked, true)) {
        g_exitStatus.store(exitStatus);
    }
}

bool Framework::isQuitAsked() {
    return g_quitAsked.load();
}

int Framework::exitStatus() {
    return g_exitStatus.load();
}

void Framework::setInstance(Framework* framework) {
    g_instance.store(framework, std::memory_order_release);
}

} // namespace Xellib
