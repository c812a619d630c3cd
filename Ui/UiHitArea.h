#pragma once

#include <cstdint>

// A mouse area of the "UiTouch" data with a knob size: the drag of the mouse relative to the area
// while the cursor lies in it.
// Least form: the drag of each area is what the mouse handling last wrote with SetDrag (0 once
// cleared); the areas' shapes and the mouse come with the UI framework. Update thread.
class CUiHitArea {
public:
    CUiHitArea(std::int32_t area, float knob) : _area(area), _knob(knob) {}

    // The drag as two floats, x first; 0 outside the area.
    void HitTestMouse(float& x, float& y) const;

    static void SetDrag(std::int32_t area, float x, float y);
    static void ClearDrags();

private:
    std::int32_t _area;
    float _knob;
};
