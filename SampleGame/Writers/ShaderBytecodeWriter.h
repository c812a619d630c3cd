#pragma once
// Shader Model 4 byte code in its container: the "DXBC" header with its checksum, the input and output
// signatures (ISGN, OSGN) and the program (SHDR), assembled from a handful of instructions. Enough for
// the sample game's shaders; every instruction is written as the runtime reads it, nothing is optimised.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// The container's checksum: MD5 rounds over everything after the checksum field, with the container's
// own closing block (the bit count first, and (bits >> 2) | 1 last).
std::array<std::uint32_t, 4> dxbcChecksum(const std::uint8_t* data, std::size_t size);
// Plain MD5 of the bytes, for checking the rounds against known digests.
std::array<std::uint8_t, 16> md5Digest(const std::uint8_t* data, std::size_t size);

// One element of a signature chunk.
struct SignatureElement {
    std::string semantic;
    std::uint32_t semanticIndex = 0;
    std::uint32_t systemValue = 0;   // 0 none, 1 position
    std::uint32_t componentType = 3; // 1 uint, 2 int, 3 float
    std::uint32_t reg = 0;
    std::uint8_t mask = 0xf;
    std::uint8_t readWriteMask = 0xf; // inputs: components read; outputs: components never written
};
std::vector<std::uint8_t> signatureChunk(const std::vector<SignatureElement>& elements);

// The container around the chunks (tag, bytes), checksum filled in.
std::vector<std::uint8_t>
dxbcContainer(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& chunks);

namespace Sm4 {

// A register, a constant or a literal as an instruction reads or writes it.
struct Operand {
    std::uint32_t type = 0; // 0 temp, 1 input, 2 output, 4 literal, 6 sampler, 7 resource, 8 constant buffer
    int dimension = 1;      // how many indices follow
    std::uint32_t index[2] = {0, 0};
    // Index 1 of a constant buffer taken from a temp's component, plus index[1].
    bool relative = false;
    std::uint32_t relativeTemp = 0;
    std::uint32_t relativeComponent = 0;
    int components = 4;                     // 0, 1 or 4
    int selection = 1;                      // 0 mask, 1 swizzle, 2 one component
    std::uint32_t mask = 0xf;               // selection 0
    std::uint8_t swizzle[4] = {0, 1, 2, 3}; // selection 1; [0] for selection 2
    bool negate = false;
    bool absolute = false;
    std::uint32_t literal[4] = {0, 0, 0, 0};

    // Destination components, "xyzw" letters.
    Operand operator()(const char* letters) const;
    // Source swizzle, "xyzw" letters; one letter selects one component (four copies of it).
    Operand s(const char* letters) const;
    Operand operator-() const;
    Operand abs() const;
};

Operand r(std::uint32_t index);
Operand v(std::uint32_t index);
Operand o(std::uint32_t index);
Operand cb(std::uint32_t slot, std::uint32_t reg);
// cb[slot][temp.component + offset].
Operand cbAt(std::uint32_t slot, std::uint32_t temp, char component, std::uint32_t offset);
Operand lit(float x, float y, float z, float w);
Operand lit(float x);
Operand litU(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t w);
Operand tex(std::uint32_t slot);
Operand smp(std::uint32_t slot);

enum Opcode : std::uint32_t {
    kAdd = 0,
    kDiscard = 13,
    kDiv = 14,
    kDp2 = 15,
    kDp3 = 16,
    kDp4 = 17,
    kFrc = 26,
    kFtoi = 27,
    kGe = 29,
    kIShl = 41,
    kLt = 49,
    kMad = 50,
    kMin = 51,
    kMax = 52,
    kMov = 54,
    kMovc = 55,
    kMul = 56,
    kOr = 60,
    kRet = 62,
    kRsq = 68,
    kSample = 69,
    kSqrt = 75,
    kUtof = 86,
};

enum class Stage : std::uint32_t { Pixel = 0, Vertex = 1 };

// One shader program: declarations as they are added, then the instructions, then the container.
class Program {
public:
    explicit Program(Stage stage) : _stage(stage) {}

    // An input register from the vertex buffer (vertex shader) or the rasteriser (pixel shader).
    Program& input(const std::string& semantic, std::uint32_t index, std::uint32_t reg, std::uint8_t mask,
                   std::uint32_t componentType = 3);
    // The pixel's screen position read by a pixel shader (declared, interpolated without perspective).
    Program& inputPosition(std::uint32_t reg);
    // A signature entry the pixel shader receives but does not read, kept so its inputs line up with
    // the vertex shader's outputs.
    Program& unreadInput(const std::string& semantic, std::uint32_t index, std::uint32_t reg,
                         std::uint8_t mask, std::uint32_t systemValue = 0);
    Program& output(const std::string& semantic, std::uint32_t index, std::uint32_t reg, std::uint8_t mask);
    Program& outputPosition(std::uint32_t reg);
    // A constant buffer of the given number of float4 registers; dynamic when read at a computed index.
    Program& constants(std::uint32_t slot, std::uint32_t registers, bool dynamic = false);
    Program& sampler(std::uint32_t slot);
    Program& texture2d(std::uint32_t slot);
    Program& temps(std::uint32_t count);

    // dst = op(sources...); saturate clamps the result to 0-1.
    Program& op(Opcode opcode, const Operand& dst, std::initializer_list<Operand> sources,
                bool saturate = false);
    Program& mov(const Operand& d, const Operand& a, bool sat = false) { return op(kMov, d, {a}, sat); }
    Program& add(const Operand& d, const Operand& a, const Operand& b) { return op(kAdd, d, {a, b}); }
    Program& mul(const Operand& d, const Operand& a, const Operand& b, bool sat = false) {
        return op(kMul, d, {a, b}, sat);
    }
    Program& mad(const Operand& d, const Operand& a, const Operand& b, const Operand& c, bool sat = false) {
        return op(kMad, d, {a, b, c}, sat);
    }
    Program& lt(const Operand& d, const Operand& a, const Operand& b) { return op(kLt, d, {a, b}); }
    Program& bitOr(const Operand& d, const Operand& a, const Operand& b) { return op(kOr, d, {a, b}); }
    Program& dp4(const Operand& d, const Operand& a, const Operand& b) { return op(kDp4, d, {a, b}); }
    Program& dp3(const Operand& d, const Operand& a, const Operand& b, bool sat = false) {
        return op(kDp3, d, {a, b}, sat);
    }
    Program& sample(const Operand& d, const Operand& uv, std::uint32_t texture, std::uint32_t samplerSlot);
    // Drops the pixel when the component is not zero.
    Program& discardNonZero(const Operand& test);
    Program& ret();

    // The container: ISGN, OSGN and SHDR (shader model 4.0).
    std::vector<std::uint8_t> build() const;

private:
    void declare(std::vector<std::uint32_t> tokens) {
        _declarations.insert(_declarations.end(), tokens.begin(), tokens.end());
    }

    Stage _stage;
    std::vector<SignatureElement> _inputs;
    std::vector<SignatureElement> _outputs;
    std::vector<std::uint32_t> _declarations;
    std::vector<std::uint32_t> _code;
};

// The operand's tokens, as they follow an opcode token.
std::vector<std::uint32_t> encode(const Operand& operand);

} // namespace Sm4

} // namespace TestSupport
