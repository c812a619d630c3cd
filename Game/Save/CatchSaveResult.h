#pragma once

#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <cstdint>

// Waits for the next "ResultSaveData" on a hub and posts its code to the parent.
// Update thread.
class TCatchSaveResult : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    explicit TCatchSaveResult(IEvent* hub);
    ~TCatchSaveResult() override;

    std::int32_t first() override { return update(); }
    std::int32_t update() override;

private:
    CEventDeleter _binding;
    IEvent* _hub;
    std::int32_t _code = 0;
    bool _received = false;
};
