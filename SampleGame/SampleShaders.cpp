#include "SampleGame/SampleShaders.h"

#include "SampleGame/Writers/ShaderBytecodeWriter.h"

#include <initializer_list>

namespace TestSupport {

namespace {

using namespace Sm4;

// What a vertex shader hands its pixel shader: o0 is the position, then these from o1 on; the pixel
// shader's inputs repeat the same list from v1 on, so the two signatures line up register by register.
struct Varying {
    const char* semantic;
    std::uint32_t index;
    std::uint8_t mask;
};

void declareVaryingsOut(Program& vs, std::initializer_list<Varying> varyings) {
    vs.outputPosition(0);
    std::uint32_t reg = 1;
    for (const Varying& v : varyings) {
        vs.output(v.semantic, v.index, reg++, v.mask);
    }
}

void declareVaryingsIn(Program& ps, std::initializer_list<Varying> varyings) {
    ps.unreadInput("SV_Position", 0, 0, 0xf, 1);
    std::uint32_t reg = 1;
    for (const Varying& v : varyings) {
        ps.input(v.semantic, v.index, reg++, v.mask);
    }
}

constexpr Varying kColour{"COLOR", 0, 0xf};
constexpr Varying kUv{"TEXCOORD", 0, 0x3};
constexpr Varying kUvAndMore{"TEXCOORD", 0, 0xf};
constexpr Varying kExtra{"TEXCOORD", 1, 0xf};

// dst.xyzw = m * p for the matrix in registers first..first+3 of the slot (rows).
void transform(Program& p, const Operand& dst, std::uint32_t slot, std::uint32_t first,
               const Operand& point) {
    p.dp4(dst("x"), cb(slot, first), point);
    p.dp4(dst("y"), cb(slot, first + 1), point);
    p.dp4(dst("z"), cb(slot, first + 2), point);
    p.dp4(dst("w"), cb(slot, first + 3), point);
}

// r(temp) = (v(input).xyz, 1).
void pointOf(Program& p, std::uint32_t temp, std::uint32_t input) {
    p.mov(r(temp)("xyz"), v(input).s("xyzx"));
    p.mov(r(temp)("w"), lit(1.0f));
}

// v0 position, v1 colour, v2 texture coordinates: the batchers' textured vertex.
void colouredTexturedInputs(Program& p) {
    p.input("POSITION", 0, 0, 0x7).input("COLOR", 0, 1, 0xf).input("TEXCOORD", 0, 2, 0x3);
}

// The screen quads: position as given (already in clip space), colour, and texture coordinates scaled
// to the part of the source the pass reads (InTextureSizePercentage, slot 1 register 0) when scaled.
std::vector<std::uint8_t> screenQuadVertex(bool colour, bool uv, bool scaled) {
    Program p(Stage::Vertex);
    if (scaled) {
        p.constants(1, 2);
    }
    p.input("POSITION", 0, 0, 0x7);
    if (colour) {
        p.input("COLOR", 0, 1, 0xf);
    }
    if (uv) {
        p.input("TEXCOORD", 0, 2, 0x3);
    }
    if (uv) {
        declareVaryingsOut(p, {kColour, kUv});
    } else {
        declareVaryingsOut(p, {kColour});
    }
    p.mov(o(0)("xyz"), v(0).s("xyzx"));
    p.mov(o(0)("w"), lit(1.0f));
    p.mov(o(1), colour ? v(1) : lit(1.0f, 1.0f, 1.0f, 1.0f));
    if (uv) {
        if (scaled) {
            p.mul(o(2)("xy"), v(2).s("xyxx"), cb(1, 0).s("xyxx"));
        } else {
            p.mov(o(2)("xy"), v(2).s("xyxx"));
        }
    }
    p.ret();
    return p.build();
}

// Texture slot 0 times the colour, or the colour alone.
std::vector<std::uint8_t> texturedPixel(bool textured) {
    Program p(Stage::Pixel);
    if (textured) {
        p.sampler(0).texture2d(0);
        declareVaryingsIn(p, {kColour, kUv});
    } else {
        declareVaryingsIn(p, {kColour});
    }
    p.output("SV_Target", 0, 0, 0xf);
    if (textured) {
        p.temps(1);
        p.sample(r(0), v(2).s("xyxx"), 0, 0);
        p.mul(o(0), r(0), v(1));
    } else {
        p.mov(o(0), v(1));
    }
    p.ret();
    return p.build();
}

// The source's texels as they are.
std::vector<std::uint8_t> copyPixel() {
    Program p(Stage::Pixel);
    p.sampler(0).texture2d(0);
    declareVaryingsIn(p, {kColour, kUv});
    p.output("SV_Target", 0, 0, 0xf);
    p.sample(o(0), v(2).s("xyxx"), 0, 0);
    p.ret();
    return p.build();
}

// The depth in every channel, for the passes that read depth as a colour.
std::vector<std::uint8_t> depthCopyPixel() {
    Program p(Stage::Pixel);
    p.sampler(0).texture2d(0);
    declareVaryingsIn(p, {kColour, kUv});
    p.output("SV_Target", 0, 0, 0xf);
    p.temps(1);
    p.sample(r(0), v(2).s("xyxx"), 0, 0);
    p.mov(o(0), r(0).s("x"));
    p.ret();
    return p.build();
}

// Edge smoothing: where the luminance of a texel and its four neighbours spreads wide, the texel leans
// towards their mean. ScreenSize (slot 1 register 1) gives the texel step in zw.
std::vector<std::uint8_t> fxaaPixel() {
    Program p(Stage::Pixel);
    p.constants(1, 2).sampler(0).texture2d(0);
    declareVaryingsIn(p, {kColour, kUv});
    p.output("SV_Target", 0, 0, 0xf);
    p.temps(8);
    const Operand luma = lit(0.299f, 0.587f, 0.114f, 0.0f);
    const Operand step = cb(1, 1).s("zwzw");
    p.sample(r(0), v(2).s("xyxx"), 0, 0); // centre
    p.dp3(r(5)("x"), r(0), luma);
    p.mov(r(6)("xy"), r(5).s("x")); // running min (x) and max (y)
    p.mov(r(7), r(0));              // running sum
    const float offsets[4][2] = {{0.0f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}};
    for (const auto& offset : offsets) {
        p.mad(r(1)("xy"), step, lit(offset[0], offset[1], 0.0f, 0.0f), v(2).s("xyxx"));
        p.sample(r(2), r(1).s("xyxx"), 0, 0);
        p.dp3(r(5)("x"), r(2), luma);
        p.op(kMin, r(6)("x"), {r(6).s("x"), r(5).s("x")});
        p.op(kMax, r(6)("y"), {r(6).s("y"), r(5).s("x")});
        p.add(r(7), r(7), r(2));
    }
    p.add(r(6)("x"), r(6).s("y"), -r(6).s("x"));                // spread
    p.mad(r(6)("x"), r(6).s("x"), lit(4.0f), lit(-0.2f), true); // how much to lean, 0-1
    p.mad(r(7), r(7), lit(0.2f), -r(0));                        // mean - centre
    p.mad(o(0), r(7), r(6).s("x"), r(0));
    p.ret();
    return p.build();
}

// The weighted sum of the four bones' transforms of position (and normal, when given) from the 256
// matrices of slot 1, plus the position itself by whatever of the weight is left (an unweighted vertex
// stays where it is). Inputs: v0 position, v1 weights, v2 indices. Out: r3 point (w 1), r4.xyz normal.
void skin(Program& p, bool normal) {
    pointOf(p, 1, 0);
    p.op(kIShl, r(0), {v(2), litU(2, 2, 2, 2)}); // four registers per matrix
    const char* components[4] = {"x", "y", "z", "w"};
    for (int k = 0; k < 4; ++k) {
        const char c = components[k][0];
        p.dp4(r(2)("x"), cbAt(1, 0, c, 0), r(1));
        p.dp4(r(2)("y"), cbAt(1, 0, c, 1), r(1));
        p.dp4(r(2)("z"), cbAt(1, 0, c, 2), r(1));
        if (k == 0) {
            p.mul(r(3)("xyz"), r(2).s("xyzx"), v(1).s(components[k]));
        } else {
            p.mad(r(3)("xyz"), r(2).s("xyzx"), v(1).s(components[k]), r(3).s("xyzx"));
        }
        if (normal) {
            p.dp3(r(2)("x"), cbAt(1, 0, c, 0), v(3));
            p.dp3(r(2)("y"), cbAt(1, 0, c, 1), v(3));
            p.dp3(r(2)("z"), cbAt(1, 0, c, 2), v(3));
            if (k == 0) {
                p.mul(r(4)("xyz"), r(2).s("xyzx"), v(1).s(components[k]));
            } else {
                p.mad(r(4)("xyz"), r(2).s("xyzx"), v(1).s(components[k]), r(4).s("xyzx"));
            }
        }
    }
    p.dp4(r(2)("x"), v(1), lit(1.0f, 1.0f, 1.0f, 1.0f));
    p.add(r(2)("x"), -r(2).s("x"), lit(1.0f));
    p.mad(r(3)("xyz"), r(1).s("xyzx"), r(2).s("x"), r(3).s("xyzx"));
    p.mov(r(3)("w"), lit(1.0f));
    if (normal) {
        p.mad(r(4)("xyz"), v(3).s("xyzx"), r(2).s("x"), r(4).s("xyzx"));
    }
}

void skinnedInputs(Program& p, bool normal) {
    p.input("POSITION", 0, 0, 0x7);
    p.input("BONEWEIGHT", 0, 1, 0xf);
    p.input("BONEINDICES", 0, 2, 0xf, 1);
    if (normal) {
        p.input("NORMAL", 0, 3, 0x7);
    }
    p.input("COLOR", 0, 4, 0xf);
    p.input("TEXCOORD", 0, 5, 0x3);
}

// UI parts: slot 0 ViewProject, Local; slot 1 the bones; slot 3 UvOffset, Color.
std::vector<std::uint8_t> uiVertex() {
    Program p(Stage::Vertex);
    p.constants(0, 8).constants(1, 1024, true).constants(3, 2);
    skinnedInputs(p, false);
    declareVaryingsOut(p, {kColour, kUv});
    p.temps(6);
    skin(p, false);
    transform(p, r(5), 0, 4, r(3));
    transform(p, o(0), 0, 0, r(5));
    p.mul(o(1), v(4), cb(3, 1));
    p.add(o(2)("xy"), v(5).s("xyxx"), cb(3, 0).s("xyxx"));
    p.ret();
    return p.build();
}

// Skinned models: slot 0 ViewProject, Local, ...; slot 1 the bones; slot 2 ColorScale, LightDirection.
// The vertex's light (a floor of 0.45 and the rest by the normal's turn to the light) rides in
// TEXCOORD1.x.
std::vector<std::uint8_t> modelVertex() {
    Program p(Stage::Vertex);
    p.constants(0, 8).constants(1, 1024, true).constants(2, 2);
    skinnedInputs(p, true);
    declareVaryingsOut(p, {kColour, kUv, kExtra});
    p.temps(6);
    skin(p, true);
    transform(p, r(5), 0, 4, r(3));
    transform(p, o(0), 0, 0, r(5));
    p.mov(r(4)("w"), lit(0.0f));
    p.dp3(r(1)("x"), cb(0, 4), r(4));
    p.dp3(r(1)("y"), cb(0, 5), r(4));
    p.dp3(r(1)("z"), cb(0, 6), r(4));
    p.dp3(r(1)("w"), r(1), r(1));
    p.op(kRsq, r(1)("w"), {r(1).s("w")});
    p.mul(r(1)("xyz"), r(1).s("xyzx"), r(1).s("w"));
    p.dp3(r(1)("x"), r(1), -cb(2, 1), true);
    p.mad(o(3)("x"), r(1).s("x"), lit(0.55f), lit(0.45f));
    // Four values: a one-value literal is a scalar, which a three-component write cannot take.
    p.mov(o(3)("yzw"), lit(1.0f, 1.0f, 1.0f, 1.0f));
    p.mul(o(1), v(4), cb(2, 0));
    p.mov(o(2)("xy"), v(5).s("xyxx"));
    p.ret();
    return p.build();
}

std::vector<std::uint8_t> modelPixel() {
    Program p(Stage::Pixel);
    p.sampler(0).texture2d(0);
    declareVaryingsIn(p, {kColour, kUv, kExtra});
    p.output("SV_Target", 0, 0, 0xf);
    p.temps(1);
    p.sample(r(0), v(2).s("xyxx"), 0, 0);
    p.mul(r(0), r(0), v(1));
    p.mul(o(0)("xyz"), r(0).s("xyzx"), v(3).s("x"));
    p.mov(o(0)("w"), r(0).s("w"));
    p.ret();
    return p.build();
}

// Text: slot 0 Local (reference pixels to clip space in its rows 0-2, the clip rectangle left, top,
// right, bottom in row 3) and ViewProject. The pixel shader drops what falls outside the rectangle.
std::vector<std::uint8_t> fontVertex() {
    Program p(Stage::Vertex);
    p.constants(0, 8);
    colouredTexturedInputs(p);
    declareVaryingsOut(p, {kColour, kUvAndMore});
    p.temps(2);
    pointOf(p, 1, 0);
    p.dp4(r(0)("x"), cb(0, 0), r(1));
    p.dp4(r(0)("y"), cb(0, 1), r(1));
    p.dp4(r(0)("z"), cb(0, 2), r(1));
    p.mov(r(0)("w"), lit(1.0f));
    transform(p, o(0), 0, 4, r(0));
    p.mov(o(1), v(1));
    p.mov(o(2)("xy"), v(2).s("xyxx"));
    p.mov(o(2)("zw"), r(0).s("xxxy"));
    p.ret();
    return p.build();
}

std::vector<std::uint8_t> fontPixel() {
    Program p(Stage::Pixel);
    p.constants(0, 4).sampler(0).texture2d(0);
    declareVaryingsIn(p, {kColour, kUvAndMore});
    p.output("SV_Target", 0, 0, 0xf);
    p.temps(2);
    p.lt(r(0)("xy"), v(2).s("zwzw"), cb(0, 3).s("xwxw")); // left of the rectangle, below it
    p.lt(r(0)("zw"), cb(0, 3).s("zyzy"), v(2).s("zwzw")); // right of it, above it
    p.bitOr(r(0)("xy"), r(0).s("xyxx"), r(0).s("zwzz"));
    p.bitOr(r(0)("x"), r(0).s("x"), r(0).s("y"));
    p.discardNonZero(r(0).s("x"));
    p.sample(r(1), v(2).s("xyxx"), 0, 0);
    p.mul(o(0), r(1), v(1));
    p.ret();
    return p.build();
}

// Slot 0: ViewProject, Local, Color; world quads tinted by Color.
std::vector<std::uint8_t> tintedWorldVertex() {
    Program p(Stage::Vertex);
    p.constants(0, 9);
    colouredTexturedInputs(p);
    declareVaryingsOut(p, {kColour, kUv});
    p.temps(2);
    pointOf(p, 1, 0);
    transform(p, r(0), 0, 4, r(1));
    transform(p, o(0), 0, 0, r(0));
    p.mul(o(1), v(1), cb(0, 8));
    p.mov(o(2)("xy"), v(2).s("xyxx"));
    p.ret();
    return p.build();
}

// Decal boxes: slot 0 View, Project; per instance the box's world rows (INSTANCE0-2) and its colour
// (INSTANCE6). The picture is laid over the box by its local x and z, so a flat box on the floor shows
// it from above.
std::vector<std::uint8_t> decalVertex() {
    Program p(Stage::Vertex);
    p.constants(0, 8);
    p.input("POSITION", 0, 0, 0x7);
    p.input("INSTANCE", 0, 1, 0xf).input("INSTANCE", 1, 2, 0xf).input("INSTANCE", 2, 3, 0xf);
    p.input("INSTANCE", 6, 4, 0xf);
    declareVaryingsOut(p, {kColour, kUv});
    p.temps(3);
    pointOf(p, 1, 0);
    p.dp4(r(0)("x"), v(1), r(1));
    p.dp4(r(0)("y"), v(2), r(1));
    p.dp4(r(0)("z"), v(3), r(1));
    p.mov(r(0)("w"), lit(1.0f));
    transform(p, r(2), 0, 0, r(0));
    transform(p, o(0), 0, 4, r(2));
    p.mov(o(1), v(4));
    p.mad(o(2)("xy"), v(0).s("xzxx"), lit(0.5f), lit(0.5f));
    p.ret();
    return p.build();
}

// Effect quads and meshes (the effect layout): slot 0 ViewProject, Local; slot 4 TextureMatrix[2],
// Color. Meshes (with normals) move their texture coordinates by the first texture matrix and take
// Color; quads carry their colour in the vertices.
std::vector<std::uint8_t> effectVertex(bool mesh) {
    Program p(Stage::Vertex);
    p.constants(0, 8);
    if (mesh) {
        p.constants(4, 9);
    }
    colouredTexturedInputs(p);
    declareVaryingsOut(p, {kColour, kUv});
    p.temps(2);
    pointOf(p, 1, 0);
    transform(p, r(0), 0, 4, r(1));
    transform(p, o(0), 0, 0, r(0));
    if (mesh) {
        p.mov(r(1)("xy"), v(2).s("xyxx"));
        p.mov(r(1)("zw"), lit(0.0f, 0.0f, 0.0f, 1.0f));
        p.dp4(o(2)("x"), cb(4, 0), r(1));
        p.dp4(o(2)("y"), cb(4, 1), r(1));
        p.mul(o(1), v(1), cb(4, 8));
    } else {
        p.mov(o(1), v(1));
        p.mov(o(2)("xy"), v(2).s("xyxx"));
    }
    p.ret();
    return p.build();
}

std::vector<std::uint8_t> placeholderVertex() {
    Program p(Stage::Vertex);
    p.input("POSITION", 0, 0, 0x7);
    p.outputPosition(0);
    p.mov(o(0), lit(0.0f, 0.0f, 0.0f, 0.0f));
    p.ret();
    return p.build();
}

std::vector<std::uint8_t> placeholderPixel() {
    Program p(Stage::Pixel);
    p.unreadInput("SV_Position", 0, 0, 0xf, 1);
    p.output("SV_Target", 0, 0, 0xf);
    p.discardNonZero(lit(1.0f));
    p.mov(o(0), lit(0.0f, 0.0f, 0.0f, 0.0f));
    p.ret();
    return p.build();
}

std::map<std::string, std::vector<std::uint8_t>> buildCatalogueShaders() {
    std::map<std::string, std::vector<std::uint8_t>> out;
    const auto pair = [&out](const std::string& stem, std::vector<std::uint8_t> vs,
                             std::vector<std::uint8_t> ps) {
        out[stem + "_vv.cso"] = std::move(vs);
        out[stem + "_p.cso"] = std::move(ps);
    };
    pair("2D", screenQuadVertex(true, true, false), texturedPixel(true));
    pair("2D_pos_col", screenQuadVertex(true, false, false), texturedPixel(false));
    pair("PostEffectCopy", screenQuadVertex(true, true, true), copyPixel());
    pair("2D_depth_copy", screenQuadVertex(true, true, true), depthCopyPixel());
    pair("fxaa", screenQuadVertex(true, true, true), fxaaPixel());
    pair("UIBasic", uiVertex(), texturedPixel(true));
    pair("FontNormal", fontVertex(), fontPixel());
    pair("QMD0_B", modelVertex(), modelPixel());
    pair("screen_blood", tintedWorldVertex(), texturedPixel(true));
    pair("BloodDecal", decalVertex(), texturedPixel(true));
    return out;
}

} // namespace

const std::map<std::string, std::vector<std::uint8_t>>& SampleShaderBytecodes() {
    static const std::map<std::string, std::vector<std::uint8_t>> kShaders = buildCatalogueShaders();
    return kShaders;
}

const std::vector<std::uint8_t>& PlaceholderVertexShader() {
    static const std::vector<std::uint8_t> kShader = placeholderVertex();
    return kShader;
}

const std::vector<std::uint8_t>& PlaceholderPixelShader() {
    static const std::vector<std::uint8_t> kShader = placeholderPixel();
    return kShader;
}

std::vector<std::uint8_t> SampleShaderEntry(const std::string& entryName) {
    const auto found = SampleShaderBytecodes().find(entryName);
    if (found != SampleShaderBytecodes().end()) {
        return found->second;
    }
    const bool vertex = entryName.size() > 7 && entryName.compare(entryName.size() - 7, 7, "_vv.cso") == 0;
    return vertex ? PlaceholderVertexShader() : PlaceholderPixelShader();
}

const std::map<std::int32_t, EffectShaderPair>& SampleEffectShaders() {
    // Entry 1 draws textured quads, entry 10 textured meshes.
    static const std::map<std::int32_t, EffectShaderPair> kShaders = {
        {1, {effectVertex(false), texturedPixel(true)}},
        {10, {effectVertex(true), texturedPixel(true)}},
    };
    return kShaders;
}

} // namespace TestSupport
