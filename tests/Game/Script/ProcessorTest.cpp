#include "Game/Script/Processor.h"

#include "Game/Context/ScriptVariable.h"
#include "SampleGame/Writers/FlowCodeWriter.h"
#include "tests/Game/Script/FlowTestVariables.h"
#include "tests/support/ErrorLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using TestSupport::FlowCodeWriter;

namespace {

class RecordingLogger : public lamia::detail::instruction_logger_base {
public:
    void log(std::uint32_t index) override { indices.push_back(index); }
    std::vector<std::uint32_t> indices;
};

// A set of n instructions that count their runs; instruction 0 takes one 4-byte argument.
class CountingSet : public lamia::instruction_set<CountingSet> {
public:
    struct Args {
        std::int32_t value;
    };
    class Count : public lamia::instruction<Count, Args> {
    public:
        void operate(const Args& args) {
            ++runs;
            last = args.value;
        }
        int runs = 0;
        std::int32_t last = 0;
    };

    explicit CountingSet(unsigned n) : _n(n), _items(n) {}
    unsigned count() const override { return _n; }
    lamia::detail::instruction* get(unsigned index) override { return &_items[index]; }
    Count& at(unsigned index) { return _items[index]; }

private:
    unsigned _n;
    std::vector<Count> _items;
};

struct Machine {
    explicit Machine(unsigned setSize = 0) : set(setSize), processor(table.data(), set, &store, &logger) {
        variables.declare(store, {"F", "X", "Y", "Z"});
    }
    bool run(const std::vector<std::uint8_t>& code, std::uint32_t entry = 0) {
        return processor.run({code.data(), static_cast<std::uint32_t>(code.size())}, code.data() + entry);
    }

    ScriptVariable store;
    FlowTest::Variables variables;
    RecordingLogger logger;
    CountingSet set;
    std::array<lamia::detail::instruction*, lamia::processor::kCapacity> table{};
    lamia::processor processor;
};

std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> list, const char* tail,
                                std::size_t tailSize) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t w : list) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
        }
    }
    bytes.insert(bytes.end(), tail, tail + tailSize);
    return bytes;
}

} // namespace

TEST(LamiaProcessor, WorkedBlockSetsXOnlyWhenTheFlagIsOne) {
    const std::vector<std::uint8_t> code =
        words({0x7, 0x20, 0x1, 0x1C, 0x60000002, 0x12, 0x5, 0x1}, "F\0X\0", 4);
    for (std::uint8_t flag : {1, 0}) {
        Machine m;
        FlowTest::write<std::uint8_t>(m.store, "F", flag);
        FlowTest::write<std::int32_t>(m.store, "X", 77);
        ASSERT_TRUE(m.run(code));
        EXPECT_EQ(FlowTest::read<std::int32_t>(m.store, "X"), flag == 1 ? 5 : 77);
        // Logged as opcode - 2: if_test (5), mov (0) when taken, end (0xFFFFFFFF).
        const std::vector<std::uint32_t> expected = flag == 1 ? std::vector<std::uint32_t>{5, 0, 0xFFFFFFFFu}
                                                              : std::vector<std::uint32_t>{5, 0xFFFFFFFFu};
        EXPECT_EQ(m.logger.indices, expected);
        EXPECT_EQ(m.processor.program_counter(), code.data() + 0x1C);
    }
}

TEST(LamiaProcessor, NoOperationsAdvanceFourBytesEach) {
    Machine m;
    const auto code = FlowCodeWriter().nop().nop().nop().end().build();
    ASSERT_TRUE(m.run(code));
    EXPECT_EQ(m.logger.indices,
              (std::vector<std::uint32_t>{0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFFu}));
    EXPECT_EQ(m.processor.program_counter(), code.data() + 12);
}

TEST(LamiaProcessor, IfComparesAtTheOperandTypeAndNaNOnlyDiffers) {
    struct Case {
        FlowCodeWriter::Type type;
        FlowCodeWriter::Compare compare;
        std::uint32_t variable;
        std::uint32_t immediate;
        bool holds;
    };
    const std::uint32_t nan = 0x7FC00000u;
    const std::uint32_t one = 0x3F800000u;
    const Case cases[] = {
        {FlowCodeWriter::kU8, FlowCodeWriter::kLt, 0x80, 0x10, false}, // unsigned 128 < 16
        {FlowCodeWriter::kI8, FlowCodeWriter::kLt, 0x80, 0x10, true},  // -128 < 16
        {FlowCodeWriter::kI16, FlowCodeWriter::kGe, 0x8000, 0x1, false},
        {FlowCodeWriter::kI32, FlowCodeWriter::kLe, 0xFFFFFFFFu, 0, true},
        {FlowCodeWriter::kF32, FlowCodeWriter::kNe, nan, one, true},
        {FlowCodeWriter::kF32, FlowCodeWriter::kEq, nan, nan, false},
        {FlowCodeWriter::kF32, FlowCodeWriter::kLt, nan, one, false},
        {FlowCodeWriter::kF32, FlowCodeWriter::kLe, one, nan, false},
        {FlowCodeWriter::kF32, FlowCodeWriter::kGt, nan, one, false},
        {FlowCodeWriter::kF32, FlowCodeWriter::kGe, one, nan, false},
        {FlowCodeWriter::kF32, FlowCodeWriter::kGt, 0x40000000u, one, true},
    };
    for (const Case& c : cases) {
        Machine m;
        FlowTest::write<std::uint32_t>(m.store, "F", c.variable);
        const auto code = FlowCodeWriter()
                              .ifJump(c.type, c.compare, "F", c.immediate, "out")
                              .mov(FlowCodeWriter::kI32, "X", 1)
                              .label("out")
                              .end()
                              .build();
        ASSERT_TRUE(m.run(code));
        EXPECT_EQ(FlowTest::read<std::int32_t>(m.store, "X"), c.holds ? 1 : 0)
            << "type " << c.type << " compare " << c.compare << " variable " << c.variable;
    }
}

