#pragma once

#include "Xellib/Source/System/CTask.h"

// The idle task under which timer tasks free memory blocks after a delay, so blocks the frame being
// drawn still uses go later; every pending release ends with it.
class TMemory : public CTask {
public:
    TMemory();
    ~TMemory() override;

    std::int32_t first() override { return Idle; }

    // The live memory task, null when none. Any thread.
    static TMemory* Current();
};
