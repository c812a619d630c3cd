#pragma once

#include "Menu/ChapterInfo.h"
#include "Ui/Action/ActUiBase.h"

#include <cstdint>

// The chapter of the stage being played for the HUD's chapter widgets: the context's current chapter in
// game modes 1 and 5, the selected stage in modes 2 and 3, else 0.
std::int32_t HudStageChapter(const CGameCom& game);

// The chapter-clear logo (widget 92): the chapter's texts with the logo of a clear type (0, 1; 2 shows
// the texts alone), played once through "oneshot". Asked for by "ClearUiType" (-1 none, reset when the
// logo has played), by the clear-effect flow command and by the stage-clear task, which wait while
// `playing` is set. Idle -> playing ("oneshot") -> idle. Threads: Update thread.
class CChapterClearUi : public CActUiBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CChapterClearUi"; }
    void update(float step) override;
    void OnInit() override { playing = 0; }

    // Shows the logo of clear type 0, 1 or 2 and plays its sound for 0 and 1; a logo outside a built HUD
    // is never updated, so it does not play and nobody waits on it.
    void Start(std::int32_t type);

    CChapterInfo chapter;
    std::uint8_t playing = 0;
    std::int32_t clearType = 0;
};
