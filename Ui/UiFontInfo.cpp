/*
 * Turns JSON text descriptions into font draw parameters and draws them. Setup comes first, as it
 * lays out the slots and fixes the count that the later loops run over; AddDocument then stores
 * animation values under a key. On each sync or unsynchronised draw, UpdateSlot applies those
 * values, derives the stroke widths and calls PlaceSlot, which goes by joint or by camera. A slot
 * keeps its base scale, angles and widths beside its param, and param is rebuilt from them, so a
 * lasting change to those belongs in the slot. The derived class runs the base step first, then
 * writes its style's values over the result.
 */
#include "Ui/UiFontInfo.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Font/DrawContext.h"
#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/Graphic/Camera.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
// Pivot indices of the documents to alignment codes: 0 left/top, 1 right/bottom, 2 centre/middle.
constexpr std::int32_t kPivotToAlign[3] = {0, 2, 1};

// Real-valued fields may be written as JSON integers; both read as their value.
float Real(const hockey::value& value) {
    if (value.type() == hockey::kind_integer) {
        return static_cast<float>(value.asInteger());
    }
    return static_cast<float>(value.asNumber());
}

// Element f of a per-frame array, the last one when the array is shorter than the animation.
const hockey::value& Frame(const hockey::value& array, std::int32_t frame) {
    // The frame is held within the array: with 3 entries, frame 7 reads entry 2 and frame -1 reads
    // entry 0. An empty array is caught first, since size - 1 would wrap around.
    const std::size_t size = array.size();
    if (size == 0) {
        return hockey::value::emptyValue();
    }
    return array[std::min(static_cast<std::size_t>(std::max(frame, 0)), size - 1)];
}

// The range check keeps a document's number from reading past the three-entry table; anything
// outside 0 to 2 counts as left/top.
std::int32_t PivotAlign(const hockey::value& value) {
    const std::int64_t pivot = value.asInteger();
    return pivot >= 0 && pivot <= 2 ? kPivotToAlign[pivot] : 0;
}

bool Has(const hockey::value& object, const char* name) {
    return !object.get(name).isEmpty();
}

using Matrix = Xellib::Matrix44;

// Translation sits in column 3 of these matrices, so in a product the right-hand matrix acts on a
// point first.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[r][c] = Xellib::productEntry(a, b, r, c);
        }
    }
    return out;
}

// Z after Y after X, as the text drawing turns its glyphs.
Matrix Rotation(const float angles[3]) {
    // Angles are in radians, in X, Y, Z order. The product is rz * ry * rx, so a point is turned
    // about X first.
    const float cx = std::cos(angles[0]), sx = std::sin(angles[0]);
    const float cy = std::cos(angles[1]), sy = std::sin(angles[1]);
    const float cz = std::cos(angles[2]), sz = std::sin(angles[2]);
    Matrix rx = Matrix::identity(), ry = Matrix::identity(), rz = Matrix::identity();
    rx.m[1][1] = cx;
    rx.m[1][2] = -sx;
    rx.m[2][1] = sx;
    rx.m[2][2] = cx;
    ry.m[0][0] = cy;
    ry.m[0][2] = sy;
    ry.m[2][0] = -sy;
    ry.m[2][2] = cy;
    rz.m[0][0] = cz;
    rz.m[0][1] = -sz;
    rz.m[1][0] = sz;
    rz.m[1][1] = cz;
    return Multiply(Multiply(rz, ry), rx);
}

} // namespace

