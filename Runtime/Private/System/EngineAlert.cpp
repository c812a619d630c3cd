#include "Runtime/Private/System/EngineAlert.h"

#include "Xellib/Source/DevTool/DebugScreenLog.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace XelEngine {
namespace {

std::atomic<EngineAlertObserver> g_observer{nullptr};
std::mutex g_codesLock;
std::vector<std::string> g_codes;

void resetEngineAlertForTesting() {
    g_observer.store(nullptr);
    std::lock_guard lock(g_codesLock);
    g_codes.clear();
}

const Xellib::SingletonResetRegistration g_resetEngineAlert(&resetEngineAlertForTesting);

} // namespace

void registerAlertCodes() {
    Xellib::DebugScreenLog::create();
    std::lock_guard lock(g_codesLock);
    for (const char* code : {"editor", "old_virsion", "action_not_find", "syntax_error", "unimplemented"}) {
        g_codes.emplace_back(code);
    }
}

std::optional<std::string> composeEngineAlert(const std::string& code, const std::string& message) {
    std::lock_guard lock(g_codesLock);
    for (const std::string& known : g_codes) {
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
