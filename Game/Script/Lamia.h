#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>

// The flow-script machine: instructions, instruction sets and the loggers a processor reports to.
namespace lamia {

class processor;

// An instruction the processor cannot run (bad opcode, operand type, comparison or offset); the run
// stops at it.
class bad_instruction : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The argument block of an instruction without arguments.
struct null_args {};

namespace detail {

class instruction {
public:
    virtual ~instruction() = default;
    // Bytes of the argument block that follows the 4-byte header.
    virtual std::int32_t argument_size() const = 0;
    // args points at header + 4; the processor has checked that argument_size() bytes lie there.
    virtual void execute(processor* running, const std::uint8_t* args) = 0;
};

class instruction_set {
public:
    virtual ~instruction_set() = default;
    virtual unsigned count() const = 0;
    virtual instruction* get(unsigned index) = 0;
};

class instruction_logger_base {
public:
    virtual ~instruction_logger_base() = default;
    // The table index of every instruction run: opcode - 2 (no-operation and end wrap around).
    virtual void log(std::uint32_t index) = 0;
};

class dontworking_logger : public instruction_logger_base {
public:
    void log(std::uint32_t) override {}
};

template <typename Args> constexpr std::int32_t args_size() {
    if constexpr (std::is_same_v<Args, null_args>) {
        return 0;
    } else {
        return static_cast<std::int32_t>(sizeof(Args));
    }
}

} // namespace detail

// An instruction whose Operation (the derived class) runs on its argument block read as Args, an
// aggregate of little-endian 32-bit fields.
template <typename Operation, typename Args> class instruction : public detail::instruction {
public:
    static_assert(std::is_trivially_copyable_v<Args>);
    static_assert(detail::args_size<Args>() % 4 == 0);

    std::int32_t argument_size() const override { return detail::args_size<Args>(); }

    void execute(processor* running, const std::uint8_t* args) override {
        _processor = running;
        Args read{};
        if constexpr (detail::args_size<Args>() != 0) {
            static_assert(std::endian::native == std::endian::little);
            std::memcpy(&read, args, sizeof(Args));
        }
        static_cast<Operation*>(this)->operate(read);
    }

    processor* running_processor() const { return _processor; }

protected:
    processor* _processor = nullptr;
};

// A set over its derived class; the set's instructions follow the built-ins in the processor's table.
template <typename Derived> class instruction_set : public detail::instruction_set {};

} // namespace lamia