void CUiFontInfo::FONT_INFO::copyFrom(const FONT_INFO& live) {
    param = live.param;
    fontName = live.fontName;
    styleName = live.styleName;
    // The characters are copied, not just the pointer, and text is pointed at drawnText after each
    // assign because assigning may move the string's buffer. The font, style and joint names are
    // copied as pointers only, so their strings must outlive the copy.
    if (live.text != nullptr) {
        drawnText.assign(live.text);
        text = drawnText.c_str();
    } else {
        text = nullptr;
    }
    marker = live.marker;
    std::copy(live.clipSpace, live.clipSpace + 4, clipSpace);
    std::copy(live.location, live.location + 2, location);
    jointName = live.jointName;
    jointIndex = live.jointIndex;
    alphaMul = live.alphaMul;
    redMul = live.redMul;
    greenMul = live.greenMul;
    blueMul = live.blueMul;
    std::copy(live.scale, live.scale + 2, scale);
    scaleWithJoint = live.scaleWithJoint;
    std::copy(live.rotation, live.rotation + 3, rotation);
    unrotated = live.unrotated;
    bodyWidth = live.bodyWidth;
    outlineWidth = live.outlineWidth;
    blendRange = live.blendRange;
    edgeFactor = live.edgeFactor;
    world = live.world;
}

// Only the slots Setup lays out are placed and drawn: the others stay out of the per-frame copy, which
// every element would otherwise pay for all of its slots.
CUiFontInfo::CUiFontInfo() {
    for (FONT_INFO& slot : _slots) {
        slot.setSync(false);
    }
}

CUiFontInfo::~CUiFontInfo() {
    _owner = nullptr;
}

// The old font set is cleared before the lookup, so one found for an earlier name cannot stay
// behind if the lookup writes nothing. A null set is a state the drawing code allows for.
void CUiFontInfo::FindFontSet(FONT_INFO& slot) {
    slot.param.fontSet = nullptr;
    Xellib::Font::findFontSet(slot.param, slot.fontName);
}

