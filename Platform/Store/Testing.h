#pragma once
// Test controls of the store stand-in.

#include <cstddef>
#include <string>

namespace Platform::Store::Testing {

// Answer of the next SteamAPI_Init calls (default true).
void setInitResult(bool ok);
// The apps interface's current game language (default "english").
void setGameLanguage(std::string language);
// Queues a notification delivered by the next SteamAPI_RunCallbacks to every callback of that number.
void queueNotification(int callbackNumber, const void* record, std::size_t size);
// Queues the overlay notification (331) with the given active byte.
void setOverlay(bool active);
bool isRunning();
int initCount();
int shutdownCount();
std::size_t pendingNotifications();
// Forgets every call, setting and queued notification; registered callbacks stay.
void reset();

} // namespace Platform::Store::Testing
