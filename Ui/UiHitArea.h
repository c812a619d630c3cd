#pragma once

#include "Xellib/Source/Resource/XmlReader.h"
#include "Xellib/Source/System/Singleton.h"

#include <cstdint>
#include <vector>

// One clickable rectangle of the touch table, in the 1920x1080 layout space.
struct UiTouchRect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
};

// The touch table ("UiTouch", "Area"): every element of the document, in document order, adds the
// rectangle of its attributes 0-3 (x0, y0, x1, y1; an absent one reads 0); a rectangle's position in
// the list is its area id. One instance for the run; the boot loader loads it. Update thread.
class CUiTouchReader : public CXmlReader {
public:
    static CUiTouchReader* GetInstance();

    // Empties the table and reads the document; throws as CXmlReader::Parse does.
    void Load();
    void OnNode(CXmlNode node) override;

    // Throws std::out_of_range("invalid vector<T> subscript") for an id outside the table.
    UiTouchRect GetTouchArea(std::int32_t id) const;
    // The rectangle of an id inside the table; false otherwise.
    bool FindTouchArea(std::int32_t id, UiTouchRect& rect) const;
    std::int32_t GetAreaCount() const { return static_cast<std::int32_t>(_areas.size()); }

private:
    friend class Xellib::Singleton<CUiTouchReader>;
    CUiTouchReader() = default;

    std::vector<UiTouchRect> _areas;
};

// A set of touch areas a screen answers the mouse with: clicks, hover, wheel and movement. Positions
// are client pixels; the layout is scaled by the window's client size taken at construction. Area id 0
// means "none" in answers. Update thread.
class CUiHitArea {
public:
    CUiHitArea();
    explicit CUiHitArea(std::int32_t area);
    // The ids first to last (none when first > last) and the wheel area (0 = none).
    CUiHitArea(std::int32_t first, std::int32_t last, std::int32_t wheelArea);

    bool IsAreaClicked(std::int32_t area) const;
    // The first area of the set holding this frame's left click; 0 when none does.
    std::int32_t GetClickedArea() const;
    bool IsClicked() const { return GetClickedArea() != 0; }
    bool IsCursorIn(std::int32_t area) const;
    // An id outside the touch table holds nothing.
    bool Contains(float x, float y, std::int32_t area) const;
    bool IsWheelUp() const;
    bool IsWheelDown() const;
    // The first area of the set under a cursor that moved far enough since the previous update; else 0.
    std::int32_t GetMovedArea() const;

    const std::vector<std::int32_t>& GetAreas() const { return _areas; }

private:
    std::int32_t wheelSteps() const;

    std::vector<std::int32_t> _areas;
    std::int32_t _wheelArea = 0;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};

// A scroll bar or drag surface over one touch area, with the knob's size as a fraction of the bar.
// An area id outside the touch table is no area. Update thread.
class CUiScrollArea {
public:
    CUiScrollArea(std::int32_t area, float knob);

    // The held left button went down inside the area.
    bool IsHeld() const;
    // 0..1 along the bar with the knob centred on the cursor; 0 when the knob fills the bar.
    float GetScrollRate() const;
    // 0..1 across the area at the cursor (a gauge's fill); 0 for no area.
    float GetCursorRateX() const;
    // The held drag since the press, as a fraction of the area's width (height); 0 unless both the press
    // and the cursor lie in the area.
    float GetDragRateX() const;
    float GetDragRateY() const;

private:
    bool contains(float x, float y) const;
    // The held left button's press position and the cursor, both in the area.
    bool dragging(float& pressX, float& pressY, float& cursorX, float& cursorY) const;

    std::int32_t _area = 0;
    float _x0 = 0.0f;
    float _y0 = 0.0f;
    float _x1 = 0.0f;
    float _y1 = 0.0f;
    float _knob = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};
