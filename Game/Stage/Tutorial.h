#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

// Shows one tutorial in the common tutorial viewer and tells its parent once the player has closed it.
// first opens the viewer -> running while it is open -> the result event posted, finished.
// Update thread.
class TTutorial : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    std::int32_t first() override;
    std::int32_t update() override;

    // Posted to the parent when the viewer closes.
    std::int32_t resultEvent = 0;
    std::int32_t tutorial = 0;
    // 0: stepping back from the first page closes the viewer too; 1: only going on from the last page.
    std::uint8_t closeFromFirstPage = 1;
    // Set by every creator; not read here.
    std::uint8_t created = 1;
};

// Creates a tutorial task as the last child of parent.
TTutorial* CreateTutorialTask(Xellib::Task* parent, std::int32_t resultEvent, std::int32_t tutorial,
                              std::uint8_t closeFromFirstPage);