TEST(LamiaProcessor, ArithmeticWrapsAtTheWidthAndMovCopiesBits) {
    Machine m;
    FlowTest::write<std::int16_t>(m.store, "X", 32767);
    FlowTest::write<std::uint32_t>(m.store, "F", 0xAABBCC00u | 0xFF);
    FlowTest::write<float>(m.store, "Y", 1.5f);
    FlowTest::write<float>(m.store, "Z", 0.25f);
    const auto code = FlowCodeWriter()
                          .add(FlowCodeWriter::kI16, "X", 1)
                          .add(FlowCodeWriter::kU8, "F", 2) // only the first byte wraps
                          .addV(FlowCodeWriter::kF32, "Y", "Z")
                          .subV(FlowCodeWriter::kF32, "Y", "Z")
                          .subV(FlowCodeWriter::kF32, "Y", "Z")
                          .end()
                          .build();
    ASSERT_TRUE(m.run(code));
    EXPECT_EQ(FlowTest::read<std::int16_t>(m.store, "X"), -32768);
    EXPECT_EQ(FlowTest::read<std::uint32_t>(m.store, "F"), 0xAABBCC01u);
    EXPECT_EQ(FlowTest::read<float>(m.store, "Y"), 1.25f);

    Machine bits;
    const std::uint32_t pattern = 0x7FC00123u; // a NaN with a payload survives unchanged
    const auto copy = FlowCodeWriter()
                          .mov(FlowCodeWriter::kF32, "Y", pattern)
                          .movV(FlowCodeWriter::kI32, "Z", "Y")
                          .add(FlowCodeWriter::kI32, "X", 0xFFFFFFFFu)
                          .end()
                          .build();
    ASSERT_TRUE(bits.run(copy));
    EXPECT_EQ(FlowTest::read<std::uint32_t>(bits.store, "Y"), pattern);
    EXPECT_EQ(FlowTest::read<std::uint32_t>(bits.store, "Z"), pattern);
    EXPECT_EQ(FlowTest::read<std::int32_t>(bits.store, "X"), -1); // add of -1 subtracts
}

TEST(LamiaProcessor, BackwardJumpLoopsWithinTheRun) {
    Machine m;
    const auto code = FlowCodeWriter()
                          .label("top")
                          .add(FlowCodeWriter::kI32, "X", 1)
                          .ifJump(FlowCodeWriter::kI32, FlowCodeWriter::kGe, "X", 5, "top")
                          .end()
                          .build();
    ASSERT_TRUE(m.run(code));
    EXPECT_EQ(FlowTest::read<std::int32_t>(m.store, "X"), 5);
}

TEST(LamiaProcessor, SetInstructionsFollowTheBuiltinsAndSkipTheirArguments) {
    Machine m(3);
    EXPECT_EQ(m.processor.entry_count(), 9u);
    const auto code = FlowCodeWriter().command(0, {42}).command(0, {7}).end().build();
    ASSERT_TRUE(m.run(code));
    EXPECT_EQ(m.set.at(0).runs, 2);
    EXPECT_EQ(m.set.at(0).last, 7);
    EXPECT_EQ(m.set.at(0).running_processor(), &m.processor);
}