// The text is parsed only while _main is empty; later calls reuse the parsed document and ignore
// their argument. With neither a document nor a text, no slot is laid out.
void CUiFontInfo::Setup(const char* mainDocument) {
    if (_main == nullptr) {
        if (mainDocument == nullptr) {
            return;
        }
        // The parsed document is kept as a member because the slots hold on to the name and text
        // pointers that asString returns below.
        _main = std::make_unique<hockey::document>();
        _main->parse(mainDocument);
    }
    const hockey::value& sets = _main->get("FontSet");
    const std::size_t count = sets.size();
    // Objects beyond the 32nd are ignored, so _slotCount never exceeds the array.
    for (std::size_t i = 0; i < count && _slotCount < kSlotCount; ++i) {
        const hockey::value& object = sets[i];
        if (object.type() != hockey::kind_object) {
            break; // a null ends the list
        }
        FONT_INFO& slot = _slots[static_cast<std::size_t>(_slotCount)];
        // The constructor turned synchronising off for each slot; it is turned on again just for
        // those that get a text.
        slot.setSync(true);
        Xellib::Font::DrawParam& param = slot.param;
        slot.fontName = object.get("FontName").asString();
        FindFontSet(slot);
        const hockey::value& scale = object.get("Scale");
        // The slot's copy is the unscaled base. PlaceOnJoint multiplies from it on each placement,
        // so a joint's scale does not build up from frame to frame.
        slot.scale[0] = param.scale[0] = Real(scale[0]);
        slot.scale[1] = param.scale[1] = Real(scale[1]);
        param.lineSpacing = Real(object.get("LineSpace"));
        param.alignH = PivotAlign(object.get("PivotPointH"));
        param.alignV = PivotAlign(object.get("PivotPointV"));
        param.letterSpacing = Real(object.get("StringSpace"));
        const hockey::value& rotation = object.get("Rotation");
        for (int axis = 0; axis < 3; ++axis) {
            // Degrees become radians and only Z changes sign: 90 degrees about Z is stored as
            // about -1.571, about X as +1.571. PlaceOnJoint takes a joint's Z angle with the same
            // sign.
            const float radians = Real(rotation[static_cast<std::size_t>(axis)]) * kDegreesToRadians;
            slot.rotation[axis] = param.rotation[axis] = axis == 2 ? -radians : radians;
        }
        // Set only when all three angles are zero; the placement then takes the Z angle from the
        // joint instead of the document.
        slot.unrotated =
            slot.rotation[0] == 0.0f && slot.rotation[1] == 0.0f && slot.rotation[2] == 0.0f ? 1 : 0;
        slot.text = object.get("PreviewText").asString();
        slot.jointName = object.get("JointName").asString();
        // The owner must be set before this runs for the joint to be looked up. Without one the
        // index stays at its default of 0, while a slot with no joint name gets -1.
        if (_owner != nullptr) {
            slot.jointIndex = slot.jointName != nullptr ? _owner->GetJointIndex(slot.jointName) : -1;
        }
        const hockey::value& location = object.get("Location");
        slot.location[0] = Real(location[0]);
        slot.location[1] = Real(location[1]);
        const hockey::value& clip = object.get("ClipSpace");
        // The document lists x0, y0, x1, y1, but the slot stores x0, x1, y0, y1, hence the crossed
        // indices: [10, 20, 110, 60] is kept as {10, 110, 20, 60}.
        slot.clipSpace[0] = Real(clip[0]);
        slot.clipSpace[1] = Real(clip[2]);
        slot.clipSpace[2] = Real(clip[1]);
        slot.clipSpace[3] = Real(clip[3]);
        float bodyAlpha = 0.0f;
        // "Alpha" has two meanings. Beside a "BodyAlpha" it is the alpha of the whole text; alone
        // it is the alpha of the body colour, and the whole text gets 1.
        if (Has(object, "BodyAlpha")) {
            param.alpha = Real(object.get("Alpha"));
            bodyAlpha = Real(object.get("BodyAlpha"));
        } else {
            param.alpha = 1.0f;
            bodyAlpha = Real(object.get("Alpha"));
        }
        const hockey::value& color = object.get("GradeColor0");
        for (int c = 0; c < 3; ++c) {
            param.topColor[c] = param.bottomColor[c] = Real(color[static_cast<std::size_t>(c)]);
        }
        param.topColor[3] = param.bottomColor[3] = bodyAlpha;
        const hockey::value& line = object.get("LineColor");
        for (int c = 0; c < 3; ++c) {
            param.outlineColor[c] = Real(line[static_cast<std::size_t>(c)]);
        }
        param.outlineColor[3] = Real(object.get("LineAlpha"));
        // Starting widths for a slot without a style; the derived Setup replaces all four.
        slot.bodyWidth = 1.5f;
        slot.outlineWidth = 0.0f;
        slot.blendRange = 0.2f;
        slot.edgeFactor = 0.0f;
        ++_slotCount;
    }
}

void CUiFontInfo::DeriveDistanceField(const FONT_INFO& slot, Xellib::Font::DrawParam& param) {
    const float sy = param.scale[1];
    float body = slot.bodyWidth * sy;
    if (sy < 1.0f) {
        body += (1.0f - sy) * 3.0f;
    }
    param.bodyWidth = std::max(0.0f, body);
    param.outlineWidth = std::max(0.0f, slot.outlineWidth * sy);
    param.blendRange = slot.blendRange;
    param.edgeFactor = std::max(0.0f, slot.edgeFactor);
}

void CUiFontInfo::UpdateSlot(const hockey::value* document, std::int32_t index, Xellib::Camera* camera) {
    // Without a document the colours and alphas stay as the last update or Setup left them, and
    // the alpha multiplier is not applied again.
    if (document == nullptr) {
        PlaceSlot(index, camera);
        return;
    }
    if (index < 0 || index >= kSlotCount) {
        return;
    }
    FONT_INFO& slot = _slots[static_cast<std::size_t>(index)];
    FindFontSet(slot);
    ApplyDocument(*document, slot, index);
    // Runs before the placement, so the base class derives the widths from the scale the previous
    // placement or Setup left in param.
    DeriveDistanceField(slot, slot.param);
    PlaceSlot(index, camera);
}

