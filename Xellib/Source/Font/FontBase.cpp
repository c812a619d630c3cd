#include "Xellib/Source/Font/FontBase.h"

#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <algorithm>

namespace Xellib::FontBackward {

namespace {

struct SjisRange {
    std::uint16_t first, last;
    std::int32_t firstPage;
};
constexpr SjisRange kRanges[] = {{0x8140, 0x853F, 0}, {0x8740, 0x9FFE, 4}, {0xE040, 0xEB3F, 29}};
constexpr std::int32_t kAsciiPage = 40;

} // namespace

CFontBase::CFontBase() : _pack(std::make_unique<DataTexture>()) {}

CFontBase::~CFontBase() = default;

void CFontBase::print(const char*, const FontDrawParam&) {}

void CFontBase::drawQuad(std::int32_t page, const float screen[4], const float texture[4],
                         const float color[4]) {
    const auto nx = [](float px) { return 2.0f * px / 1920.0f - 1.0f; };
    const auto ny = [](float py) { return -(2.0f * py / 1080.0f - 1.0f); };
    const float l = nx(screen[0]), r = nx(screen[1]), t = ny(screen[2]), b = ny(screen[3]);
    const float v[4][9] = {{l, t, 0, color[0], color[1], color[2], color[3], texture[0], texture[2]},
                           {l, b, 0, color[0], color[1], color[2], color[3], texture[0], texture[3]},
                           {r, t, 0, color[0], color[1], color[2], color[3], texture[1], texture[2]},
                           {r, b, 0, color[0], color[1], color[2], color[3], texture[1], texture[3]}};
    Render2D* batcher = Render2D::getInstance();
    batcher->setTexture(_pack.get(), page);
    batcher->draw(v, 4, 2, 5, shaderCode("2D00"));
}

FontGlyph CFontBase::getGlyphSjis(std::uint16_t code) const {
    FontGlyph glyph;
    glyph.page = 0;
    const bool twoBytes = (code >= 0x8100 && code <= 0x9FFF) || (code >= 0xE000 && code <= 0xFAFF);
    float cellW = 0.0f, cellH = 0.0f;
    if (twoBytes) {
        glyph.flags = 16;
        for (const SjisRange& range : kRanges) {
            if (code >= range.first && code <= range.last) {
                const std::uint32_t offset = code - range.first;
                glyph.page = range.firstPage + static_cast<std::int32_t>(offset / 256);
                const std::uint32_t low = offset % 256;
                cellW = 1.0f / 16.0f;
                cellH = 1.0f / 16.0f;
                glyph.left = static_cast<float>(low % 16) * cellW;
                glyph.top = static_cast<float>(low / 16) * cellH;
            }
        }
    } else {
        const std::uint8_t c = static_cast<std::uint8_t>(code >> 8);
        glyph.flags = c == ' ' ? 2 : (c == '\n' ? 1 : 0);
        if (c >= 32 && c <= 127) {
            glyph.page = kAsciiPage;
            cellW = 1.0f / 16.0f;
            cellH = 1.0f / 8.0f;
            glyph.left = static_cast<float>((c - 32) % 16) * cellW;
            glyph.top = static_cast<float>((c - 32) / 16) * cellH;
        }
    }
    glyph.right = glyph.left + cellW;
    glyph.bottom = glyph.top + cellH;
    glyph.width = static_cast<float>(_pack->getWidth(glyph.page)) / 2.0f * cellW;
    glyph.height = static_cast<float>(_pack->getHeight(glyph.page)) / 2.0f * cellH;
    return glyph;
}

std::int32_t CFontBase::countLines(const char* text, bool utf8, bool plusOne) const {
    std::int32_t lines = plusOne ? 1 : 0;
    if (text == nullptr) {
        return lines;
    }
    for (const char* at = text; *at != 0;) {
        const auto c = static_cast<std::uint8_t>(*at);
        if (c == '\n') {
            ++lines;
        }
        std::size_t step = 1;
        if (utf8) {
            step = c >= 0xE0 && c <= 0xEF ? 3 : (c >= 0xC0 && c <= 0xDF ? 2 : 1);
        } else if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            step = 2;
        }
        for (std::size_t i = 0; i < step && *at != 0; ++i) {
            ++at;
        }
    }
    return lines;
}

bool CFontBase::loadTexture(const std::uint8_t* image, std::uint32_t size) {
    try {
        auto pack = std::make_unique<DataTexture>();
        pack->construct(image, size, nullptr);
        _pack = std::move(pack);
        _loaded = 1;
    } catch (const Resource::CorruptImage&) {
        _loaded = 0;
    }
    return _loaded != 0;
}

std::int32_t CFontBase::getScaledMetric(const std::uint8_t* record) const {
    return record != nullptr ? 120 * loadI32(record + 4) : 0;
}

void CFontBase::printEx(const char* text, float x, float y, float scale, const float color[4],
                        const float outlineColor[4], bool outline, std::int32_t alignH, std::int32_t alignV,
                        const float box[4], bool boxLayout, std::int32_t skip, std::int32_t maximum) {
    FontDrawParam record;
    setDefaultTextDrawParams(record);
    record.values[Record::kX] = x;
    record.values[Record::kY] = y;
    record.values[Record::kScaleX] = scale;
    record.values[Record::kScaleY] = scale;
    std::copy(color, color + 4, record.colors[Record::kTextColor]);
    std::copy(outlineColor, outlineColor + 4, record.colors[Record::kOutlineColor]);
    record.switches[Record::kOutline] = outline ? 1 : 0;
    record.modes[Record::kAlignH] = alignH;
    record.modes[Record::kAlignV] = alignV;
    std::copy(box, box + 4, record.unsetValues);
    record.options[Record::kBoxLayout] = boxLayout ? 1 : 0;
    record.options[Record::kSkip] = skip;
    record.options[Record::kMaximum] = maximum;
    printRecord(text, record);
}

void CFontBase::printSimple(const char* text, float x, float y, float scale, const float color[4]) {
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    printEx(text, x, y, scale, color, none, false, 0, 0, none, false, 0, 0);
}

void CFontBase::printWhite(const char* text, float x, float y, float scale) {
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    printSimple(text, x, y, scale, white);
}

} // namespace Xellib::FontBackward
