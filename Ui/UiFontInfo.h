#pragma once

#include "Runtime/Private/System/SyncVariable.h"
#include "Xellib/Source/Font/DrawParam.h"
#include "Xellib/Source/Resource/Hockey.h"
#include "Xellib/Source/System/VectorMath.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Xellib {
class Camera;
}

// The text slots of a UI element: up to 32 texts placed on the element's joints (or in the world),
// laid out from the element's main JSON document and coloured frame by frame from the document of its
// current animation. Setup and updates on the Update thread (the Sync thread in the sync phase); the
// placement the draw side shows is made in the sync phase (SyncAll); DrawSlot on the drawing thread,
// which reads each slot's synchronised copy.
class CUiFontInfo {
public:
    static constexpr std::int32_t kSlotCount = 32;
    static constexpr std::int32_t kDocumentCount = 32;

    // What the slots follow of their element.
    class Owner {
    public:
        virtual ~Owner() = default;
        // -1 when the element's model has no such joint.
        virtual std::int32_t GetJointIndex(const char* name) const = 0;
        // The identity for -1.
        virtual Xellib::Matrix44 GetJointWorldMatrix(std::int32_t joint) = 0;
        virtual std::int32_t GetAnimFramesPlayed() const = 0;
        // The name hash of the current animation, 0 when none plays.
        virtual std::uint32_t GetCurrentAnim() const = 0;
    };

    struct FONT_INFO : XelEngine::syncVariableBase<FONT_INFO>, XelEngine::Private::_syncVariable<FONT_INFO> {
        Xellib::Font::DrawParam param;
        const char* fontName = nullptr;
        const char* styleName = nullptr;
        const char* text = nullptr;
        std::uint8_t marker = 1;
        float clipSpace[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // x0, x1, y0, y1
        float location[2] = {0.0f, 0.0f};
        const char* jointName = nullptr;
        std::int32_t jointIndex = 0;
        float alphaMul = 1.0f, redMul = 1.0f, greenMul = 1.0f, blueMul = 1.0f;
        float scale[2] = {0.0f, 0.0f};
        std::uint8_t scaleWithJoint = 0;
        float rotation[3] = {0.0f, 0.0f, 0.0f};
        std::uint8_t unrotated = 0;
        float bodyWidth = 0.0f, outlineWidth = 0.0f, blendRange = 0.0f, edgeFactor = 0.0f;
        std::uint8_t world = 0;
        // The shadow's own characters, which its text points at: the live text is a screen's buffer that
        // the screen rewrites in its update while the draw side draws the frame before.
        std::string drawnText;

        // Copied only after a sync placed it: a slot that is not drawn keeps its copy as it was.
        FONT_INFO() { copyOnlyWhenChanged(); }
        // The synchronised copy (Sync thread).
        void copyFrom(const FONT_INFO& live);
        // The sync placed the slot for this frame's draw. Sync phase.
        void notePlaced() { noteChanged(); }
    };

    CUiFontInfo();
    virtual ~CUiFontInfo();
    CUiFontInfo(const CUiFontInfo&) = delete;
    CUiFontInfo& operator=(const CUiFontInfo&) = delete;

    // Parses the main document once and sets up one slot per object of its "FontSet" array.
    virtual void Setup(const char* mainDocument);
    // Draws one slot's text from its synchronised copy when drawing reads copies.
    virtual void DrawSlot(const FONT_INFO& slot, std::int32_t index);
    // Applies the animation document's values of the owner's current frame (when given) and places
    // the slot.
    virtual void UpdateSlot(const hockey::value* document, std::int32_t index, Xellib::Camera* camera);
    virtual void PlaceSlot(std::int32_t index, Xellib::Camera* camera);
    virtual void PlaceOnJoint(FONT_INFO& slot, Xellib::Font::DrawParam& param);
    virtual void PlaceInWorld(FONT_INFO& slot, Xellib::Font::DrawParam& param, Xellib::Camera* camera);
    // For a slot not drawn this frame, only what its update hands on to later frames: the alphas the
    // document sets (an alpha the document does not give compounds with the multiplier). The font set,
    // the colours and the placement are made afresh by the update of the frame that draws it.
    virtual void KeepSlot(const hockey::value* document, std::int32_t index);

