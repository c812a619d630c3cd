#pragma once

#include <cstdint>

// The player's camera options and the speeds they give the camera behaviours. The option settings fill
// the level and the three flags and call ApplyCameraOptions after a change. Update thread.
struct CameraOptions {
    float distance = 4.6585364f;
    float yawSpeed = -1.0f;
    float pitchSpeed = 1.0f;
    std::int32_t speedLevel = 2; // 0..4
    std::uint8_t reverseLeftRight = 0;
    std::uint8_t reverseUpDown = 0;
    std::uint8_t slowZoom = 1;

    // The one record the camera reads.
    static CameraOptions& Global();
};

// Signs from the two reverse flags (left-right off: negative yaw), size from the start settings' "Camera"
// value "CameraSpeed<level>". A missing settings document, entry or value throws "invalid
// unordered_map<K, T> key" and a level outside 0..4 "invalid array<T, N> subscript", the speeds then
// holding their bare signs.
void ApplyCameraOptions(CameraOptions& options);

// The option settings' push: the flags and level into the global record, then ApplyCameraOptions; start
// settings without the camera speeds are refused with a log line and the speeds keep their signs.
void ApplyCameraOptionSettings(std::uint8_t reverseLeftRight, std::uint8_t reverseUpDown,
                               std::int32_t speedLevel, std::uint8_t slowZoom);