// With no document nothing changes, so the alpha does not compound either.
void CUiFontInfo::KeepSlot(const hockey::value* document, std::int32_t index) {
    if (document != nullptr && index >= 0 && index < kSlotCount) {
        ApplyDocument(*document, _slots[static_cast<std::size_t>(index)], index);
    }
}

// The document is indexed by slot, so its element order must match that of the main document's
// "FontSet". Without an owner, frame 0 is read.
void CUiFontInfo::ApplyDocument(const hockey::value& document, FONT_INFO& slot, std::int32_t index) {
    Xellib::Font::DrawParam& param = slot.param;
    const std::int32_t frame = _owner != nullptr ? _owner->GetAnimFramesPlayed() : 0;
    const hockey::value& values = document[static_cast<std::size_t>(index)];
    if (Has(values, "Alpha")) {
        param.alpha = Real(Frame(values.get("Alpha"), frame));
    }
    float bodyAlpha = 0.0f;
    const hockey::value* color = nullptr;
    // Two spellings of the body's values are accepted: "Alpha0" with "Color0", or "BodyAlpha" with
    // "GradeColor0". The presence of "Alpha0" decides for both, so the two pairs cannot be mixed.
    if (Has(values, "Alpha0")) {
        bodyAlpha = Real(Frame(values.get("Alpha0"), frame));
        color = &Frame(values.get("Color0"), frame);
    } else {
        bodyAlpha = Real(Frame(values.get("BodyAlpha"), frame));
        color = &Frame(values.get("GradeColor0"), frame);
    }
    // The outline is chosen separately from the body: "Alpha1" goes with "Color2", otherwise
    // "LineAlpha" with "LineColor".
    const bool alternate = Has(values, "Alpha1");
    const hockey::value& outline = Frame(values.get(alternate ? "Color2" : "LineColor"), frame);
    for (int c = 0; c < 3; ++c) {
        param.outlineColor[c] = Real(outline[static_cast<std::size_t>(c)]);
    }
    param.outlineColor[3] = Real(Frame(values.get(alternate ? "Alpha1" : "LineAlpha"), frame));
    // The colour multipliers act on the body only; the outline keeps the document's colour.
    const float multipliers[3] = {slot.redMul, slot.greenMul, slot.blueMul};
    for (int c = 0; c < 3; ++c) {
        param.topColor[c] = param.bottomColor[c] =
            Real((*color)[static_cast<std::size_t>(c)]) * multipliers[c];
    }
    param.topColor[3] = param.bottomColor[3] = bodyAlpha;
    // With alphaMul at 0.5, a document alpha of 0.8 gives 0.4 on each call. When the document has
    // no "Alpha", the stored value is halved again each time: 1, 0.5, 0.25. The number of calls
    // therefore matters, which is why undrawn slots still come through here.
    param.alpha *= slot.alphaMul;
}

void CUiFontInfo::PlaceSlot(std::int32_t index, Xellib::Camera* camera) {
    if (index < 0 || index >= kSlotCount) {
        return;
    }
    FONT_INFO& slot = _slots[static_cast<std::size_t>(index)];
    Xellib::Font::DrawParam& param = slot.param;
    // Looked up here as well, because this can be reached without a document, when UpdateSlot
    // skips its own lookup.
    FindFontSet(slot);
    if (slot.world != 0) {
        PlaceInWorld(slot, param, camera);
    } else {
        PlaceOnJoint(slot, param);
    }
    // Location has Y pointing up while the draw position has Y pointing down, so Y is subtracted.
    param.position[0] += slot.location[0];
    param.position[1] -= slot.location[1];
    // Moves the position to the edge or middle of the clip box that the alignment names, scaled
    // like the text. With x0 = 10, x1 = 110 and a scale of 0.5, left adds 5, centre 30 and right
    // 55.
    if (_clipAnchor != 0) {
        const float x0 = slot.clipSpace[0], x1 = slot.clipSpace[1], y0 = slot.clipSpace[2],
                    y1 = slot.clipSpace[3];
        const float ax = param.alignH == 1 ? (x0 + x1) / 2.0f : (param.alignH == 2 ? x1 : x0);
        param.position[0] += param.scale[0] * ax;
        const float ay =
            param.alignV == 0 ? y0 : (param.alignV == 1 ? (y0 + y1) / 2.0f : (param.alignV == 2 ? y1 : 0.0f));
        param.position[1] += param.scale[1] * ay;
    }
}

