#pragma once
// Test controls of the store stand-in.

#include <cstddef>
#include <string>
#include <vector>

#include "Platform/Store/SteamApi.h"

namespace Platform::Store::Testing {

// Answer of the next SteamAPI_Init calls (default true).
void setInitResult(bool ok);
// The apps interface's current game language (default "english").
void setGameLanguage(std::string language);
// Queues a notification delivered by the next SteamAPI_RunCallbacks to every callback of that number.
void queueNotification(int callbackNumber, const void* record, std::size_t size);
// Queues the overlay notification (331) with the given active byte.
void setOverlay(bool active);
// The statistics file beside the save data, relative to the game folder.
inline constexpr const char* kStatsFile = "savedata/store_stats.txt";
// The application id the utilities interface and the notifications carry.
void setAppId(AppId_t id);
// Result carried by the statistics-received notification of the next requests (default OK).
void setStatsResult(EResult result);
// The store's achievement list, in its order, none achieved until the statistics file says so.
void setAchievements(const std::vector<std::string>& names);
// While set, SetAchievement refuses every name.
void setRefuseSets(bool refuse);
// Names accepted by SetAchievement, in call order.
std::vector<std::string> setAchievementCalls();
int storeStatsCount();
bool isAchieved(const std::string& name);
bool isRunning();
int initCount();
int shutdownCount();
std::size_t pendingNotifications();
// Forgets every call, setting and queued notification; registered callbacks stay.
void reset();

} // namespace Platform::Store::Testing
