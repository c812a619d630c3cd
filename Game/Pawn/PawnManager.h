#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

// The task that owns a stage's spawned pawns. Least form: the task and the value it is built with.
class TPawnManager : public CTask {
public:
    explicit TPawnManager(std::uintptr_t setting);

    // Creates a manager under the stage's action task from the first pointer-sized field of record.
    static TPawnManager* Create(Xellib::Task* actionTask, const void* record);

    std::uintptr_t setting() const { return _setting; }

private:
    std::uintptr_t _setting;
};