// Without an owner only the transform is reset; scale, rotation and position stay as they were.
void CUiFontInfo::PlaceOnJoint(FONT_INFO& slot, Xellib::Font::DrawParam& param) {
    if (_owner != nullptr) {
        const Matrix m = _owner->GetJointWorldMatrix(slot.jointIndex);
        // The length of a matrix column is the joint's scale along that axis. A first column of
        // (0, 2, 0) has length 2, so a slot scale of 0.5 becomes 1, however the joint is turned.
        if (slot.scaleWithJoint != 0) {
            param.scale[0] = slot.scale[0] *
                             std::sqrt(m.m[0][0] * m.m[0][0] + m.m[1][0] * m.m[1][0] + m.m[2][0] * m.m[2][0]);
            param.scale[1] = slot.scale[1] *
                             std::sqrt(m.m[0][1] * m.m[0][1] + m.m[1][1] * m.m[1][1] + m.m[2][1] * m.m[2][1]);
        } else {
            param.scale[0] = slot.scale[0];
            param.scale[1] = slot.scale[1];
        }
        param.pivot[0] = param.pivot[1] = 0.0f;
        param.rotation[0] = slot.rotation[0];
        param.rotation[1] = slot.rotation[1];
        // For a joint turned by t about Z, m[0][1] is -sin t and m[1][1] is cos t, so this yields
        // -t, matching the sign Setup gives to document angles.
        param.rotation[2] = slot.unrotated != 0 ? std::atan2(m.m[0][1], m.m[1][1]) : slot.rotation[2];
        // Joint space has its origin mid-screen with Y up; the draw position counts from the top
        // left of a 1920 by 1080 screen with Y down. A joint at (100, 50) lands at (1060, 490).
        param.position[0] = m.m[0][3] + 960.0f;
        param.position[1] = 540.0f - m.m[1][3];
    }
    // Reset on each placement, since PlaceInWorld fills the same field and a slot's world flag may
    // change.
    const Matrix identity = Matrix::identity();
    std::copy(&identity.m[0][0], &identity.m[0][0] + 16, param.transform);
}

