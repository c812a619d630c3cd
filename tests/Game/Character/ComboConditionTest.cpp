#include "Game/Character/ComboCondition.h"

#include <gtest/gtest.h>

#include "Game/Character/ActionComboComponent.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include <cstring>

namespace {

// A pad whose held buttons the test sets, as a derived pad (the AI's) would answer them.
struct PressPad : XelEngine::Component::InputPadBase {
    std::uint32_t getPress() const override { return press; }
    std::uint32_t press = 0;
};

// The pad is an engine component: it registers with the one component manager.
struct WithManager {
    WithManager() { XelEngine::setComponentManager(&manager); }
    ~WithManager() { XelEngine::setComponentManager(nullptr); }
    XelEngine::ComponentManager manager;
};

struct Row {
    const char* name;
    std::uint32_t pressMask; // 0 for the conditions that read no button
};

// Pad bits: 0 LUp, 1 LRight, 2 LDown, 3 LLeft, 4 RRight, 5 RUp, 6 RLeft, 7 RDown, 8 R1, 9 L1, 10 R2,
// 11 L2, 12 R3, 13 L3.
const Row kRows[] = {
    {"PressLUp", 1u << 0},
    {"PressLDown", 1u << 2},
    {"PressLLeft", 1u << 3},
    {"PressLRight", 1u << 1},
    {"PressL1", 1u << 9},
    {"PressL2", 1u << 11},
    {"PressL3", 1u << 13},
    {"PressRUp", 1u << 5},
    {"PressRDown", 1u << 7},
    {"PressRLeft", 1u << 6},
    {"PressRRight", 1u << 4},
    {"PressR1", 1u << 8},
    {"PressR2", 1u << 10},
    {"PressR3", 1u << 12},
    {"SnapL3Up", 0},
    {"SnapL3Down", 0},
    {"Cool", 0},
    {"Level", 0},
    {"MainBlood", 0},
    {"SubBlood", 0},
    {"Dash", 0},
    {"L1Reload", 0},
    {"R1Reload", 0},
};

TEST(ComboConditionTable, TwentyThreeNamedConditionsInOrder) {
    ASSERT_EQ(ComboConditionTable.size(), 23u);
    for (std::size_t i = 0; i < 23; ++i) {
        EXPECT_STREQ(ComboConditionTable[i]->GetName(), kRows[i].name) << i;
    }
}

TEST(ComboConditionTable, EachPressConditionReadsItsOwnBit) {
    CActionComboComponent combo;
    WithManager engine;
    PressPad pad;
    for (std::size_t bit = 0; bit < 16; ++bit) {
        pad.press = 1u << bit;
        for (std::size_t i = 0; i < 14; ++i) {
            std::int32_t value = -1;
            ComboConditionTable[i]->Evaluate(combo, pad, &value);
            EXPECT_EQ(value, (kRows[i].pressMask >> bit) & 1u) << kRows[i].name << " bit " << bit;
        }
    }
}

TEST(ConditionMonitor, BindsEvaluatesAndUnbindsTheTable) {
    CActionComboComponent combo;
    WithManager engine;
    PressPad pad;
    CConditionMonitorComponent* monitor = combo.CreateConditionMonitor(&pad);
    for (const Row& row : kRows) {
        const auto* bindings = combo.FindVariable(row.name);
        ASSERT_NE(bindings, nullptr) << row.name;
        ASSERT_EQ(bindings->size(), 1u);
        EXPECT_EQ((*bindings)[0].kind, 1);
        EXPECT_EQ(*(*bindings)[0].value, 0);
    }

    auto value = [&](const char* name) { return *(*combo.FindVariable(name))[0].value; };
    pad.press = 0x0003;
    combo.stickSnapTimers = {3.0f, 0.0f};
    combo.level = 7;
    combo.mainWeapon = 0x80000001u;
    combo.subWeapon = 2;
    combo.cool = 5;
    combo.dash = 0;
    combo.l1Reload = 1;
    combo.r1Reload = 0;
    monitor->Update();
    for (std::size_t i = 0; i < 14; ++i) {
        const bool on =
            std::strcmp(kRows[i].name, "PressLUp") == 0 || std::strcmp(kRows[i].name, "PressLRight") == 0;
        EXPECT_EQ(value(kRows[i].name), on ? 1 : 0) << kRows[i].name;
    }
    EXPECT_EQ(value("SnapL3Up"), 1);
    EXPECT_EQ(value("SnapL3Down"), 0); // reads only the second timer
    EXPECT_EQ(value("Level"), 7);      // passed on, not turned into a flag
    EXPECT_EQ(value("MainBlood"), static_cast<std::int32_t>(0x80000001u));
    EXPECT_EQ(value("SubBlood"), 2);
    EXPECT_EQ(value("Cool"), 1);
    EXPECT_EQ(value("Dash"), 0);
    EXPECT_EQ(value("L1Reload"), 1);
    EXPECT_EQ(value("R1Reload"), 0);

    combo.RemoveConditionMonitor();
    for (const Row& row : kRows) {
        EXPECT_EQ(combo.FindVariable(row.name), nullptr) << row.name;
    }
}

TEST(ComboCondition, StickSnapWindowIsAboveZeroUpToSix) {
    CActionComboComponent combo;
    WithManager engine;
    PressPad pad;
    const std::pair<float, int> cases[] = {{6.0f, 1}, {0.0f, 0}, {6.01f, 0}, {-1.0f, 0}, {0.001f, 1}};
    for (const auto& [timer, expected] : cases) {
        combo.stickSnapTimers = {0.0f, timer};
        std::int32_t up = -1;
        std::int32_t down = -1;
        ComboConditionTable[14]->Evaluate(combo, pad, &up);
        ComboConditionTable[15]->Evaluate(combo, pad, &down);
        EXPECT_EQ(down, expected) << timer;
        EXPECT_EQ(up, 0);
    }
    const CSnapCondition other("Other", 3);
    combo.stickSnapTimers = {3.0f, 3.0f};
    std::int32_t value = -1;
    other.Evaluate(combo, pad, &value);
    EXPECT_EQ(value, 0);
}

} // namespace