TEST(LamiaProcessor, DamagedCodeStopsTheRunBeforeAnythingChanges) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> code;
    };
    const auto withWord = [](std::uint32_t header) {
        return FlowCodeWriter().word(header).word(0).word(0).word(0).end().build();
    };
    std::vector<Case> cases = {
        {"opcode past the table", withWord(8)}, // a processor without commands
        {"operand type 5", withWord(0xA0000002u)},
        {"comparison code 6",
         FlowCodeWriter().word(0x18000007u).word(12).word(0).word(0).word(0x58).end().build()},
        {"name offset outside", FlowCodeWriter().word(0x60000002u).word(0x1000).word(5).end().build()},
        {"negative name offset", FlowCodeWriter().word(0x60000002u).word(0xFFFFFF00u).word(5).end().build()},
        {"jump outside", words({0x60000007u, 20, 9, 0x1000, 1}, "X\0\0\0", 4)},
        {"no end", FlowCodeWriter().nop().nop().build()},
        {"arguments cut", FlowCodeWriter().word(0x60000002u).build()},
    };
    // A name that runs to the end of the block without its NUL.
    std::vector<std::uint8_t> open = FlowCodeWriter().word(0x60000002u).word(16).word(5).end().build();
    open.push_back('X');
    cases.push_back({"name without its end", open});

    for (const Case& c : cases) {
        Machine m;
        FlowTest::write<std::int32_t>(m.store, "X", 3);
        const std::string out = TestSupport::errorLinesOf([&] { EXPECT_FALSE(m.run(c.code)) << c.what; });
        EXPECT_NE(out.find("lamia: run stopped"), std::string::npos) << c.what;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.what;
        EXPECT_EQ(FlowTest::read<std::int32_t>(m.store, "X"), 3) << c.what;
    }

    // Two damaged blocks run in turn every frame: each block's fault is told once.
    Machine m;
    TestSupport::captureErrorLines();
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_FALSE(m.run(cases[0].code));
        EXPECT_FALSE(m.run(cases[1].code));
    }
    const std::string out = TestSupport::capturedErrorLines();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
}

TEST(LamiaProcessor, EndlessLoopStopsAtTheCapAndAnUndeclaredNameStopsTheRun) {
    Machine m;
    const auto loop = FlowCodeWriter()
                          .label("top")
                          .nop()
                          .ifJump(FlowCodeWriter::kI32, FlowCodeWriter::kEq, "X", 1, "top")
                          .end()
                          .build();
    TestSupport::captureErrorLines();
    EXPECT_FALSE(m.run(loop));
    EXPECT_NE(TestSupport::capturedErrorLines().find("cap"), std::string::npos);
    EXPECT_EQ(m.logger.indices.size(), lamia::processor::kInstructionCap);

    // A jump to its own header is no jump: the run goes on.
    const auto self = FlowCodeWriter()
                          .label("here")
                          .ifJump(FlowCodeWriter::kI32, FlowCodeWriter::kEq, "X", 1, "here")
                          .end()
                          .build();
    EXPECT_TRUE(m.run(self));

    const auto unknown = FlowCodeWriter()
                             .mov(FlowCodeWriter::kI32, "X", 4)
                             .mov(FlowCodeWriter::kI32, "Undeclared", 1)
                             .mov(FlowCodeWriter::kI32, "Y", 4)
                             .end()
                             .build();
    TestSupport::captureErrorLines();
    EXPECT_FALSE(m.run(unknown));
    EXPECT_NE(TestSupport::capturedErrorLines().find("does not declare"), std::string::npos);
    EXPECT_EQ(FlowTest::read<std::int32_t>(m.store, "X"), 4);
    EXPECT_EQ(FlowTest::read<std::int32_t>(m.store, "Y"), 0) << "the run stopped there";
}

TEST(LamiaProcessor, ASetBeyondTheTableIsRefused) {
    TestSupport::captureErrorLines();
    Machine m(76);
    EXPECT_NE(TestSupport::capturedErrorLines().find("refused"), std::string::npos);
    EXPECT_EQ(m.processor.entry_count(), lamia::processor::kBuiltins);
    Machine full(75);
    EXPECT_EQ(full.processor.entry_count(), lamia::processor::kCapacity);
}

TEST(LamiaProcessor, AnAccessWiderThanWhatIsLeftOfTheRegionStopsTheRun) {
    // "G" is a flag in the last byte of its region; the byte after the region must never change.
    TestSupport::ScriptVariableBlobWriter blob;
    blob.i16("H", 0).flag("G", 0);
    const std::vector<std::uint8_t> bytes = blob.build();
    alignas(16) std::array<std::uint8_t, 8> memory{};
    memory.fill(0xEE);
    ScriptVariable store;
    ASSERT_EQ(store.RegisterRegion(bytes.data(), static_cast<std::uint32_t>(bytes.size()), memory.data(), 3),
              2u);
    RecordingLogger logger;
    CountingSet set(0);
    std::array<lamia::detail::instruction*, lamia::processor::kCapacity> table{};
    lamia::processor processor(table.data(), set, &store, &logger);
    const auto run = [&](std::uint32_t header) {
        const std::vector<std::uint8_t> code = words({header, 16, 0x01020304u, 1}, "G\0\0\0", 4);
        return processor.run({code.data(), static_cast<std::uint32_t>(code.size())}, code.data());
    };

    TestSupport::captureErrorLines();
    EXPECT_FALSE(run(0x60000002u)); // mov, 32-bit
    EXPECT_FALSE(run(0x40000002u)); // mov, 16-bit
    const std::string out = TestSupport::capturedErrorLines();
    EXPECT_NE(out.find("past its region"), std::string::npos) << out;
    EXPECT_EQ(memory[2], 0);
    EXPECT_EQ(memory[3], 0xEE);

    EXPECT_TRUE(run(0x00000002u)); // mov, 8-bit: fits
    EXPECT_EQ(memory[2], 0x04);
    EXPECT_EQ(memory[3], 0xEE);
}
