/*
 * Assembles bytecode as little-endian 32-bit words, beginning with a table of entry offsets.
 * Instructions are appended at once, while names and jump labels are left as zero words with a fix
 * recorded for each. build() resolves the fixes on a copy of the code, so a label may be defined
 * after the jump that uses it. Names go into a pool of zero-terminated texts behind the code.
 */
#include "SampleGame/Writers/FlowCodeWriter.h"

#include <cstring>
#include <stdexcept>

namespace TestSupport {

namespace {

// Stores the lowest byte first, so 0x12345678 becomes 78 56 34 12. The four bytes must already
// exist, as nothing is resized here.
void storeWord(std::vector<std::uint8_t>& bytes, std::uint32_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

FlowCodeWriter::FlowCodeWriter(int entries) : _entries(entries) {
    // Entry slots stay 0 until entry() fills them, and the first instruction follows directly
    // after the table.
    _code.resize(4 * static_cast<std::size_t>(entries), 0);
}

FlowCodeWriter& FlowCodeWriter::entry(int k) {
    // Points slot k at the next instruction to be written. k must be from 0 to one less than the
    // entry count, because the slot is not checked.
    storeWord(_code, 4 * static_cast<std::uint32_t>(k), position());
    return *this;
}

FlowCodeWriter& FlowCodeWriter::label(const std::string& name) {
    // Using a name again moves the label, and every jump to it then goes to the last position.
    _labels[name] = position();
    return *this;
}

void FlowCodeWriter::put(std::uint32_t value) {
    const std::uint32_t at = position();
    _code.resize(_code.size() + 4);
    storeWord(_code, at, value);
}

void FlowCodeWriter::nameAt(std::uint32_t header, const std::string& text) {
    // The fix must be recorded before put(), while position() is still that of the placeholder
    // word.
    _fixes.push_back({position(), header, false, text});
    put(0);
}

FlowCodeWriter& FlowCodeWriter::word(std::uint32_t value) {
    put(value);
    return *this;
}

FlowCodeWriter& FlowCodeWriter::nop() {
    put(0);
    return *this;
}

FlowCodeWriter& FlowCodeWriter::end() {
    put(1);
    return *this;
}

FlowCodeWriter& FlowCodeWriter::variableOp(std::uint32_t opcode, Type type, const std::string& name,
                                           std::uint32_t value) {
    const std::uint32_t header = position();
    // The type sits in the bits from 29 up, above the opcode. ifJump also places its comparison
    // from bit 26.
    put(opcode | (static_cast<std::uint32_t>(type) << 29));
    nameAt(header, name);
    put(value);
    return *this;
}

FlowCodeWriter& FlowCodeWriter::pairOp(std::uint32_t opcode, Type type, const std::string& destination,
                                       const std::string& source) {
    const std::uint32_t header = position();
    put(opcode | (static_cast<std::uint32_t>(type) << 29));
    nameAt(header, destination);
    nameAt(header, source);
    return *this;
}

FlowCodeWriter& FlowCodeWriter::mov(Type type, const std::string& name, std::uint32_t value) {
    return variableOp(2, type, name, value);
}

FlowCodeWriter& FlowCodeWriter::movFloat(const std::string& name, float value) {
    std::uint32_t bits;
    // The operand carries the float's bit pattern, not a converted integer: 1.0f is stored as
    // 0x3F800000.
    std::memcpy(&bits, &value, 4);
    return variableOp(2, kF32, name, bits);
}

FlowCodeWriter& FlowCodeWriter::add(Type type, const std::string& name, std::uint32_t value) {
    return variableOp(4, type, name, value);
}

FlowCodeWriter& FlowCodeWriter::movV(Type type, const std::string& destination, const std::string& source) {
    return pairOp(3, type, destination, source);
}

FlowCodeWriter& FlowCodeWriter::addV(Type type, const std::string& destination, const std::string& source) {
    return pairOp(5, type, destination, source);
}

FlowCodeWriter& FlowCodeWriter::subV(Type type, const std::string& destination, const std::string& source) {
    return pairOp(6, type, destination, source);
}

FlowCodeWriter& FlowCodeWriter::ifJump(Type type, Compare compare, const std::string& name,
                                       std::uint32_t value, const std::string& label) {
    const std::uint32_t header = position();
    put(7 | (static_cast<std::uint32_t>(compare) << 26) | (static_cast<std::uint32_t>(type) << 29));
    nameAt(header, name);
    put(value);
    _fixes.push_back({position(), header, true, label});
    put(0);
    return *this;
}

FlowCodeWriter& FlowCodeWriter::command(int index, const std::vector<Arg>& args) {
    const std::uint32_t header = position();
    // Opcodes 0 to 7 are taken by the built-in instructions above, so command 0 is written as 8.
    put(static_cast<std::uint32_t>(index + 8));
    for (const Arg& arg : args) {
        if (arg.isText) {
            nameAt(header, arg.content);
        } else {
            put(static_cast<std::uint32_t>(arg.value));
        }
    }
    return *this;
}

std::vector<std::uint8_t> FlowCodeWriter::build() const {
    std::vector<std::uint8_t> bytes = _code;
    std::map<std::string, std::uint32_t> pool;
    for (const Fix& fix : _fixes) {
        std::uint32_t target;
        if (fix.isLabel) {
            const auto it = _labels.find(fix.target);
            if (it == _labels.end()) {
                throw std::logic_error("FlowCodeWriter: unknown label " + fix.target);
            }
            target = it->second;
        } else {
            auto it = pool.find(fix.target);
            if (it == pool.end()) {
                // The first use of a name appends it and later uses share that copy. With 40 bytes
                // of code, "hp" is placed at 40 and the next new name at 43.
                it = pool.emplace(fix.target, static_cast<std::uint32_t>(bytes.size())).first;
                bytes.insert(bytes.end(), fix.target.begin(), fix.target.end());
                bytes.push_back(0);
            }
            target = it->second;
        }
        // Distances count from the instruction's first word, not from the operand. A jump at 24 to
        // a label at 40 stores 16; one back to 8 wraps to 0xFFFFFFF0, which is -16 as a signed
        // word.
        storeWord(bytes, fix.at, target - fix.header);
    }
    // Texts can end at any byte, so the image is padded to whole words: 43 bytes become 44.
    while (bytes.size() % 4 != 0) {
        bytes.push_back(0);
    }
    return bytes;
}

} // namespace TestSupport
