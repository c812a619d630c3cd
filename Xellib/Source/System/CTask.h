#pragma once

#include "Xellib/Source/System/Task.h"

// The game's task base: the framework task with the same virtual operations.
class CTask : public Xellib::Task {
public:
    CTask() = default;
    ~CTask() override;
};
