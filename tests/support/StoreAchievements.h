#pragma once

#include "Platform/Store/Testing.h"
#include "Xellib/Source/System/NetworkSub.h"

#include <string>
#include <vector>

namespace TestSupport {

// A started store that knows every achievement of the table; unlocks are read back through
// Platform::Store::Testing::setAchievementCalls. Stopped again when it goes.
class StoreAchievements {
public:
    StoreAchievements() {
        Platform::Store::Testing::reset();
        NetworkSub::ResetForTesting();
        std::vector<std::string> names;
        for (const NetworkSub::AchievementRow& row : NetworkSub::kAchievements) {
            names.emplace_back(row.apiName);
        }
        Platform::Store::Testing::setAchievements(names);
        NetworkSub::Initialize();
        SteamAPI_RunCallbacks();
    }
    ~StoreAchievements() {
        SteamAPI_Shutdown();
        NetworkSub::ResetForTesting();
        Platform::Store::Testing::reset();
    }
    StoreAchievements(const StoreAchievements&) = delete;
    StoreAchievements& operator=(const StoreAchievements&) = delete;
};

} // namespace TestSupport
