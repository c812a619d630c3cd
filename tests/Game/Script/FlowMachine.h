/*
 * Gives command tests a ready processor over its own game context, variables and clocks, so that a
 * single command can be run and its answer read back. A test prepares state through the game or
 * the store and then calls ask.
 */
#pragma once

#include "Game/Context/GameCom.h"
#include "Game/Context/ScriptVariable.h"
#include "Game/Script/FlowSet.h"
#include "Game/Script/Processor.h"
#include "SampleGame/Writers/FlowCodeWriter.h"
#include "tests/Game/Script/FlowTestVariables.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace FlowTest {

// A processor over a set bound to two clocks of its own.
struct FlowMachine {
    FlowMachine() : set(&game, &stepTime, &stageTime), processor(table.data(), set, &store, &logger) {
        variables.declare(store, {"ReturnValue", "ComboNum", "BestComboNum", "BeatNum", "OpenTutorial03",
                                  "EnableCountFlowCommandFrame", "FlowCommandFrame", "PlayingDemo"});
    }

    // Runs one command and answers "ReturnValue" (-999 when it wrote none).
    std::int32_t ask(int command, const std::vector<TestSupport::FlowCodeWriter::Arg>& args = {}) {
        write<std::int32_t>(store, "ReturnValue", -999);
        // The closing end stops the run after the one command.
        const auto code = TestSupport::FlowCodeWriter().command(command, args).end().build();
        EXPECT_TRUE(processor.run({code.data(), static_cast<std::uint32_t>(code.size())}, code.data()));
        return read<std::int32_t>(store, "ReturnValue");
    }

    // Members are built in this order: game and store refer into context, set takes the addresses
    // of both clocks, and processor takes set, table, store and logger. Moving one above something
    // it uses would hand it an object that does not exist yet.
    std::unique_ptr<CGameCom> context = std::make_unique<CGameCom>();
    CGameCom& game = *context;
    ScriptVariable& store = game.GetVariables();
    Variables variables;
    float stepTime = 0.0f;
    float stageTime = 0.0f;
    FlowSet set;
    std::array<lamia::detail::instruction*, lamia::processor::kCapacity> table{};
    lamia::detail::dontworking_logger logger;
    lamia::processor processor;
};

} // namespace FlowTest
