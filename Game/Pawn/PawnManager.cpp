#include "Game/Pawn/PawnManager.h"

#include <cstring>

TPawnManager::TPawnManager(std::uintptr_t setting) : _setting(setting) {}

TPawnManager* TPawnManager::Create(Xellib::Task* actionTask, const void* record) {
    std::uintptr_t first = 0;
    std::memcpy(&first, record, sizeof(first));
    auto* manager = new TPawnManager(first);
    actionTask->appendChild(manager);
    return manager;
}
