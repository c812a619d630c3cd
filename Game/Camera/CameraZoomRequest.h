#pragma once

#include <cstdint>

// The argument of "StartCameraZoom": pairs of zoom range, height offset, roll (radians) and
// perspective, and the hold, zoom-in and zoom-out times in seconds.
struct CameraZoomRequest {
    float zoomRange[2] = {0.0f, 0.0f};
    float offsetY[2] = {0.0f, 0.0f};
    float roll[2] = {0.0f, 0.0f};
    float perspective[2] = {0.0f, 0.0f};
    float holdTime = 0.0f;
    float zoomInTime = 0.0f;
    float zoomOutTime = 0.0f;
    float holdSpeedScale = 0.0f;
    std::uint8_t first = 0;
    std::uint8_t second = 1;
};
using CameraZoomParam = CameraZoomRequest;
