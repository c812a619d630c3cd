#include "SampleGame/Writers/ShaderBytecodeWriter.h"

#include "SampleGame/Writers/ByteWriter.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace TestSupport {

namespace {

struct Md5Rounds {
    std::uint32_t sines[64];
    Md5Rounds() {
        for (int i = 0; i < 64; ++i) {
            sines[i] =
                static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
        }
    }
};

const Md5Rounds& md5Rounds() {
    static const Md5Rounds rounds;
    return rounds;
}

std::uint32_t rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// One 64-byte block into the state.
void md5Block(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) {
    static constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        words[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
                   std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f = 0;
        int g = 0;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            g = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
            break;
        }
        const std::uint32_t next = b + rotl(a + f + md5Rounds().sines[i] + words[g], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

constexpr std::array<std::uint32_t, 4> kMd5Start = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

void putU32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

} // namespace

std::array<std::uint8_t, 16> md5Digest(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint32_t, 4> state = kMd5Start;
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        md5Block(state, data + at);
    }
    std::uint8_t tail[128] = {};
    const std::size_t rest = size - at;
    std::memcpy(tail, data + at, rest);
    tail[rest] = 0x80;
    const std::size_t tailSize = rest < 56 ? 64 : 128;
    const std::uint64_t bits = std::uint64_t(size) * 8;
    putU32(tail + tailSize - 8, static_cast<std::uint32_t>(bits));
    putU32(tail + tailSize - 4, static_cast<std::uint32_t>(bits >> 32));
    for (std::size_t i = 0; i < tailSize; i += 64) {
        md5Block(state, tail + i);
    }
    std::array<std::uint8_t, 16> out{};
    for (int i = 0; i < 4; ++i) {
        putU32(out.data() + 4 * i, state[static_cast<std::size_t>(i)]);
    }
    return out;
}

std::array<std::uint32_t, 4> dxbcChecksum(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kSkipped = 20; // magic and the checksum itself
    if (size < kSkipped) {
        throw std::invalid_argument("a shader container is at least 20 bytes");
    }
    data += kSkipped;
    size -= kSkipped;
    std::array<std::uint32_t, 4> state = kMd5Start;
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        md5Block(state, data + at);
    }
    const std::size_t rest = size - at;
    const auto bits = static_cast<std::uint32_t>(size * 8);
    const std::uint32_t closing = (bits >> 2) | 1;
    std::uint8_t block[64] = {};
    if (rest < 56) {
        putU32(block, bits);
        std::memcpy(block + 4, data + at, rest);
        block[4 + rest] = 0x80;
        putU32(block + 60, closing);
        md5Block(state, block);
    } else {
        std::memcpy(block, data + at, rest);
        block[rest] = 0x80;
        md5Block(state, block);
        std::memset(block, 0, sizeof block);
        putU32(block, bits);
        putU32(block + 60, closing);
        md5Block(state, block);
    }
    return state;
}

std::vector<std::uint8_t> signatureChunk(const std::vector<SignatureElement>& elements) {
    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(elements.size()));
    out.u32(8);
    std::vector<std::size_t> names;
    for (const SignatureElement& e : elements) {
        names.push_back(out.u32(0));
        out.u32(e.semanticIndex);
        out.u32(e.systemValue);
        out.u32(e.componentType);
        out.u32(e.reg);
        out.u8(e.mask);
        out.u8(e.readWriteMask);
        out.u16(0);
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        out.patchU32(names[i], static_cast<std::uint32_t>(out.cstr(elements[i].semantic)));
    }
    out.align(4);
    return out.bytes();
}

std::vector<std::uint8_t>
dxbcContainer(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& chunks) {
    ByteWriter out;
    out.raw("DXBC");
    out.zeros(16);
    out.u32(1);
    const std::size_t total = out.u32(0);
    out.u32(static_cast<std::uint32_t>(chunks.size()));
    const std::size_t offsets = out.zeros(4 * chunks.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].first.size() != 4) {
            throw std::invalid_argument("a chunk tag has four characters");
        }
        out.patchU32(offsets + 4 * i, static_cast<std::uint32_t>(out.raw(chunks[i].first)));
        const std::size_t size = out.u32(0);
        out.raw(chunks[i].second);
        out.align(4);
        out.patchU32(size, static_cast<std::uint32_t>(out.size() - size - 4));
    }
    out.patchU32(total, static_cast<std::uint32_t>(out.size()));
    const std::array<std::uint32_t, 4> sum = dxbcChecksum(out.bytes().data(), out.size());
    for (std::size_t i = 0; i < 4; ++i) {
        out.patchU32(4 + 4 * i, sum[i]);
    }
    return out.bytes();
}

