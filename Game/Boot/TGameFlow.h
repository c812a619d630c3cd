#pragma once

#include "Xellib/Source/System/CTask.h"

// The node under which the boot loader and the whole game hang, beside the engine root.
class TGameFlow : public CTask {
public:
    std::int32_t first() override { return Running; }
    std::int32_t update() override { return state(); }
    std::int32_t event(std::int32_t) override { return state(); }
};
