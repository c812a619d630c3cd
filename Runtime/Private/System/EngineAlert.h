#pragma once

#include <optional>
#include <string>

namespace XelEngine {

// Brings the on-screen debug log up when there is none, then appends the five engine alert codes
// "editor", "old_virsion", "action_not_find", "syntax_error" and "unimplemented". Engine start-up
// (Update thread).
void registerAlertCodes();

// Composes "ENGINE_ALERT[" code "] : " message when code is a registered one and discards it; other
// codes are ignored. Threads: any.
void engineAlert(std::string code, std::string message);

// The line an alert composes, nullopt for a code that is not registered. Threads: any.
std::optional<std::string> composeEngineAlert(const std::string& code, const std::string& message);

// Test-only: sees every call, registered code or not. Null removes it; returns the previous one.
using EngineAlertObserver = void (*)(const std::string& code, const std::string& message);
EngineAlertObserver setEngineAlertObserverForTesting(EngineAlertObserver observer);

} // namespace XelEngine
