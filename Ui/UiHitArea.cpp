/*
 * Answers mouse questions against rectangles read from the touch table. The reader fills one
 * shared list of rectangles, so it has to be loaded before hit areas and scroll areas can find
 * anything in it. Both kinds of area take the window scale when constructed and multiply layout
 * coordinates by it on each test. A hit area looks its rectangles up again at every query, while a
 * scroll area copies its rectangle once and does not see a later reload.
 */
#include "Ui/UiHitArea.h"

#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/Dx11Window.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

constexpr float kLayoutWidth = 1920.0f;
constexpr float kLayoutHeight = 1080.0f;
constexpr std::int32_t kLeftButton = 0;

// The squared movement a cursor needs before GetMovedArea answers; fixed by the first set that asks.
struct MoveThreshold {
    std::optional<float> value;
};

// The result is compared with a squared distance. At scale 1 it is 10, so a move of (3, 0) gives 9
// and is ignored, while (3, 1) gives 10 and counts. Later calls ignore their scaleX, so sets built
// after a resize share the first value.
float moveThreshold(float scaleX) {
    std::optional<float>& threshold = Xellib::Singleton<MoveThreshold>::instance().value;
    if (!threshold) {
        threshold = 10.0f * scaleX;
    }
    return *threshold;
}

// Client pixels per layout unit, separately for each axis: a 1280x720 client gives about 0.667 on
// both, which puts layout x 300 at pixel 200.
void windowScales(float& x, float& y) {
    const Xellib::Dx11Window* window = Xellib::Dx11Window::getInstance();
    x = static_cast<float>(window->getClientWidth()) / kLayoutWidth;
    y = static_cast<float>(window->getClientHeight()) / kLayoutHeight;
}

bool leftClicked() {
    return (Xellib::WmMouse::getInstance()->state().pressed & Xellib::kMouseLeft) != 0;
}

bool leftHeld() {
    return (Xellib::WmMouse::getInstance()->state().held & Xellib::kMouseLeft) != 0;
}

} // namespace

CUiTouchReader* CUiTouchReader::GetInstance() {
    return &Xellib::Singleton<CUiTouchReader>::instance();
}

void CUiTouchReader::Load() {
    // Emptied first because OnNode appends; otherwise a second load would put the new rectangles
    // behind the old ones and the ids would still find the old.
    _areas.clear();
    Parse(CStringHash("UiTouch"), CStringHash("Area"));
}

void CUiTouchReader::OnNode(CXmlNode node) {
    const auto attribute = [](const CXmlNode& element, std::uint32_t key) {
        std::uint32_t value = 0;
        return element.FindAttribute(key, value) ? static_cast<std::int32_t>(value) : 0;
    };
    VisitTree(
        node,
        [&](const CXmlNode& element) {
            // Nested elements count too, so inserting an element anywhere in the document shifts
            // the ids of those after it.
            if (element.IsElement()) {
                _areas.push_back(UiTouchRect{attribute(element, 0), attribute(element, 1),
                                             attribute(element, 2), attribute(element, 3)});
            }
            return true;
        },
        [](const CXmlNode&) {});
}

UiTouchRect CUiTouchReader::GetTouchArea(std::int32_t id) const {
    UiTouchRect rect;
    if (!FindTouchArea(id, rect)) {
        throw std::out_of_range("invalid vector<T> subscript");
    }
    return rect;
}

bool CUiTouchReader::FindTouchArea(std::int32_t id, UiTouchRect& rect) const {
    // Leaves rect untouched on failure. Id 0 is a valid index here; its meaning of "none" belongs
    // to the area classes.
    if (id < 0 || id >= GetAreaCount()) {
        return false;
    }
    rect = _areas[static_cast<std::size_t>(id)];
    return true;
}

// The set starts empty, so the set queries answer 0, but IsAreaClicked, IsCursorIn and Contains
// still work with an id passed in. The scales are not refreshed, so a resized window needs a new
// object.
CUiHitArea::CUiHitArea() {
    windowScales(_scaleX, _scaleY);
}

CUiHitArea::CUiHitArea(std::int32_t area) : CUiHitArea() {
    _areas.push_back(area);
}

CUiHitArea::CUiHitArea(std::int32_t first, std::int32_t last, std::int32_t wheelArea) : CUiHitArea() {
    for (std::int32_t area = first; area <= last; ++area) {
        _areas.push_back(area);
        if (area == last) {
            break; // last may be the largest int
        }
    }
    _wheelArea = wheelArea;
}

bool CUiHitArea::Contains(float x, float y, std::int32_t area) const {
    UiTouchRect rect;
    if (!CUiTouchReader::GetInstance()->FindTouchArea(area, rect)) {
        return false;
    }
    // Both edges are inclusive, so two areas that share an edge both hold a point on it. A
    // rectangle whose x0 exceeds its x1 holds nothing.
    return static_cast<float>(rect.x0) * _scaleX <= x && x <= static_cast<float>(rect.x1) * _scaleX &&
           static_cast<float>(rect.y0) * _scaleY <= y && y <= static_cast<float>(rect.y1) * _scaleY;
}

bool CUiHitArea::IsAreaClicked(std::int32_t area) const {
    if (!leftClicked()) {
        return false;
    }
    float x = 0.0f;
    float y = 0.0f;
    Xellib::MouseButtonPosition(kLeftButton, x, y);
    return Contains(x, y, area);
}