// Needs both owner and camera; without either, the scale, rotation and transform of the last
// placement stand.
void CUiFontInfo::PlaceInWorld(FONT_INFO& slot, Xellib::Font::DrawParam& param, Xellib::Camera* camera) {
    if (_owner == nullptr || camera == nullptr) {
        return;
    }
    const Matrix joint = _owner->GetJointWorldMatrix(slot.jointIndex);
    const Matrix viewProjection = camera->getViewProjection();
    const Matrix toClip = Multiply(viewProjection, joint);
    // Column 3 of the product is the joint's origin in clip space.
    const float cx = toClip.m[0][3], cy = toClip.m[1][3], cw = toClip.m[3][3];
    param.scale[0] = param.scale[1] = 1.0f;
    // A w of zero or less would divide by zero or mirror the point onto the screen, so the text is
    // scaled to nothing and the position left alone.
    if (cw <= 0.0f) {
        param.scale[0] = param.scale[1] = 0.0f; // behind the camera
    } else {
        // Maps -1..1 to pixels with Y flipped: 0.5 across gives 0.75 * 1920 = 1440, and 0.5 up
        // gives 0.25 * 1080 = 270.
        param.position[0] = (cx / cw * 0.5f + 0.5f) * 1920.0f;
        param.position[1] = (0.5f - cy / cw * 0.5f) * 1080.0f;
    }
    param.pivot[0] = param.pivot[1] = 0.0f;
    // The turn and the slot's scale go into the transform below, so param carries no rotation of
    // its own and a scale of 1.
    std::fill(param.rotation, param.rotation + 3, 0.0f);
    float angles[3] = {slot.rotation[0], slot.rotation[1], slot.rotation[2]};
    if (slot.unrotated != 0) {
        angles[0] = angles[1] = 0.0f;
        // The joint's matrix is already part of toClip, so for a joint turned purely about Z this
        // opposite angle cancels the turn.
        angles[2] = std::atan2(joint.m[0][1], joint.m[1][1]);
    }
    Matrix scale = Matrix::identity();
    scale.m[0][0] = slot.scale[0] * 960.0f;
    scale.m[1][1] = slot.scale[1] * 540.0f;
    // Read from the right: the text is scaled, turned, then carried by the joint and the camera
    // into clip space.
    const Matrix transform = Multiply(Multiply(toClip, Rotation(angles)), scale);
    std::copy(&transform.m[0][0], &transform.m[0][0] + 16, param.transform);
}

void CUiFontInfo::DrawSlot(const FONT_INFO& slot, std::int32_t) {
    const FONT_INFO& drawn = XelEngine::useSyncedValues() ? slot.drawSide() : slot;
    const Xellib::Font::DrawParam param = drawn.param;
    Xellib::Font::DrawContext context;
    context.drawText(drawn.text, -1, param);
}

void CUiFontInfo::AddDocument(std::uint32_t key, const char* text) {
    // Key 0 stands for no animation playing, so no document may be stored under it; FindDocument
    // then finds nothing for that state.
    if (key == 0 || text == nullptr) {
        return;
    }
    if (_documentCount >= kDocumentCount) {
        throw std::out_of_range("invalid array<T, N> subscript");
    }
    Document& entry = _documents[static_cast<std::size_t>(_documentCount)];
    entry.json = std::make_unique<hockey::document>();
    entry.json->parse(text);
    // Key and count are written after parsing, so the entry cannot be found until its document is
    // complete. Keys are not checked for duplicates: the search returns the first match, and a
    // second document under the same key only uses up a place.
    entry.key = key;
    ++_documentCount;
}

// The returned pointer belongs to the stored document; callers must not keep it beyond this
// object's life.
const hockey::value* CUiFontInfo::FindDocument(std::uint32_t key) const {
    for (std::int32_t i = 0; i < _documentCount; ++i) {
        const Document& entry = _documents[static_cast<std::size_t>(i)];
        if (entry.key == key && entry.json != nullptr) {
            return &entry.json->root();
        }
    }
    return nullptr;
}

void CUiFontInfo::SyncAll(Xellib::Camera* camera, std::uint32_t key, bool drawn) {
    const hockey::value* document = FindDocument(key);
    for (std::int32_t i = 0; i < _slotCount; ++i) {
        FONT_INFO& slot = _slots[static_cast<std::size_t>(i)];
        // A world slot behind the camera keeps its position from the placement before.
        if (drawn || slot.world != 0) {
            UpdateSlot(document, i, camera);
            // Marks the slot for copying. Without it the draw side would go on showing the
            // previous placement.
            slot.notePlaced();
        } else {
            KeepSlot(document, i);
        }
    }
}

void CUiFontInfo::DrawAll(Xellib::Camera* camera, std::uint32_t key) {
    // The live slots belong to the update side while the frame's draw runs.
    const bool placed = XelEngine::useSyncedValues();
    // The copies already carry the document's values, so when they are in use neither key nor
    // camera matters.
    const hockey::value* document = placed ? nullptr : FindDocument(key);
    for (std::int32_t i = 0; i < _slotCount; ++i) {
        if (!placed) {
            UpdateSlot(document, i, camera);
        }
        DrawSlot(_slots[static_cast<std::size_t>(i)], i);
    }
}

