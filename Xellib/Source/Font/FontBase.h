#pragma once

#include "Xellib/Source/Graphic/TextDrawParams.h"

#include <cstdint>
#include <memory>

namespace Xellib {

class Camera;
class DataTexture;

// The older renderer's draw record: the framework's text draw block and, for the 3D form, the camera
// the text is seen through (not owned).
struct FontDrawParam : TextDrawParams {
    const Camera* camera = nullptr;
};

namespace FontBackward {

// Roles of the draw record's fields.
namespace Record {
inline constexpr int kX = 0, kY = 1, kDepth = 2, kScaleX = 3, kScaleY = 4, kGlyphScale = 5, kLineFactor = 6;
inline constexpr int kTextColor = 0, kShadowColor = 1, kOutlineColor = 2;
inline constexpr int kCharSpacing = 0, kLineSpacing = 1;
inline constexpr int kAlignH = 0, kAlignV = 1; // 0 start, 1 end, 2 centre
inline constexpr int kVertical = 0, kOutline = 1, kShadow = 2;
inline constexpr int kBoxLeft = 0, kBoxRight = 1, kBoxTop = 2, kBoxBottom = 3;
inline constexpr int kSkip = 0, kMaximum = 1, kBoxLayout = 2;
} // namespace Record

// A glyph as the older renderer looks it up.
struct FontGlyph {
    std::int32_t page = -1; // -1: none
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    float width = 0.0f, height = 0.0f;
    std::uint32_t flags = 0; // bit 0 blank, 1 record flag, 2 one byte, 3 two bytes, 4 three bytes
    float spacing[2] = {0.0f, 0.0f};
    float bearing[2] = {0.0f, 0.0f};
};

// A Shift-JIS bitmap font of fixed cells over a page pack. Drawing thread.
class CFontBase {
public:
    CFontBase();
    CFontBase(const CFontBase&) = delete;
    CFontBase& operator=(const CFontBase&) = delete;

    virtual void print(const char* text, const FontDrawParam& record);
    // One textured quad (screen rectangle in reference pixels) with the 2D batcher's "2D00".
    virtual void drawQuad(std::int32_t page, const float screen[4], const float texture[4],
                          const float color[4]);
    // The cell of a code (a one-byte character in the high byte).
    virtual FontGlyph getGlyphSjis(std::uint16_t code) const;
    // Line feeds, plus one when asked; multi-byte characters are stepped over whole.
    virtual std::int32_t countLines(const char* text, bool utf8, bool plusOne) const;
    virtual ~CFontBase();
    // Loads the page pack; false when it does not hold together.
    virtual bool loadTexture(const std::uint8_t* image, std::uint32_t size);
    virtual std::int32_t getScaledMetric(const std::uint8_t* record) const;
    virtual std::int32_t getCellWidth() const { return 16; }
    virtual std::int32_t getBaseline() const { return 0; }
    virtual std::int32_t getCellHeight() const { return 16; }
    virtual void reserved0() {}
    virtual void reserved1() {}
    virtual void printRecord(const char* text, const FontDrawParam& record) { print(text, record); }
    virtual void printEx(const char* text, float x, float y, float scale, const float color[4],
                         const float outlineColor[4], bool outline, std::int32_t alignH, std::int32_t alignV,
                         const float box[4], bool boxLayout, std::int32_t skip, std::int32_t maximum);
    virtual void printSimple(const char* text, float x, float y, float scale, const float color[4]);
    virtual void printWhite(const char* text, float x, float y, float scale);

    bool isLoaded() const { return _loaded != 0; }
    const DataTexture* texturePack() const { return _pack.get(); }

protected:
    std::unique_ptr<DataTexture> _pack;
    std::uint8_t _loaded = 0;
};

} // namespace FontBackward

} // namespace Xellib
