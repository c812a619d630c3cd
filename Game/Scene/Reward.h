#pragma once
// The unlock notices: opens what the menu trigger unlocks and shows one notice per new kind (every
// clear-time gallery unlock gets its own), last first, in the common notice window. first -> 1 -> 2
// collect -> 3 -> 4 first notice -> 5 running -> 7 report. Update thread.

#include "Game/Scene/MenuModeTask.h"

#include <string>
#include <vector>

struct CUnlockEntry;

class TReward : public CMenuModeTask {
public:
    static constexpr std::int32_t kMenuTrigger = 1;
    static constexpr int kTimeSize = 128;
    static constexpr int kNoticeSize = 256;

    using CMenuModeTask::CMenuModeTask;

    std::int32_t first() override;
    std::int32_t update() override;

    // The notices of the unlocks opened now (shown from the back).
    void CollectNotices();
    const std::vector<std::string>& GetNotices() const { return _notices; }

protected:
    std::int32_t Step(std::int32_t number) override;

private:
    std::string clearTimeNotice(const CUnlockEntry& unlock) const;

    std::vector<std::string> _notices;
};
