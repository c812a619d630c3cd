#pragma once
// The options task: the options screen until the player closes it; a changed voice language reloads
// the cue sheets and reports 1.5 s later, the music playing on. first -> 3 wait -> 4 open -> 5 running
// -> 6 closed -> 7 report (or the reload timer). Update thread.

#include "Game/Scene/MenuModeTask.h"

#include <string>
#include <vector>

class TOption : public CMenuModeTask {
public:
    static constexpr float kReloadSeconds = 1.5f;

    using CMenuModeTask::CMenuModeTask;

    // Also takes the system voice language into the context and remembers it.
    std::int32_t first() override;
    std::int32_t update() override;

    // The end of the reload wait: reports and finishes.
    void Finish() { setState(Report()); }

    std::int32_t GetOpeningLanguage() const { return _openingLanguage; }
    const std::vector<std::string>& GetCueSheets() const { return _cueSheets; }

protected:
    std::int32_t Step(std::int32_t number) override;

private:
    std::int32_t _openingLanguage = 0;
    std::vector<std::string> _cueSheets;
};