    // Parses a per-animation document under the name hash of the animation; a 33rd throws
    // std::out_of_range("invalid array<T, N> subscript").
    void AddDocument(std::uint32_t key, const char* text);
    const hockey::value* FindDocument(std::uint32_t key) const;
    // In the sync phase: every slot updated with the key's document and placed (with the camera, for
    // the slots placed in the world), so that the copy made after the sync carries it to the draw side.
    // Slots of an element whose texts are not drawn (drawn false) are only kept (KeepSlot) and not
    // copied, except those placed in the world, whose placement may carry over.
    void SyncAll(Xellib::Camera* camera, std::uint32_t key, bool drawn = true);
    // Each frame: every slot drawn. The frame's draw side draws the copies the sync phase placed; a draw
    // outside the frame (no copies) updates each slot with the key's document first.
    void DrawAll(Xellib::Camera* camera, std::uint32_t key);
    // Whether any slot is placed in the world, where placing it needs a camera.
    bool HasWorldSlots() const;
    // A slot's draw parameters after an update with the key's document; null without such a document or
    // for an index of 32 or more.
    Xellib::Font::DrawParam* GetFontInfo(std::int32_t index, std::uint32_t key);

    void SetOwner(Owner* owner) { _owner = owner; }
    Owner* GetOwner() const { return _owner; }
    std::int32_t GetSlotCount() const { return _slotCount; }
    std::int32_t GetDocumentCount() const { return _documentCount; }
    FONT_INFO& GetSlot(std::int32_t index) { return _slots.at(static_cast<std::size_t>(index)); }
    void SetClipAnchor(bool on) { _clipAnchor = on ? 1 : 0; }

protected:
    // Derives the draw parameters' distance-field inputs from the slot's (small text gets a thicker body).
    static void DeriveDistanceField(const FONT_INFO& slot, Xellib::Font::DrawParam& param);
    void FindFontSet(FONT_INFO& slot);
    // The document's values of the owner's current frame: alpha (times the multiplier), colour and outline.
    void ApplyDocument(const hockey::value& document, FONT_INFO& slot, std::int32_t index);

    struct Document {
        std::unique_ptr<hockey::document> json;
        std::uint32_t key = 0;
    };

    std::unique_ptr<hockey::document> _main;
    std::array<Document, kDocumentCount> _documents;
    std::array<FONT_INFO, kSlotCount> _slots;
    Owner* _owner = nullptr;
    std::uint8_t _clipAnchor = 1;
    std::int32_t _slotCount = 0;
    std::int32_t _documentCount = 0;
};

// The game's slots: a document's font name names an entry of the built-in style table, which gives the
// slot its font set, colours, distance-field inputs and extra passes.
class CUiFontInfoQk7 : public CUiFontInfo {
public:
    struct Style {
        const char* fontSet;
        const char* name;
        float color[3];
        float outline[4];
        float bodyWidth, outlineWidth, blendRange, edgeFactor;
        std::uint8_t border;
        float borderBody;
        float borderColor[4];
        std::uint8_t shadow;
        float shadowBody, shadowOutline, shadowBlend, shadowEdge;
        float shadowColor[4];
        float shadowOutlineAlpha;
    };
    static constexpr std::size_t kStyleCount = 47;
    // The style of that name, the first one for an unknown name.
    static const Style& FindStyle(const char* name);
    static const std::array<Style, kStyleCount>& Styles();

    void Setup(const char* mainDocument) override;
    void DrawSlot(const FONT_INFO& slot, std::int32_t index) override;
    void UpdateSlot(const hockey::value* document, std::int32_t index, Xellib::Camera* camera) override;
    void KeepSlot(const hockey::value* document, std::int32_t index) override;
};
