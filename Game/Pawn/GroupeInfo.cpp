/*
 * Reads the four fire flags of an attack or its bomb from an action event, with one reader serving
 * both through a key prefix.
 */
#include "Game/Pawn/GroupeInfo.h"

#include "Runtime/Private/DataBase/EventDataBase.h"

#include <string>

namespace {

void readFireKinds(GroupeFilter& filter, const XelEngine::sEvent& event, const std::string& prefix) {
    // All four flags are overwritten, so the defaults do not survive; masks and owner stay.
    filter.enemyFire = event.getBool(prefix + "enemy_fire") ? 1 : 0;
    filter.friendlyFire = event.getBool(prefix + "friendly_fire") ? 1 : 0;
    filter.selfFire = event.getBool(prefix + "self_fire") ? 1 : 0;
    filter.coolFinishFire = event.getBool(prefix + "cool_finish_fire") ? 1 : 0;
}

} // namespace

void ResolveFireKinds(GroupeFilter& filter, const XelEngine::sEvent& event) {
    readFireKinds(filter, event, "");
}

void ResolveBombFireKinds(GroupeFilter& filter, const XelEngine::sEvent& event) {
    readFireKinds(filter, event, "bomb_");
}
