#pragma once

#include <optional>
#include <string>

namespace XelEngine {

// Least form: composes "ENGINE_ALERT[" code "] : " message for the registered codes ("unimplemented",
// "syntax_error", "action_not_find", "old_virsion", "editor") and discards it; other codes are ignored.
// Threads: any.
void engineAlert(std::string code, std::string message);

// The line an alert composes, nullopt for a code that is not registered.
std::optional<std::string> composeEngineAlert(const std::string& code, const std::string& message);

// Test-only: sees every call, registered code or not. Null removes it; returns the previous one.
using EngineAlertObserver = void (*)(const std::string& code, const std::string& message);
EngineAlertObserver setEngineAlertObserverForTesting(EngineAlertObserver observer);

} // namespace XelEngine