std::int32_t CUiHitArea::GetClickedArea() const {
    if (!leftClicked()) {
        return 0;
    }
    float x = 0.0f;
    float y = 0.0f;
    Xellib::MouseButtonPosition(kLeftButton, x, y);
    for (std::int32_t area : _areas) {
        // Area 0 is skipped because returning it would read as no click. Where areas overlap, the
        // one added first wins.
        if (area != 0 && Contains(x, y, area)) {
            return area;
        }
    }
    return 0;
}

bool CUiHitArea::IsCursorIn(std::int32_t area) const {
    float x = 0.0f;
    float y = 0.0f;
    Xellib::MouseCursorPosition(x, y);
    return Contains(x, y, area);
}

std::int32_t CUiHitArea::wheelSteps() const {
    const std::int32_t delta = Xellib::WmMouse::getInstance()->state().frameWheel;
    if (_wheelArea == 0 || delta == 0 || !IsCursorIn(_wheelArea)) {
        return 0;
    }
    // Integer division drops partial steps towards zero: 240 gives 2, while 119 and -119 give 0
    // and count as neither up nor down.
    return delta / 120;
}

bool CUiHitArea::IsWheelUp() const {
    return wheelSteps() > 0;
}

bool CUiHitArea::IsWheelDown() const {
    return wheelSteps() < 0;
}

std::int32_t CUiHitArea::GetMovedArea() const {
    float dx = 0.0f;
    float dy = 0.0f;
    Xellib::MouseMoveDelta(dx, dy);
    // A resting cursor gets no answer, so hovering alone does not keep reporting an area.
    if (dx * dx + dy * dy < moveThreshold(_scaleX)) {
        return 0;
    }
    float x = 0.0f;
    float y = 0.0f;
    Xellib::MouseCursorPosition(x, y);
    for (std::int32_t area : _areas) {
        if (area != 0 && Contains(x, y, area)) {
            return area;
        }
    }
    return 0;
}

CUiScrollArea::CUiScrollArea(std::int32_t area, float knob) : _knob(knob) {
    windowScales(_scaleX, _scaleY);
    UiTouchRect rect;
    // On this early return the area id and the corners stay 0, which the other methods rely on to
    // answer false or 0.
    if (area == 0 || !CUiTouchReader::GetInstance()->FindTouchArea(area, rect)) {
        return;
    }
    _area = area;
    _x0 = static_cast<float>(rect.x0);
    _y0 = static_cast<float>(rect.y0);
    _x1 = static_cast<float>(rect.x1);
    _y1 = static_cast<float>(rect.y1);
}

bool CUiScrollArea::contains(float x, float y) const {
    return _x0 * _scaleX <= x && x <= _x1 * _scaleX && _y0 * _scaleY <= y && y <= _y1 * _scaleY;
}

bool CUiScrollArea::IsHeld() const {
    if (_area == 0 || !leftHeld()) {
        return false;
    }
    float x = 0.0f;
    float y = 0.0f;
    // The press position decides, not the cursor, so a hold that began inside lasts while the
    // cursor strays outside.
    Xellib::MousePressPosition(kLeftButton, x, y);
    return contains(x, y);
}

float CUiScrollArea::GetScrollRate() const {
    const float height = (_y1 - _y0) * _scaleY;
    // The distance the knob can travel. For a bar 400 pixels high and a knob of 0.25 it is 300: a
    // cursor 50 below the top gives 0, 200 gives 0.5 and 350 gives 1. Without an area the height
    // is 0, which ends here before the division.
    const float free = (1.0f - _knob) * height;
    if (free <= 0.0f) {
        return 0.0f;
    }
    float x = 0.0f;
    float y = 0.0f;
    Xellib::MouseCursorPosition(x, y);
    return std::clamp((y - _y0 * _scaleY - _knob * height / 2.0f) / free, 0.0f, 1.0f);
}

float CUiScrollArea::GetCursorRateX() const {
    const float width = (_x1 - _x0) * _scaleX;
    if (_area == 0 || width <= 0.0f) {
        return 0.0f;
    }
    float x = 0.0f;
    float y = 0.0f;
    Xellib::MouseCursorPosition(x, y);
    return std::clamp((x - _x0 * _scaleX) / width, 0.0f, 1.0f);
}

bool CUiScrollArea::dragging(float& pressX, float& pressY, float& cursorX, float& cursorY) const {
    if (_area == 0 || !leftHeld()) {
        return false;
    }
    Xellib::MousePressPosition(kLeftButton, pressX, pressY);
    Xellib::MouseCursorPosition(cursorX, cursorY);
    return contains(pressX, pressY) && contains(cursorX, cursorY);
}

// Signed: in an area 200 pixels wide, a drag from 150 to 100 gives -0.25. The four positions are
// uninitialised until dragging() fills them, and are read only after it returned true.
float CUiScrollArea::GetDragRateX() const {
    float pressX, pressY, cursorX, cursorY;
    const float width = (_x1 - _x0) * _scaleX;
    if (!dragging(pressX, pressY, cursorX, cursorY) || width == 0.0f) {
        return 0.0f;
    }
    return (cursorX - pressX) / width;
}

float CUiScrollArea::GetDragRateY() const {
    float pressX, pressY, cursorX, cursorY;
    const float height = (_y1 - _y0) * _scaleY;
    if (!dragging(pressX, pressY, cursorX, cursorY) || height == 0.0f) {
        return 0.0f;
    }
    return (cursorY - pressY) / height;
}
