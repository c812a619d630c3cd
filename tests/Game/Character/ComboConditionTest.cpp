/*
 * Checks how combo conditions turn pad bits, hub events and stick orders into integers that a
 * combo reads by name. The conditions are first evaluated directly through their table, then
 * through the monitor that the combo component holds while a player controls the character. Events
 * on the hub create or drop that monitor and change its state, its update writes the values, and
 * the combo's bindings expose them. The tests therefore send events first, update next and read
 * the bound slots last.
 */
#include "Game/Character/ComboCondition.h"

#include <gtest/gtest.h>

#include "Game/Character/ActionComboComponent.h"
#include "Game/Pawn/WeaponGroupe.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/Event.h"

#include <cstring>

namespace {

// A pad whose held buttons the test sets, as a derived pad (the AI's) would answer them.
struct PressPad : XelEngine::Component::InputPadBase {
    std::uint32_t getPress() const override { return press; }
    std::uint32_t press = 0;
};

// A character hub with its combo component; the pad is an engine component and registers with the
// one component manager.
struct ComboScope {
    // The manager has to be installed before the first createComponent call, because the
    // components made here register with it.
    ComboScope() {
        XelEngine::setComponentManager(&manager);
        combo = XelEngine::createComponent<CActionComboComponent>(false, &hub);
        pad = XelEngine::createComponent<PressPad>(false);
    }
    // Both components go while the manager is installed and the hub still exists. deleteQueued
    // then disposes of what the test left queued, before the global pointer is cleared.
    ~ComboScope() {
        delete combo;
        delete pad;
        manager.deleteQueued();
        XelEngine::setComponentManager(nullptr);
    }
    XelEngine::ComponentManager manager;
    CEvent hub;
    CActionComboComponent* combo = nullptr;
    PressPad* pad = nullptr;
};

// One expected entry of the condition table. Row i is compared with table entry i, and the tests
// rely on the fourteen button conditions standing first, so a new row has to take the same place
// in both.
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
    // An ASSERT, so that a table of another size ends the test before the loop can index past its
    // end.
    ASSERT_EQ(ComboConditionTable.size(), 23u);
    for (std::size_t i = 0; i < 23; ++i) {
        EXPECT_STREQ(ComboConditionTable[i]->GetName(), kRows[i].name) << i;
    }
}

TEST(ComboConditionTable, EachPressConditionReadsItsOwnBit) {
    ComboScope scope;
    // Sixteen bits are tried although the masks use only 0 to 13. With bit 14 or 15 alone set,
    // every button condition must read 0.
    for (std::size_t bit = 0; bit < 16; ++bit) {
        scope.pad->press = 1u << bit;
        for (std::size_t i = 0; i < 14; ++i) {
            // Starts at -1, a value no check expects, so a condition that leaves its output
            // untouched fails.
            std::int32_t value = -1;
            ComboConditionTable[i]->Evaluate(*scope.combo, scope.pad, &value);
            // The shift leaves 1 only for the condition's own bit: PressLDown has mask 4, and (4
            // >> 2) & 1 is 1, while the other bits give 0.
            EXPECT_EQ(value, (kRows[i].pressMask >> bit) & 1u) << kRows[i].name << " bit " << bit;
            ComboConditionTable[i]->Evaluate(*scope.combo, nullptr, &value);
            EXPECT_EQ(value, 0) << "no pad";
        }
    }
    // A snap condition under a name other than the two in the table still has to write its output,
    // and writes 0.
    const CSnapCondition other("Other", 3);
    std::int32_t value = -1;
    other.Evaluate(*scope.combo, scope.pad, &value);
    EXPECT_EQ(value, 0);
}

// The value the combo sees under a variable name: the monitor's slot it is bound to.
const std::int32_t* bound(CActionComboComponent& combo, const char* name) {
    // Null means that no binding of that name holds exactly one value. Otherwise the result points
    // at the slot itself, so it has to be read again after an update.
    for (const auto& binding : combo.data().bindings) {
        if (binding.variable == name && binding.values.size() == 1) {
            return static_cast<const std::int32_t*>(binding.values[0].value);
        }
    }
    return nullptr;
}

