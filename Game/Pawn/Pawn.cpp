#include "Game/Pawn/Pawn.h"

TPawn::TPawn(std::int32_t kind) : _kind(kind) {}

TPawn* CreatePawnTask(Xellib::Task* parent) {
    auto* pawn = new TPawn(0);
    parent->appendChild(pawn);
    return pawn;
}
