#include "Runtime/Private/System/EngineAlert.h"

#include "Xellib/Source/System/Singleton.h"

#include <atomic>

namespace XelEngine {
namespace {

std::atomic<EngineAlertObserver> g_observer{nullptr};

void resetForTesting() {
    g_observer.store(nullptr);
}

const Xellib::SingletonResetRegistration g_reset(&resetForTesting);

} // namespace

std::optional<std::string> composeEngineAlert(const std::string& code, const std::string& message) {
    static constexpr const char* kCodes[] = {"unimplemented", "syntax_error", "action_not_find",
                                             "old_virsion", "editor"};
    for (const char* known : kCodes) {
        if (code == known) {
            return "ENGINE_ALERT[" + code + "] : " + message;
        }
    }
    return std::nullopt;
}

void engineAlert(std::string code, std::string message) {
    if (EngineAlertObserver observer = g_observer.load()) {
        observer(code, message);
    }
    // Nothing is written anywhere: the line is composed and dropped.
    (void)composeEngineAlert(code, message);
}

EngineAlertObserver setEngineAlertObserverForTesting(EngineAlertObserver observer) {
    return g_observer.exchange(observer);
}

} // namespace XelEngine
