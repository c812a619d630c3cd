#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

// A character, enemy, object or gadget as a task. Least form: the task and its kind; pawn scripts,
// parts and queries belong to the full pawn module.
class TPawn : public CTask {
public:
    // 0 for plain pawns.
    explicit TPawn(std::int32_t kind);

    std::int32_t kind() const { return _kind; }

private:
    std::int32_t _kind;
};

// Creates a plain pawn as the last child of parent (priority 16) and returns it.
TPawn* CreatePawnTask(Xellib::Task* parent);
