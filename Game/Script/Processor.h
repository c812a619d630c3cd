#pragma once

#include "Game/Script/Lamia.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class ScriptVariable;

namespace lamia {

// The code block a run stays inside: a pack entry's bytes.
struct code_block {
    const std::uint8_t* base = nullptr;
    std::uint32_t size = 0;
};

// Header fields of an instruction word.
constexpr std::uint32_t opcode_of(std::uint32_t header) {
    return header & 0xFFFFu;
}
constexpr std::uint32_t comparison_of(std::uint32_t header) {
    return (header >> 26) & 0x7u;
}
constexpr std::uint32_t operand_type_of(std::uint32_t header) {
    return header >> 29;
}

namespace detail {

// The six variable instructions over a variable store, table entries 0 to 5 of every processor.
template <typename Store> struct processor_variable_binder {
    struct popular_args {
        std::int32_t name;
        std::uint32_t value;
    };
    struct var_to_var_args {
        std::int32_t destination;
        std::int32_t source;
    };
    struct if_args {
        std::int32_t name;
        std::uint32_t value;
        std::int32_t jump;
    };

    class mov : public lamia::instruction<mov, popular_args> {
    public:
        void operate(const popular_args& args);
    };
    class mov_v : public lamia::instruction<mov_v, var_to_var_args> {
    public:
        void operate(const var_to_var_args& args);
    };
    class add : public lamia::instruction<add, popular_args> {
    public:
        void operate(const popular_args& args);
    };
    class add_v : public lamia::instruction<add_v, var_to_var_args> {
    public:
        void operate(const var_to_var_args& args);
    };
    class sub_v : public lamia::instruction<sub_v, var_to_var_args> {
    public:
        void operate(const var_to_var_args& args);
    };
    // "if" is taken by the language: the conditional jump.
    class if_test : public lamia::instruction<if_test, if_args> {
    public:
        void operate(const if_args& args);
    };
};

// Typed operations on a slot, indexed by operand type (0..4); value points at the immediate or the
// source slot.
using typed_store = void (*)(std::uint8_t* slot, const std::uint8_t* value);
using typed_compare = bool (*)(const std::uint8_t* slot, const std::uint8_t* value);
extern const std::array<typed_store, 5> g_moveTable;
extern const std::array<typed_store, 5> g_addTable;
extern const std::array<typed_store, 5> g_subtractTable;
// Six comparisons per operand type: equal, not equal, less, less or equal, greater, greater or equal.
extern const std::array<std::array<typed_compare, 6>, 5> g_compareTable;

} // namespace detail

// Runs one code block from an entry address to its end instruction. Everything read from the block is
// checked against it: a bad instruction stops the run with one log line (not repeated while the same
// instruction keeps failing), and so does a run longer than kInstructionCap instructions. Update thread;
// one processor per instruction set.
class processor {
public:
    using binder = detail::processor_variable_binder<ScriptVariable>;

    static constexpr unsigned kCapacity = 81;
    static constexpr unsigned kBuiltins = 6;
    // Far beyond any stage script's frame; a loop that never ends stops here instead of the game.
    static constexpr std::uint32_t kInstructionCap = 1000000;

    // table holds kCapacity entries and outlives the processor. A set of more than kCapacity - 6
    // instructions is refused (logged): the table then holds the built-ins only.
    processor(detail::instruction** table, detail::instruction_set& set, ScriptVariable* variables,
              detail::instruction_logger_base* logger);
    processor(const processor&) = delete;
    processor& operator=(const processor&) = delete;

    // Runs from entry (inside block) to the end instruction; false when the run was stopped.
    bool run(const code_block& block, const std::uint8_t* entry);

    // For the running instruction.
    const std::uint8_t* program_counter() const { return _programCounter; }
    std::uint32_t header() const;
    // Moves the program counter by offset from the running header; the target must hold a header
    // inside the block.
    void jump(std::int32_t offset);
    // The NUL-terminated text at offset from the running header, which must end inside the block.
    const char* text_at(std::int32_t offset) const;
    // The slot of the name at offset, refused when the store does not declare the name or an access of
    // the current operand type would run past its region.
    std::uint8_t* variable_at(std::int32_t offset) const;

    ScriptVariable* variables() const { return _variables; }
    unsigned entry_count() const { return _count; }

private:
    void append(detail::instruction* entry) { _table[_count++] = entry; }
    [[noreturn]] void refuse(const char* what) const;

    detail::instruction** _table;
    unsigned _capacity = kCapacity;
    unsigned _count = 0;
    const std::uint8_t* _programCounter = nullptr;
    detail::instruction_logger_base* _logger;
    binder::mov _mov;
    binder::mov_v _movV;
    binder::add _add;
    binder::add_v _addV;
    binder::sub_v _subV;
    binder::if_test _if;
    ScriptVariable* _variables;
    code_block _block;
    // Tells a fault unless it is the one last told for the same block: blocks run every frame.
    bool firstReport(const code_block& block, const std::uint8_t* fault);

    // Per block (its base): where its last reported fault stood.
    std::vector<std::pair<const std::uint8_t*, const std::uint8_t*>> _reportedFaults;
};

namespace detail {

template <typename Store> void processor_variable_binder<Store>::mov::operate(const popular_args& args) {
    processor& p = *this->_processor;
    const std::uint32_t type = operand_type_of(p.header());
    std::uint8_t* slot = p.variable_at(args.name);
    g_moveTable[type](slot, reinterpret_cast<const std::uint8_t*>(&args.value));
}

template <typename Store> void processor_variable_binder<Store>::add::operate(const popular_args& args) {
    processor& p = *this->_processor;
    const std::uint32_t type = operand_type_of(p.header());
    std::uint8_t* slot = p.variable_at(args.name);
    g_addTable[type](slot, reinterpret_cast<const std::uint8_t*>(&args.value));
}

template <typename Store> void processor_variable_binder<Store>::mov_v::operate(const var_to_var_args& args) {
    processor& p = *this->_processor;
    const std::uint32_t type = operand_type_of(p.header());
    const std::uint8_t* source = p.variable_at(args.source);
    g_moveTable[type](p.variable_at(args.destination), source);
}

template <typename Store> void processor_variable_binder<Store>::add_v::operate(const var_to_var_args& args) {
    processor& p = *this->_processor;
    const std::uint32_t type = operand_type_of(p.header());
    const std::uint8_t* source = p.variable_at(args.source);
    g_addTable[type](p.variable_at(args.destination), source);
}

template <typename Store> void processor_variable_binder<Store>::sub_v::operate(const var_to_var_args& args) {
    processor& p = *this->_processor;
    const std::uint32_t type = operand_type_of(p.header());
    const std::uint8_t* source = p.variable_at(args.source);
    g_subtractTable[type](p.variable_at(args.destination), source);
}

template <typename Store> void processor_variable_binder<Store>::if_test::operate(const if_args& args) {
    processor& p = *this->_processor;
    const std::uint32_t header = p.header();
    const std::uint8_t* slot = p.variable_at(args.name);
    const bool holds = g_compareTable[operand_type_of(header)][comparison_of(header)](
        slot, reinterpret_cast<const std::uint8_t*>(&args.value));
    if (!holds) {
        p.jump(args.jump);
    }
}

} // namespace detail

} // namespace lamia