TEST(ConditionMonitor, LivesFromPlayerControlToAIControlAndFollowsTheCharacter) {
    ComboScope scope;
    CActionComboComponent& combo = *scope.combo;
    EXPECT_EQ(bound(combo, "PressLUp"), nullptr);
    scope.hub.Send("StartPlayerControl", scope.pad);
    CConditionMonitorComponent* monitor = combo.GetConditionMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->getParent(), &combo);
    for (const Row& row : kRows) {
        ASSERT_NE(bound(combo, row.name), nullptr) << row.name;
        EXPECT_EQ(*bound(combo, row.name), 0) << row.name;
    }

    // Bits 0 and 1 are LUp and LRight; the other button variables have to stay 0 after the update.
    scope.pad->press = 0x0003;
    scope.hub.Send("StartCool", nullptr); // the cool flag is not the cool condition
    scope.hub.Send("StartCoolCondition", nullptr);
    scope.hub.Send("OnDash", nullptr);
    scope.hub.Send("R1Reload", nullptr);
    CWeaponSetting main;
    main.isMain = 1;
    WeaponEntry mainWeapon(main, nullptr);
    // A sharpness of 0.25 is expected to show as MainBlood 75, which is 100 * (1 - 0.25).
    mainWeapon.sharpness.Set(0.25f, true, false);
    scope.hub.Send("UpdateWeaponSharpness", &mainWeapon);
    WeaponEntry subWeapon(CWeaponSetting{}, nullptr);
    scope.hub.Send("UpdateWeaponSharpness", &subWeapon); // a sharp sub weapon
    monitor->update(1.0f);
    for (std::size_t i = 0; i < 14; ++i) {
        const bool on =
            std::strcmp(kRows[i].name, "PressLUp") == 0 || std::strcmp(kRows[i].name, "PressLRight") == 0;
        EXPECT_EQ(*bound(combo, kRows[i].name), on ? 1 : 0) << kRows[i].name;
    }
    EXPECT_EQ(*bound(combo, "Cool"), 1);
    EXPECT_EQ(*bound(combo, "MainBlood"), 75);
    EXPECT_EQ(*bound(combo, "SubBlood"), 0);
    EXPECT_EQ(*bound(combo, "Dash"), 1);
    EXPECT_EQ(*bound(combo, "L1Reload"), 0);
    EXPECT_EQ(*bound(combo, "R1Reload"), 1);
    // The later reload event wins: L1Reload now reads 1, and R1Reload, set before, falls back to
    // 0.
    scope.hub.Send("L1Reload", nullptr);
    scope.hub.Send("EndCoolCondition", nullptr);
    monitor->update(1.0f);
    EXPECT_EQ(*bound(combo, "L1Reload"), 1);
    EXPECT_EQ(*bound(combo, "R1Reload"), 0);
    EXPECT_EQ(*bound(combo, "Cool"), 0);

    scope.hub.Send("StartAIControl", nullptr);
    EXPECT_EQ(combo.GetConditionMonitor(), nullptr);
    // The old pointer is only looked up here; the monitor is not dereferenced once control has
    // passed to the AI.
    EXPECT_TRUE(scope.manager.isDeleted(monitor));
    EXPECT_EQ(combo.data().getPad(), nullptr);
    for (const Row& row : kRows) {
        EXPECT_EQ(bound(combo, row.name), nullptr) << row.name;
    }
    // The pad still holds 0x0003, yet the variables read 0, because no update has run since they
    // were bound again.
    scope.hub.Send("StartPlayerControl", scope.pad);
    for (const Row& row : kRows) {
        ASSERT_NE(bound(combo, row.name), nullptr) << row.name;
        EXPECT_EQ(*bound(combo, row.name), 0) << row.name;
    }
    scope.hub.Send("EndControl", nullptr);
    EXPECT_EQ(combo.GetConditionMonitor(), nullptr);
}

TEST(ConditionMonitor, SnapReadsOneForSixFrameUnitsAndRestartsWhenTheStickLeaves) {
    ComboScope scope;
    scope.hub.Send("StartPlayerControl", scope.pad);
    CConditionMonitorComponent* monitor = scope.combo->GetConditionMonitor();
    OrderMoveRecord move;
    // Plays one frame: the move order goes out first, then the combo updates, then the monitor,
    // and only then are the slots read. The two values are copies, so they can be compared after
    // later steps.
    auto step = [&](std::int32_t snap) {
        move.directionClass = snap;
        scope.hub.Send("OrderMove", &move);
        scope.combo->update(1.0f);
        monitor->update(1.0f);
        return std::pair{*bound(*scope.combo, "SnapL3Up"), *bound(*scope.combo, "SnapL3Down")};
    };
    for (int frame = 1; frame <= 6; ++frame) {
        EXPECT_EQ(step(1), (std::pair{1, 0})) << frame;
    }
    // The seventh update with the same snap reads 0. Going straight to 2 starts a fresh period for
    // the other direction, with no neutral frame needed between them.
    EXPECT_EQ(step(1), (std::pair{0, 0}));
    EXPECT_EQ(step(2), (std::pair{0, 1}));
    EXPECT_EQ(step(0), (std::pair{0, 0}));
    EXPECT_EQ(step(2), (std::pair{0, 1})); // restarted from 0 after one frame away
}

} // namespace
