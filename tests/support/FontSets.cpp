#include "tests/support/FontSets.h"

#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "SampleGame/Writers/GlyphImageWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "tests/support/BatchDraws.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Font/FontResource.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Resource/System.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace TestSupport {

namespace {
constexpr std::uint64_t kCatalogBytes = 8u << 20;
constexpr std::uint32_t kTextVariant = 0x10101;

const std::uint32_t kFontCodes[3] = {Xellib::shaderCode("FNT0"), Xellib::shaderCode("FNT1"),
                                     Xellib::shaderCode("FNTP")};

// A rectangle names its character by its left edge (the code itself), or by its cell in the rasterised
// glyph page.
std::string characterOf(float left, float top) {
    std::uint32_t packed = 0;
    if (left >= 1.0f && left == std::floor(left)) {
        packed = static_cast<std::uint32_t>(left);
    } else {
        packed = glyphAtlasCharacter(left, top);
    }
    if (packed == 0) {
        return "?";
    }
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto b = static_cast<char>((packed >> shift) & 0xFFu);
        if (!out.empty() || b != 0) {
            out.push_back(b);
        }
    }
    return out;
}

float floatAt(const std::vector<std::uint8_t>& bytes, std::size_t vertex, std::size_t index) {
    float out = 0.0f;
    const std::size_t at = vertex * 36 + index * 4;
    if (at + 4 <= bytes.size()) {
        std::memcpy(&out, bytes.data() + at, 4);
    }
    return out;
}
} // namespace

FontSets::FontSets(std::size_t capacity) {
    Xellib::Font::Resource::setNumOfAssumedType(capacity);
    _catalog.Initialize(kCatalogBytes);
}

FontSets::~FontSets() {
    Xellib::Font::Resource::releaseAll();
}

bool FontSets::add(const std::string& name, const std::vector<std::uint8_t>& table,
                   std::uint32_t imagePages) {
    const std::string tablePath = "Font/" + name + ".bin";
    const std::string imagePath = "Font/" + name + ".lds";
    writeBytes("GameData/" + tablePath, table);
    writeBytes("GameData/" + imagePath, dataTextureImage(imagePages));
    Xellib::Resource::System* system = _catalog.GetSystem();
    Xellib::Resource::Handle image = system->loadTexture(imagePath);
    Xellib::Resource::Handle glyphs = system->loadFontBinary(tablePath);
    while (!image.empty() && !image.isLoaded() && !image.hasFailed()) {
        std::this_thread::yield();
    }
    const std::size_t before = Xellib::Font::Resource::getNumOfTypes();
    Xellib::Font::Resource::pushType(name.c_str(), image, glyphs);
    return Xellib::Font::Resource::getNumOfTypes() == before + 1;
}

void registerFontShaders() {
    for (std::uint32_t code : kFontCodes) {
        registerShaderPair(code, kTextVariant);
    }
}

std::vector<DrawnText> fontDraws(ID3D11DeviceContext* context, std::size_t first) {
    std::vector<DrawnText> out;
    Xellib::Shader* shaders = Xellib::Shader::getInstance();
    const auto& draws = context->draws();
    for (std::size_t i = first; i < draws.size(); ++i) {
        const D3D11DrawRecord& d = draws[i];
        std::uint32_t shader = 0;
        for (std::uint32_t code : kFontCodes) {
            const Xellib::VsBinary* vs = shaders->findVertex(code, kTextVariant);
            if (vs != nullptr && vs->getShader() == d.state.vertexShader) {
                shader = code;
            }
        }
        // A draw of another kind may find a font shader still bound.
        if (shader == 0 || d.vertices0 == nullptr || d.state.vertexBuffers[0].stride != 36) {
            continue;
        }
        DrawnText text;
        text.shader = shader;
        text.draw = i;
        text.vertices = d.count;
        text.bytes.assign(d.vertices0->begin(),
                          d.vertices0->begin() +
                              std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(d.vertices0->size()),
                                                       std::ptrdiff_t{d.count} * 36));
        for (std::size_t quad = 0; quad * 6 + 3 < d.count; ++quad) {
            text.text += characterOf(floatAt(*d.vertices0, quad * 6, 7), floatAt(*d.vertices0, quad * 6, 8));
            text.x.push_back(floatAt(*d.vertices0, quad * 6, 0));
            text.y.push_back(floatAt(*d.vertices0, quad * 6, 1));
        }
        out.push_back(std::move(text));
    }
    return out;
}

float DrawnText::at(std::size_t quad, int corner, int field) const {
    return floatAt(bytes, quad * 6 + static_cast<std::size_t>(corner), static_cast<std::size_t>(field));
}

std::vector<std::string> drawnTexts(ID3D11DeviceContext* context, std::size_t first) {
    std::vector<std::string> out;
    for (const DrawnText& d : fontDraws(context, first)) {
        out.push_back(d.text);
    }
    return out;
}

} // namespace TestSupport