bool CUiFontInfo::HasWorldSlots() const {
    return std::any_of(_slots.begin(), _slots.begin() + _slotCount,
                       [](const FONT_INFO& slot) { return slot.world != 0; });
}

// The pointer leads into the live slot, so the next update overwrites what it shows. The call is
// itself a full update and can compound the alpha. It passes no camera, so a slot placed in the
// world is not projected again.
Xellib::Font::DrawParam* CUiFontInfo::GetFontInfo(std::int32_t index, std::uint32_t key) {
    const hockey::value* document = FindDocument(key);
    if (document == nullptr || index < 0 || index >= kSlotCount) {
        return nullptr;
    }
    UpdateSlot(document, index, nullptr);
    return &_slots[static_cast<std::size_t>(index)].param;
}

// CUiFontInfoQk7 ---------------------------------------------------------------------------------

void CUiFontInfoQk7::Setup(const char* mainDocument) {
    // The base reads the document first and leaves the style's name in fontName. It is swapped
    // below for the style's font set, which needs a second lookup, and styleName keeps the table's
    // own name so that later searches reach the same entry even when the document's name was
    // unknown.
    CUiFontInfo::Setup(mainDocument);
    for (std::int32_t i = 0; i < _slotCount; ++i) {
        FONT_INFO& slot = _slots[static_cast<std::size_t>(i)];
        const Style& style = FindStyle(slot.fontName);
        slot.styleName = style.name;
        slot.fontName = style.fontSet;
        FindFontSet(slot);
        Xellib::Font::DrawParam& param = slot.param;
        for (int c = 0; c < 3; ++c) {
            // Only red, green and blue are replaced; the body's alpha stays the document's. The
            // outline below takes its alpha from the style too.
            param.topColor[c] = param.bottomColor[c] = style.color[c];
        }
        std::copy(style.outline, style.outline + 4, param.outlineColor);
        slot.bodyWidth = style.bodyWidth;
        slot.outlineWidth = style.outlineWidth;
        slot.blendRange = style.blendRange;
        slot.edgeFactor = style.edgeFactor;
        // These widths hold until the first UpdateSlot, which derives them anew with the body
        // scaled as well.
        param.bodyWidth = std::max(0.0f, style.bodyWidth);
        param.outlineWidth = std::max(0.0f, style.outlineWidth * param.scale[1]);
        param.blendRange = style.blendRange;
        param.edgeFactor = std::max(0.0f, style.edgeFactor);
    }
}

void CUiFontInfoQk7::UpdateSlot(const hockey::value* document, std::int32_t index, Xellib::Camera* camera) {
    // Must come first: it writes the document's colours, which the style then replaces, so the
    // colour multipliers do not show here. The body and overall alphas from the document remain.
    CUiFontInfo::UpdateSlot(document, index, camera);
    if (index < 0 || index >= kSlotCount) {
        return;
    }
    FONT_INFO& slot = _slots[static_cast<std::size_t>(index)];
    Xellib::Font::DrawParam& param = slot.param;
    const Style& style = FindStyle(slot.styleName);
    for (int c = 0; c < 3; ++c) {
        param.topColor[c] = param.bottomColor[c] = style.color[c];
        param.outlineColor[c] = style.outline[c];
    }
    // While an animation plays, the outline alpha its document gave stands; otherwise the style's
    // is restored.
    if (_owner == nullptr || _owner->GetCurrentAnim() == 0) {
        param.outlineColor[3] = style.outline[3];
    }
    slot.bodyWidth = style.bodyWidth;
    slot.outlineWidth = style.outlineWidth;
    slot.blendRange = style.blendRange;
    slot.edgeFactor = style.edgeFactor;
    // Repeated after the base's placement, so the widths fit the style and the scale just set.
    DeriveDistanceField(slot, param);
    // A spacing of 0 counts as not given and becomes 5, so a document cannot ask for exactly 0.
    if (param.letterSpacing == 0.0f) {
        param.letterSpacing = 5.0f;
    }
}

