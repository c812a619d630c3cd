#pragma once

#include <cstdint>

namespace Xellib {

// The tracks of one channel group (translation, rotation or scale) of a motion node, with the last key
// index used per axis so forward playback searches from where it stopped.
struct ChannelGroup {
    const std::uint8_t* tracks = nullptr;
    std::uint16_t cursor[3] = {0, 0, 0};
};

// One per motion node, owned by the motion instance. The motion reads the groups and the three indices
// and writes only the cursors.
struct MotionNodeRecord {
    ChannelGroup translation;
    ChannelGroup rotation;
    ChannelGroup scale;
    std::int16_t modelIndex = -1;   // model node this motion node drives, -1 none
    std::int16_t enabledIndex = -1; // own index when enabled, -1 disabled
    std::int16_t mirrorIndex = -1;  // motion node whose slot receives this pose mirrored, -1 none
};

static_assert(sizeof(MotionNodeRecord) == 56, "the engine carves 56-byte node records");

} // namespace Xellib
