#include "Game/Script/Processor.h"

#include "Game/Context/ScriptVariable.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace lamia {

namespace detail {
namespace {

template <typename T> T load(const std::uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <typename T> void storeValue(std::uint8_t* p, T value) {
    std::memcpy(p, &value, sizeof(T));
}

template <std::size_t Width> void moveBytes(std::uint8_t* slot, const std::uint8_t* value) {
    std::memmove(slot, value, Width);
}

// Integers wrap at their width: the sum is taken unsigned.
template <typename U> void addWrapped(std::uint8_t* slot, const std::uint8_t* value) {
    storeValue<U>(slot, static_cast<U>(load<U>(slot) + load<U>(value)));
}
template <typename U> void subtractWrapped(std::uint8_t* slot, const std::uint8_t* value) {
    storeValue<U>(slot, static_cast<U>(load<U>(slot) - load<U>(value)));
}
void addFloat(std::uint8_t* slot, const std::uint8_t* value) {
    storeValue<float>(slot, load<float>(slot) + load<float>(value));
}
void subtractFloat(std::uint8_t* slot, const std::uint8_t* value) {
    storeValue<float>(slot, load<float>(slot) - load<float>(value));
}

// With a NaN, only "not equal" holds: the IEEE comparisons already answer so.
template <typename T> std::array<typed_compare, 6> comparisons() {
    return {
        [](const std::uint8_t* a, const std::uint8_t* b) { return load<T>(a) == load<T>(b); },
        [](const std::uint8_t* a, const std::uint8_t* b) { return load<T>(a) != load<T>(b); },
        [](const std::uint8_t* a, const std::uint8_t* b) { return load<T>(a) < load<T>(b); },
        [](const std::uint8_t* a, const std::uint8_t* b) { return load<T>(a) <= load<T>(b); },
        [](const std::uint8_t* a, const std::uint8_t* b) { return load<T>(a) > load<T>(b); },
        [](const std::uint8_t* a, const std::uint8_t* b) { return load<T>(a) >= load<T>(b); },
    };
}

} // namespace

const std::array<typed_store, 5> g_moveTable = {&moveBytes<1>, &moveBytes<1>, &moveBytes<2>, &moveBytes<4>,
                                                &moveBytes<4>};
const std::array<typed_store, 5> g_addTable = {&addWrapped<std::uint8_t>, &addWrapped<std::uint8_t>,
                                               &addWrapped<std::uint16_t>, &addWrapped<std::uint32_t>,
                                               &addFloat};
const std::array<typed_store, 5> g_subtractTable = {
    &subtractWrapped<std::uint8_t>, &subtractWrapped<std::uint8_t>, &subtractWrapped<std::uint16_t>,
    &subtractWrapped<std::uint32_t>, &subtractFloat};
const std::array<std::array<typed_compare, 6>, 5> g_compareTable = {
    comparisons<std::uint8_t>(), comparisons<std::int8_t>(), comparisons<std::int16_t>(),
    comparisons<std::int32_t>(), comparisons<float>()};

} // namespace detail

namespace {

constexpr std::uint32_t kEndOpcode = 1;
constexpr std::uint32_t kIfIndex = 5;
constexpr std::uint32_t kOperandTypes = 5;
constexpr std::uint32_t kComparisons = 6;

} // namespace

processor::processor(detail::instruction** table, detail::instruction_set& set, ScriptVariable* variables,
                     detail::instruction_logger_base* logger)
    : _table(table), _logger(logger), _variables(variables) {
    append(&_mov);
    append(&_movV);
    append(&_add);
    append(&_addV);
    append(&_subV);
    append(&_if);
    const unsigned count = set.count();
    if (count > _capacity - kBuiltins) {
        ErrorPrintf("lamia: an instruction set of %u instructions is refused (at most %u)\n", count,
                    _capacity - kBuiltins);
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        append(set.get(i));
    }
}

std::uint32_t processor::header() const {
    return Xellib::loadU32(_programCounter);
}

void processor::refuse(const char* what) const {
    throw bad_instruction(what);
}

void processor::jump(std::int32_t offset) {
    const std::int64_t target = (_programCounter - _block.base) + static_cast<std::int64_t>(offset);
    if (target < 0 || !Xellib::fitsInImage(static_cast<std::uint64_t>(target), 4, _block.size)) {
        refuse("jump leaves the code block");
    }
    _programCounter = _block.base + target;
}

const char* processor::text_at(std::int32_t offset) const {
    const std::int64_t at = (_programCounter - _block.base) + static_cast<std::int64_t>(offset);
    if (at < 0 || at >= static_cast<std::int64_t>(_block.size)) {
        refuse("name outside the code block");
    }
    const void* end = std::memchr(_block.base + at, 0, _block.size - static_cast<std::uint32_t>(at));
    if (end == nullptr) {
        refuse("name runs past the code block");
    }
    return reinterpret_cast<const char*>(_block.base + at);
}

std::uint8_t* processor::variable_at(std::int32_t offset) const {
    const std::uint32_t width =
        ScriptVariable::TypeWidth(static_cast<std::uint8_t>(operand_type_of(header())));
    const char* name = text_at(offset);
    void* slot = nullptr;
    try {
        slot = _variables->At(name, width);
    } catch (const std::out_of_range&) {
        refuse("a variable the store does not declare");
    }
    if (slot == nullptr) {
        refuse("variable access runs past its region");
    }
    return static_cast<std::uint8_t*>(slot);
}

bool processor::firstReport(const code_block& block, const std::uint8_t* fault) {
    for (auto& [base, reported] : _reportedFaults) {
        if (base == block.base) {
            const bool first = reported != fault;
            reported = fault;
            return first;
        }
    }
    _reportedFaults.emplace_back(block.base, fault);
    return true;
}

bool processor::run(const code_block& block, const std::uint8_t* entry) {
    _block = block;
    if (entry < block.base ||
        !Xellib::fitsInImage(static_cast<std::uint64_t>(entry - block.base), 4, block.size)) {
        if (firstReport(block, entry)) {
            ErrorPrintf("lamia: entry outside the code block\n");
        }
        return false;
    }
    _programCounter = entry;
    for (std::uint32_t executed = 0;; ++executed) {
        const std::uint32_t at = static_cast<std::uint32_t>(_programCounter - block.base);
        try {
            if (executed == kInstructionCap) {
                refuse("instruction cap reached: the script does not end");
            }
            if (!Xellib::fitsInImage(at, 4, block.size)) {
                refuse("code runs past the block");
            }
            const std::uint32_t word = header();
            const std::uint32_t opcode = opcode_of(word);
            _logger->log(opcode - 2u);
            if (opcode == kEndOpcode) {
                return true;
            }
            if (opcode == 0) {
                _programCounter += 4;
                continue;
            }
            const std::uint32_t index = opcode - 2u;
            if (index >= _count) {
                refuse("unknown opcode");
            }
            if (index < kBuiltins && operand_type_of(word) >= kOperandTypes) {
                refuse("bad operand type");
            }
            if (index == kIfIndex && comparison_of(word) >= kComparisons) {
                refuse("bad comparison");
            }
            detail::instruction* entryInstruction = _table[index];
            const std::int32_t size = entryInstruction->argument_size();
            if (!Xellib::fitsInImage(at + 4ull, static_cast<std::uint64_t>(size), block.size)) {
                refuse("arguments run past the block");
            }
            const std::uint8_t* before = _programCounter;
            entryInstruction->execute(this, before + 4);
            if (_programCounter == before) {
                _programCounter += 4 + size;
            }
        } catch (const bad_instruction& fault) {
            if (!firstReport(block, block.base + at)) {
                return false;
            }
            ErrorPrintf("lamia: run stopped at offset 0x%X (header 0x%08X): %s\n", at,
                        Xellib::fitsInImage(at, 4, block.size) ? Xellib::loadU32(block.base + at) : 0u,
                        fault.what());
            return false;
        }
    }
}

} // namespace lamia