void CUiFontInfoQk7::KeepSlot(const hockey::value* document, std::int32_t index) {
    CUiFontInfo::KeepSlot(document, index);
    // Keeps the same outline alpha rule as UpdateSlot, so a slot that was not drawn resumes with
    // the right value. It applies even without a document.
    if (index >= 0 && index < kSlotCount && (_owner == nullptr || _owner->GetCurrentAnim() == 0)) {
        FONT_INFO& slot = _slots[static_cast<std::size_t>(index)];
        slot.param.outlineColor[3] = FindStyle(slot.styleName).outline[3];
    }
}

void CUiFontInfoQk7::DrawSlot(const FONT_INFO& slot, std::int32_t index) {
    // Passes run from back to front: the shadow's passes, the border, then the text itself on top.
    const FONT_INFO& drawn = XelEngine::useSyncedValues() ? slot.drawSide() : slot;
    const Style& style = FindStyle(drawn.styleName);
    // Each pass changes its own copy of the parameters, so the slot stays as it was for the next
    // one. The pass's colour replaces the body's, alpha included: a body alpha of 0.3 is not
    // carried over, and only param.alpha fades the pass. A body alpha of 0 keeps the pass's body
    // invisible too.
    const auto pass = [&](float body, const float color[4]) {
        Xellib::Font::DrawParam copy = drawn.param;
        copy.bodyWidth = std::max(0.0f, body);
        if (copy.topColor[3] > 0.0f) {
            std::copy(color, color + 4, copy.topColor);
            std::copy(color, color + 4, copy.bottomColor);
        } else {
            copy.topColor[3] = copy.bottomColor[3] = 0.0f;
        }
        Xellib::Font::DrawContext context;
        context.drawText(drawn.text, -1, copy);
    };
    if (style.shadow != 0) {
        const float swapped[4] = {style.shadowColor[3], style.shadowColor[1], style.shadowColor[2],
                                  style.shadowOutlineAlpha};
        pass(style.borderBody, swapped);
        Xellib::Font::DrawParam copy = drawn.param;
        copy.bodyWidth = std::max(0.0f, style.shadowBody);
        copy.outlineWidth = std::max(0.0f, style.shadowOutline);
        copy.blendRange = style.shadowBlend;
        copy.edgeFactor = std::max(0.0f, style.shadowEdge);
        // Moves the shadow down by a quarter of the scaled base size: 40 at a scale of 0.5 gives
        // 5. Without a font set there is no shift.
        const float base = copy.fontSet != nullptr ? static_cast<float>(copy.fontSet->getBaseSize()) : 0.0f;
        copy.position[1] += base * copy.scale[1] * 0.25f;
        if (copy.topColor[3] > 0.0f) {
            std::copy(style.shadowColor, style.shadowColor + 4, copy.topColor);
            std::copy(style.shadowColor, style.shadowColor + 4, copy.bottomColor);
            std::copy(style.shadowColor, style.shadowColor + 3, copy.outlineColor);
            copy.outlineColor[3] = style.shadowOutlineAlpha;
        } else {
            copy.topColor[3] = copy.bottomColor[3] = 0.0f;
        }
        Xellib::Font::DrawContext context;
        context.drawText(drawn.text, -1, copy);
    }
    if (style.border != 0) {
        pass(style.borderBody, style.borderColor);
    }
    // Takes the original slot, not drawn, because the base picks the synchronised copy itself.
    CUiFontInfo::DrawSlot(slot, index);
}