namespace Sm4 {

namespace {

std::uint32_t letter(char c) {
    switch (c) {
    case 'x':
    case 'r':
        return 0;
    case 'y':
    case 'g':
        return 1;
    case 'z':
    case 'b':
        return 2;
    case 'w':
    case 'a':
        return 3;
    default:
        throw std::invalid_argument(std::string("not a component: ") + c);
    }
}

Operand reg(std::uint32_t type, std::uint32_t index) {
    Operand op;
    op.type = type;
    op.index[0] = index;
    return op;
}

std::uint32_t bits(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    return u;
}

std::uint32_t opcodeToken(std::uint32_t opcode, std::size_t length, std::uint32_t controls = 0) {
    return opcode | controls | static_cast<std::uint32_t>(length) << 24;
}

// The mask operand that a declaration names (input, output, resource and sampler forms).
std::vector<std::uint32_t> declared(std::uint32_t type, std::uint32_t index, std::uint32_t mask) {
    Operand op = reg(type, index);
    op.selection = 0;
    op.mask = mask;
    return encode(op);
}

} // namespace

Operand Operand::operator()(const char* letters) const {
    Operand out = *this;
    out.selection = 0;
    out.mask = 0;
    for (const char* c = letters; *c != 0; ++c) {
        out.mask |= 1u << letter(*c);
    }
    return out;
}

Operand Operand::s(const char* letters) const {
    Operand out = *this;
    const std::size_t n = std::strlen(letters);
    if (n == 0 || n > 4) {
        throw std::invalid_argument("a swizzle has one to four components");
    }
    for (std::size_t i = 0; i < 4; ++i) {
        out.swizzle[i] = static_cast<std::uint8_t>(letter(letters[i < n ? i : n - 1]));
    }
    out.selection = n == 1 ? 2 : 1;
    return out;
}

Operand Operand::operator-() const {
    Operand out = *this;
    out.negate = !negate;
    return out;
}

Operand Operand::abs() const {
    Operand out = *this;
    out.absolute = true;
    return out;
}

Operand r(std::uint32_t index) {
    return reg(0, index);
}
Operand v(std::uint32_t index) {
    return reg(1, index);
}
Operand o(std::uint32_t index) {
    return reg(2, index);
}
Operand cb(std::uint32_t slot, std::uint32_t registerIndex) {
    Operand op = reg(8, slot);
    op.dimension = 2;
    op.index[1] = registerIndex;
    return op;
}
Operand cbAt(std::uint32_t slot, std::uint32_t temp, char component, std::uint32_t offset) {
    Operand op = cb(slot, offset);
    op.relative = true;
    op.relativeTemp = temp;
    op.relativeComponent = letter(component);
    return op;
}
Operand lit(float x, float y, float z, float w) {
    return litU(bits(x), bits(y), bits(z), bits(w));
}
Operand lit(float x) {
    Operand op;
    op.type = 4;
    op.dimension = 0;
    op.components = 1;
    op.literal[0] = bits(x);
    return op;
}
Operand litU(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t w) {
    Operand op;
    op.type = 4;
    op.dimension = 0;
    op.selection = 0;
    op.mask = 0;
    op.literal[0] = x;
    op.literal[1] = y;
    op.literal[2] = z;
    op.literal[3] = w;
    return op;
}
Operand tex(std::uint32_t slot) {
    return reg(7, slot);
}
Operand smp(std::uint32_t slot) {
    Operand op = reg(6, slot);
    op.components = 0;
    return op;
}

std::vector<std::uint32_t> encode(const Operand& op) {
    std::uint32_t token = 0;
    if (op.components == 1) {
        token |= 1;
    } else if (op.components == 4) {
        token |= 2;
        token |= static_cast<std::uint32_t>(op.selection) << 2;
        if (op.selection == 0) {
            token |= op.mask << 4;
        } else if (op.selection == 1) {
            for (std::uint32_t i = 0; i < 4; ++i) {
                token |= std::uint32_t(op.swizzle[i]) << (4 + 2 * i);
            }
        } else {
            token |= std::uint32_t(op.swizzle[0]) << 4;
        }
    }
    token |= op.type << 12;
    token |= static_cast<std::uint32_t>(op.dimension) << 20;
    if (op.relative) {
        token |= 3u << 25; // index 1: immediate plus a temp's component
    }
    const bool modified = op.negate || op.absolute;
    if (modified) {
        token |= 1u << 31;
    }
    std::vector<std::uint32_t> out{token};
    if (modified) {
        out.push_back(1u | (std::uint32_t(op.negate) | std::uint32_t(op.absolute) << 1) << 6);
    }
    for (int i = 0; i < op.dimension; ++i) {
        out.push_back(op.index[i]);
    }
    if (op.relative) {
        Operand index = r(op.relativeTemp);
        index.selection = 2;
        index.swizzle[0] = static_cast<std::uint8_t>(op.relativeComponent);
        const std::vector<std::uint32_t> nested = encode(index);
        out.insert(out.end(), nested.begin(), nested.end());
    }
    if (op.type == 4) {
        out.insert(out.end(), op.literal, op.literal + (op.components == 1 ? 1 : 4));
    }
    return out;
}

Program& Program::input(const std::string& semantic, std::uint32_t index, std::uint32_t reg,
                        std::uint8_t mask, std::uint32_t componentType) {
    _inputs.push_back({semantic, index, 0, componentType, reg, mask, mask});
    std::vector<std::uint32_t> operand = declared(1, reg, mask);
    if (_stage == Stage::Pixel) {
        constexpr std::uint32_t kLinear = 2;
        declare({opcodeToken(98, 1 + operand.size(), kLinear << 11)});
    } else {
        declare({opcodeToken(95, 1 + operand.size())});
    }
    declare(operand);
    return *this;
}

Program& Program::inputPosition(std::uint32_t reg) {
    _inputs.push_back({"SV_Position", 0, 1, 3, reg, 0xf, 0x3});
    std::vector<std::uint32_t> operand = declared(1, reg, 0x3);
    constexpr std::uint32_t kLinearNoPerspective = 4;
    declare({opcodeToken(100, 2 + operand.size(), kLinearNoPerspective << 11)});
    declare(operand);
    declare({1}); // position
    return *this;
}

Program& Program::unreadInput(const std::string& semantic, std::uint32_t index, std::uint32_t reg,
                              std::uint8_t mask, std::uint32_t systemValue) {
    _inputs.push_back({semantic, index, systemValue, 3, reg, mask, 0});
    return *this;
}

Program& Program::output(const std::string& semantic, std::uint32_t index, std::uint32_t reg,
                         std::uint8_t mask) {
    _outputs.push_back({semantic, index, 0, 3, reg, mask, static_cast<std::uint8_t>(~mask & 0xf)});
    std::vector<std::uint32_t> operand = declared(2, reg, mask);
    declare({opcodeToken(101, 1 + operand.size())});
    declare(operand);
    return *this;
}

Program& Program::outputPosition(std::uint32_t reg) {
    _outputs.push_back({"SV_Position", 0, 1, 3, reg, 0xf, 0});
    std::vector<std::uint32_t> operand = declared(2, reg, 0xf);
    declare({opcodeToken(103, 2 + operand.size())});
    declare(operand);
    declare({1});
    return *this;
}

Program& Program::constants(std::uint32_t slot, std::uint32_t registers, bool dynamic) {
    Operand op = cb(slot, registers);
    declare({opcodeToken(89, 4, dynamic ? 1u << 11 : 0)});
    declare(encode(op));
    return *this;
}

Program& Program::sampler(std::uint32_t slot) {
    declare({opcodeToken(90, 3)});
    declare(encode(smp(slot)));
    return *this;
}

Program& Program::texture2d(std::uint32_t slot) {
    Operand op = tex(slot);
    op.components = 0;
    constexpr std::uint32_t kTexture2d = 3;
    constexpr std::uint32_t kFloatReturns = 0x5555;
    declare({opcodeToken(88, 4, kTexture2d << 11)});
    declare(encode(op));
    declare({kFloatReturns});
    return *this;
}

Program& Program::temps(std::uint32_t count) {
    declare({opcodeToken(104, 2), count});
    return *this;
}

Program& Program::op(Opcode opcode, const Operand& dst, std::initializer_list<Operand> sources,
                     bool saturate) {
    Operand written = dst;
    if (written.selection != 0) {
        written.selection = 0;
        written.mask = 0xf;
    }
    std::vector<std::uint32_t> operands = encode(written);
    for (const Operand& s : sources) {
        const std::vector<std::uint32_t> tokens = encode(s);
        operands.insert(operands.end(), tokens.begin(), tokens.end());
    }
    _code.push_back(opcodeToken(opcode, 1 + operands.size(), saturate ? 1u << 13 : 0));
    _code.insert(_code.end(), operands.begin(), operands.end());
    return *this;
}

Program& Program::sample(const Operand& d, const Operand& uv, std::uint32_t texture,
                         std::uint32_t samplerSlot) {
    return op(kSample, d, {uv, tex(texture), smp(samplerSlot)});
}

Program& Program::discardNonZero(const Operand& test) {
    const std::vector<std::uint32_t> operand = encode(test);
    _code.push_back(opcodeToken(kDiscard, 1 + operand.size(), 1u << 18));
    _code.insert(_code.end(), operand.begin(), operand.end());
    return *this;
}

Program& Program::ret() {
    _code.push_back(opcodeToken(kRet, 1));
    return *this;
}

std::vector<std::uint8_t> Program::build() const {
    ByteWriter program;
    program.u32(static_cast<std::uint32_t>(_stage) << 16 | 4u << 4);
    program.u32(static_cast<std::uint32_t>(2 + 1 + _declarations.size() + _code.size()));
    constexpr std::uint32_t kRefactoringAllowed = 1u << 11;
    program.u32(opcodeToken(106, 1, kRefactoringAllowed));
    for (std::uint32_t t : _declarations) {
        program.u32(t);
    }
    for (std::uint32_t t : _code) {
        program.u32(t);
    }
    return dxbcContainer(
        {{"ISGN", signatureChunk(_inputs)}, {"OSGN", signatureChunk(_outputs)}, {"SHDR", program.bytes()}});
}

} // namespace Sm4

} // namespace TestSupport
