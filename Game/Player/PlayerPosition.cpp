/*
 * Holds a single shared record and hands out mutable references into it, so callers see each
 * other's writes; both vectors start at zero.
 */
#include "Game/Player/PlayerPosition.h"

#include "Xellib/Source/System/Singleton.h"

namespace {

struct PublishedPlayer {
    Xellib::Vector4 position{0.0f, 0.0f, 0.0f, 0.0f};
    Xellib::Vector4 rotation{0.0f, 0.0f, 0.0f, 0.0f};
};

PublishedPlayer& published() {
    return Xellib::Singleton<PublishedPlayer>::instance();
}

} // namespace

Xellib::Vector4& PlayerPosition() {
    return published().position;
}

Xellib::Vector4& PlayerRotation() {
    return published().rotation;
}
