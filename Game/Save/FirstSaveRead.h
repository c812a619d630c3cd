#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class IEvent;

// The boot's first save read: a good save is kept, a missing one is written at once from the image the
// boot built, and a refused one is replaced by a new game's image once the player has confirmed the
// message "SAVEDATA_BROKEN" in the common window (at once without a common screen). A read error leaves
// the file alone and the boot goes on without it; a write or delete that fails ends it too, without a
// save file.
// Steps: 0 read -> 1 read answered -> (3 deleted) -> 2 written. Update thread.
class TFirstSaveRead : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    TFirstSaveRead(IEvent* applicationHub, std::int32_t doneEvent);

    std::int32_t first() override;
    std::int32_t event(std::int32_t result) override;
    // The wait for a save result taken out answers as a failed request.
    void childTakenOut(Xellib::Task& child) override;
    // Only while the broken-save message is shown: running until the window has closed.
    std::int32_t update() override;

    std::int32_t GetStep() const { return _step; }

private:
    // The request on the hub, with a catcher for its result.
    void send(const char* request);
    std::int32_t done();
    void deleteBrokenSave();

    std::int32_t _step = 0;
    std::int32_t _doneEvent;
    IEvent* _hub;
};
