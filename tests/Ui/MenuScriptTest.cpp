/*
 * Loads small rule tables built in memory into a CMenuScript and checks which conditions hold and
 * what the actions change. A frame has three steps: Tick() works out the conditions from
 * variables, pad and elements, the screen's own code may then set triggers, and RunRules() carries
 * out the actions whose condition holds. Results are read back from the game's variables, from the
 * calls noted by the recording screen and from the state of a rule by its index. Rules and bare
 * conditions share one index sequence, in the order in which they were added to the writer.
 */
#include "Ui/MenuScript.h"

#include "Game/Context/GameCom.h"
#include "SampleGame/Writers/MenuScriptWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TestSupport::MenuScriptWriter;
using V = TestSupport::MenuScriptWriter;

// Action number that adds the second operand to the integer variable named by the first; a
// negative operand subtracts, so 7 with -2 gives 5.
constexpr std::int32_t kAddInt = 5;
// Action number that sets the trigger named by its operand, which another rule can then use as its
// condition.
constexpr std::int32_t kArmTrigger = 12;

// A screen of two elements, "cursor" 0 and "cursor" 1, that records what the script asks of them.
class RecordingScreen : public IMenuScriptScreen {
public:
    void SetElementRender(const char* name, std::int32_t index, bool render) override {
        check(name, index);
        calls.push_back("render " + std::string(name) + " " + std::to_string(index) +
                        (render ? " on" : " off"));
    }
    void PlayElementAnim(const char* name, std::int32_t index, const char* anim, bool reverse) override {
        check(name, index);
        calls.push_back(std::string(reverse ? "reverse " : "play ") + name + " " + std::to_string(index) +
                        " " + anim);
    }
    void ChangeElementTexture(const char* name, std::int32_t index, const char* joint, const char* pack,
                              const char* texture) override {
        check(name, index);
        calls.push_back("texture " + std::string(name) + " " + joint + " " + pack + " " + texture);
    }
    bool IsElementAnimEnded(const char* name, std::int32_t index, const char* anim) override {
        check(name, index);
        // Compares the animation alone: the index only has to be in range, so both cursors report
        // the same ended animation.
        return ended == std::string(anim);
    }

    // Calls in the order received. The action test compares the whole list, so an extra, missing
    // or reordered call fails it; animation queries are not recorded.
    std::vector<std::string> calls;
    std::string ended;

private:
    // Throws for an unknown element; the tests expect this same exception to come out of the
    // script uncaught.
    static void check(const char* name, std::int32_t index) {
        if (std::string(name) != "cursor" || index < 0 || index > 1) {
            throw std::out_of_range("invalid unordered_map<K, T> key");
        }
    }
};

class MenuScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Other starts at 7 and Gain at 0.5, so that writes, sums and comparisons on them stand
        // apart from the zeros. The last name has 32 characters, which fills a script's text field
        // and leaves no room for a terminator.
        auto& vars = pack.region("tmp_var");
        vars.flag("MenuFlag", 0).i16("Cursor16", 0).i32("Cursor", 0).f32("Volume", 0.0f).i32("Count", 0);
        vars.i32("Other", 7).f32("Gain", 0.5f).i32(std::string(32, 'L'), 0);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on unbound
        // variables.
        ASSERT_TRUE(pack.bind(game, catalog));
        script.SetOwner(&screen);
    }

    void load(const MenuScriptWriter& writer) {
        // The image is kept in a member, so the bytes handed to Load() are still there after this
        // helper returns; the next call replaces them.
        bytes = writer.build();
        script.Load(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &game);
    }
    // One frame of a screen: tick, the screen's own code, the rules.
    void frame(const std::function<void()>& updateScreen = {}) {
        // The order matters: conditions on variables and pad are decided here, so a variable
        // changed in updateScreen is not seen by them until the next frame, while a trigger set
        // there still counts in this one.
        script.Tick();
        if (updateScreen) {
            updateScreen();
        }
        script.RunRules();
    }
    // Writes row 0 of the shared pad state directly. frame() does not clear it, so the bits stay
    // set until the next call.
    static void pad(std::uint32_t pressed, std::uint32_t repeated) {
        Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
        row.pressed = pressed;
        row.repeated = repeated;
    }
    bool holds(std::size_t rule) const { return script.IsConditionTrue(script.GetRules().at(rule)); }

    TestSupport::TempDir dir{true};
    TestSupport::ScriptVariablePackWriter pack;
    CFileCatalog catalog;
    CGameCom game;
    RecordingScreen screen;
    // Declared after game and screen, whose addresses it is given, and therefore destroyed before
    // them.
    CMenuScript script;
    std::vector<std::uint8_t> bytes;
};

TEST_F(MenuScriptTest, ChangeValueHoldsForOneFrameAfterEachChangeOfEveryKind) {
    struct Case {
        std::int32_t kind;
        const char* name;
        std::function<void(CGameCom&, int)> write;
    };
    const Case cases[] = {
        {0, "MenuFlag", [](CGameCom& g, int v) { g.SetFlag("MenuFlag", v); }},
        {2, "Cursor16", [](CGameCom& g, int v) { g.SetVar16("Cursor16", v); }},
        {3, "Cursor", [](CGameCom& g, int v) { g.SetVar("Cursor", v); }},
        {4, "Volume", [](CGameCom& g, int v) { g.SetVarFloat("Volume", 0.25f * v); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Count carries over from the case before and has to start again at 0. Each case follows a
        // different variable, so each one is still at its initial 0 when its script is loaded.
        game.SetVar("Count", 0);
        load(MenuScriptWriter().rule("ChangeValue", {V::Int(c.kind), V::Text(c.name)}, kAddInt,
                                     {V::Text("Count"), V::Int(1)}));
        frame();
        EXPECT_FALSE(holds(0)) << "both values are equal on the first tick";
        c.write(game, 1);
        frame();
        EXPECT_TRUE(holds(0));
        frame();
        EXPECT_FALSE(holds(0));
        c.write(game, 2);
        // Two frames for one change: the first adds 1 and the second must add nothing, so the two
        // changes give 2. A condition that stayed true would count higher.
        frame();
        frame();
        EXPECT_EQ(game.GetVar("Count"), 2);
    }
}

TEST_F(MenuScriptTest, TrackedValuesAreOperandsAndQueriesCompareVariables) {
    // Rules 0 and 1 store the value before and after the change. Entries 2 to 4 have no action and
    // are read through holds(). With 0 as first parameter the queries test for equality, against a
    // constant or, given a text, against another variable.
    load(MenuScriptWriter()
             .rule("ChangeValue", {V::Int(3), V::Text("Cursor")}, 3, {V::Text("Other"), V::Previous()})
             .rule("ChangeValue", {V::Int(3), V::Text("Cursor")}, 3, {V::Text("Count"), V::Current()})
             .condition("IsValueInt", {V::Int(0), V::Text("Cursor"), V::Int(4)})
             .condition("IsValueInt", {V::Int(0), V::Text("Cursor"), V::Text("Other")})
             .condition("IsValueFloat", {V::Int(0), V::Text("Gain"), V::Float(0.5f)}));
    // Written after the load but before the first Tick(), and still a change from 0 to 4: the
    // starting value is the one found at load time.
    game.SetVar("Cursor", 4);
    frame();
    EXPECT_EQ(game.GetVar("Other"), 0) << "the value before the change";
    EXPECT_EQ(game.GetVar("Count"), 4);
    EXPECT_TRUE(holds(2));
    EXPECT_FALSE(holds(3)) << "Other was 7 when the queries ran";
    EXPECT_TRUE(holds(4));
    // Cursor stays at 4, so neither copy rule fires and Other keeps this 4, which makes the
    // comparison true; 0.75 no longer equals 0.5.
    game.SetVar("Other", 4);
    game.SetVarFloat("Gain", 0.75f);
    frame();
    EXPECT_TRUE(holds(3));
    EXPECT_FALSE(holds(4));

    // A tracked operand of a variable no "ChangeValue" follows has nothing to read.
    load(MenuScriptWriter().condition("IsValueInt", {V::Int(0), V::Text("Cursor"), V::Current()}));
    EXPECT_THROW(script.Tick(), std::out_of_range);
}

TEST_F(MenuScriptTest, PadTriggersFollowTheirButtonBits) {
    struct Case {
        const char* name;
        std::uint32_t bit;
        bool repeat;
    };
    // The Trg names answer to the pressed bits and the Rep names to the repeated bits. A name is
    // matched as text, so it must be spelled exactly as the script knows it.
    const Case cases[] = {
        {"TrgPadDecide", 7, false}, {"TrgPadCancel", 4, false}, {"TrgPadTrianlge", 5, false},
        {"TrgPadSquare", 6, false}, {"RepPadUp", 0, true},      {"RepPadRight", 1, true},
        {"RepPadDown", 2, true},    {"RepPadLeft", 3, true},
    };
    MenuScriptWriter writer;
    for (const Case& c : cases) {
        writer.condition(c.name, {});
    }
    load(writer);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        const std::uint32_t bits = 1u << cases[k].bit;
        // Fills only the word this trigger reads: "TrgPadDecide" puts 1 << 7 = 0x80 in pressed,
        // "RepPadLeft" puts 1 << 3 = 8 in repeated.
        pad(cases[k].repeat ? 0 : bits, cases[k].repeat ? bits : 0);
        script.Tick();
        // Checking all eight conditions for each button also proves that the previous button's
        // condition drops within one Tick().
        for (std::size_t other = 0; other < std::size(cases); ++other) {
            EXPECT_EQ(holds(other), other == k) << cases[other].name;
        }
    }
    pad(0, 0);
    script.Tick();
    EXPECT_FALSE(holds(0));
}

TEST_F(MenuScriptTest, RulesSharingAConditionFireTogether) {
    // The first rule must not use up the condition for the second: Count gets 1 + 10, and Other
    // gets 1 + 100 on top of its 7.
    load(MenuScriptWriter()
             .rule("TrgPadDecide", {}, kAddInt, {V::Text("Count"), V::Int(1)})
             .rule("TrgPadDecide", {}, kAddInt, {V::Text("Count"), V::Int(10)})
             .rule("ChangeValue", {V::Int(3), V::Text("Cursor")}, kAddInt, {V::Text("Other"), V::Int(1)})
             .rule("ChangeValue", {V::Int(3), V::Text("Cursor")}, kAddInt, {V::Text("Other"), V::Int(100)}));
    pad(1u << 7, 0);
    game.SetVar("Cursor", 1);
    frame();
    EXPECT_EQ(game.GetVar("Count"), 11);
    EXPECT_EQ(game.GetVar("Other"), 7 + 101);
}

TEST_F(MenuScriptTest, ScreenTriggersFireInTheSameFrameAndOneFrameTriggersClear) {
    load(MenuScriptWriter()
             .rule("Dicide", {}, kAddInt, {V::Text("Count"), V::Int(1)})
             .rule("Cancel", {}, kArmTrigger, {V::Text("Armed")})
             .rule("Armed", {}, kAddInt, {V::Text("Other"), V::Int(1)})
             .rule("MenuOpen", {}, kArmTrigger, {V::Text("MenuClose")})
             .rule("MenuClose", {}, kAddInt, {V::Text("Cursor"), V::Int(1)})
             .condition("MenuOpen", {V::Int(2)})
             .condition("Always", {}));
    EXPECT_TRUE(holds(6)) << "from Load on";

    // The trigger is set after Tick() and acts in the pass that follows. That pass also clears it,
    // so holds(0) is false by the time frame() returns.
    frame([&] { script.SetTrigger("Dicide", 1); });
    EXPECT_EQ(game.GetVar("Count"), 1);
    EXPECT_FALSE(holds(0));
    frame();
    EXPECT_EQ(game.GetVar("Count"), 1) << "not set again";

    // An armed trigger acts in the pass that arms it and stays set; "MenuClose" armed the same way clears.
    frame([&] {
        script.SetTrigger("Cancel", 1);
        script.SetMenuOpenTrigger(true);
    });
    EXPECT_EQ(game.GetVar("Other"), 8);
    EXPECT_EQ(game.GetVar("Cursor"), 1);
    EXPECT_FALSE(holds(1));
    EXPECT_FALSE(holds(3));
    EXPECT_FALSE(holds(4));
    // "Armed" is still set and raises Other from 8 to 9 without a new "Cancel"; "MenuClose" was
    // cleared after its pass, so Cursor stays at 1.
    frame();
    EXPECT_EQ(game.GetVar("Other"), 9);
    EXPECT_EQ(game.GetVar("Cursor"), 1);

    script.Clear();
    EXPECT_TRUE(script.GetRules().empty());
    frame();
    EXPECT_EQ(game.GetVar("Other"), 9) << "a cleared script runs nothing";
}

TEST_F(MenuScriptTest, ActionsWriteVariablesAtTheirWidthAndDriveElements) {
    // Later rules build on earlier ones: Cursor first takes Other's 7, then adding -2 leaves 5,
    // and Gain ends at the 1.5 written last.
    load(MenuScriptWriter()
             .rule("Always", {}, 3, {V::Text("MenuFlag"), V::Int(0x1FF)})
             .rule("Always", {}, 3, {V::Text("Cursor16"), V::Int(0x12345)})
             .rule("Always", {}, 3, {V::Text("Volume"), V::Int(9)})
             .rule("Always", {}, 4, {V::Text("Gain"), V::Text("Volume")})
             .rule("Always", {}, 6, {V::Text("Gain"), V::Float(1.5f)})
             .rule("Always", {}, 3, {V::Text("Cursor"), V::Text("Other")})
             .rule("Always", {}, kAddInt, {V::Text("Cursor"), V::Int(-2)})
             .rule("Always", {}, 7, {V::Text("cursor"), V::Int(1), V::Int(1)})
             .rule("Always", {}, 7, {V::Text("cursor"), V::Int(0), V::Int(2)})
             .rule("Always", {}, 8, {V::Text("cursor"), V::Int(0), V::Text("in")})
             .rule("Always", {}, 9, {V::Text("cursor"), V::Int(1), V::Text("out")})
             .rule("Always", {}, 11,
                   {V::Text("cursor"), V::Int(0), V::Text("icon"), V::Text("item_icon"), V::Text("potion")})
             .rule("Always", {}, 10, {V::Text("cursor"), V::Int(5)})
             .rule(std::string(32, 'R'), {}, 3, {V::Text(std::string(32, 'L')), V::Int(3)})
             .rule("Always", {}, 3, {V::Text(std::string(32, 'L')), V::Int(6)}));
    frame();
    // An integer is cut to the width of its target: 0x1FF keeps its low 8 bits, 0x12345 its low
    // 16.
    EXPECT_EQ(game.GetFlag("MenuFlag"), 0xFF);
    EXPECT_EQ(game.GetVar16("Cursor16"), 0x2345);
    EXPECT_EQ(game.GetVarFloat("Volume"), 0.0f) << "a float is no integer target";
    EXPECT_EQ(game.GetVarFloat("Gain"), 1.5f);
    EXPECT_EQ(game.GetVar("Cursor"), 5);
    // For action 7 an operand of 1 shows the element and 2 hides it. Action 10 leaves no entry,
    // and its index 5 would have thrown had it been passed to the screen.
    EXPECT_EQ(screen.calls,
              (std::vector<std::string>{"render cursor 1 on", "render cursor 0 off", "play cursor 0 in",
                                        "reverse cursor 1 out", "texture cursor icon item_icon potion"}));
    EXPECT_EQ(game.GetVar(std::string(32, 'L').c_str()), 6) << "a full name field ends at its field";
    // Nothing sets a condition of this name; such a rule loads without an error and simply does
    // not hold.
    EXPECT_FALSE(holds(13));

    load(MenuScriptWriter().rule("Always", {}, 8, {V::Text("missing"), V::Int(0), V::Text("in")}));
    EXPECT_THROW(frame(), std::out_of_range);
}

TEST_F(MenuScriptTest, IsEndAnimAsksTheElement) {
    load(MenuScriptWriter()
             .rule("IsEndAnim", {V::Text("cursor"), V::Int(1), V::Text("in")}, kAddInt,
                   {V::Text("Count"), V::Int(1)})
             .condition("IsEndAnim", {V::Text("cursor"), V::Int(1), V::Text("out")}));
    frame();
    EXPECT_EQ(game.GetVar("Count"), 0);
    // The element is asked during Tick(), so this has to be set before the frame. "in" makes rule
    // 0 true and leaves the "out" condition false.
    screen.ended = "in";
    frame();
    EXPECT_EQ(game.GetVar("Count"), 1);
    EXPECT_FALSE(holds(1));

    // Without an owner there is no element to ask, and Tick() throws instead of taking the
    // animation as still running.
    script.SetOwner(nullptr);
    EXPECT_THROW(script.Tick(), std::out_of_range);
}

TEST_F(MenuScriptTest, AResourceWhoseRulesDoNotFitCountsAsMissing) {
    MenuScriptWriter writer;
    // The first entry would raise Count if even part of a damaged table were run.
    writer.rule("Always", {}, kAddInt, {V::Text("Count"), V::Int(1)}).condition("TrgPadDecide", {});
    const std::vector<std::uint8_t> whole = writer.build();
    std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 1);
    std::vector<std::uint8_t> overCounted = whole;
    // The entry count fills the first four bytes, low byte first. Here it claims three entries
    // where two exist; 0x80 in the fourth byte sets the sign bit instead.
    overCounted[0] = 3;
    std::vector<std::uint8_t> negative = whole;
    negative[3] = 0x80;
    // A text parameter whose 32 bytes run past the end.
    std::vector<std::uint8_t> textCut = MenuScriptWriter().rule("Always", {}, 3, {V::Text("Count")}).build();
    // The parts before the text take 4 + 32 + 64 + 4 + 4 = 108 bytes, so 16 of the text's 32 bytes
    // remain, 124 in all.
    textCut.resize(4 + 32 + 8 * 8 + 4 + 4 + 16);
    const std::vector<std::uint8_t> undeclared =
        MenuScriptWriter().condition("ChangeValue", {V::Int(3), V::Text("NoSuchVariable")}).build();
    const std::vector<std::vector<std::uint8_t>> damaged = {{1, 0},   cut,     overCounted,
                                                            negative, textCut, undeclared};

    // The expected message goes out on the debug channel, which has to be on for the captured
    // output to contain it.
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelDebug);
    for (const std::vector<std::uint8_t>& image : damaged) {
        // A good script goes in first, so the empty table afterwards shows that the failed load
        // removed it.
        load(MenuScriptWriter().condition("Always", {}));
        testing::internal::CaptureStdout();
        script.Load(image.data(), static_cast<std::uint32_t>(image.size()), &game);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("menu_script"), std::string::npos) << log;
        EXPECT_TRUE(script.GetRules().empty());
        frame();
        EXPECT_EQ(game.GetVar("Count"), 0);
    }

    // A missing resource leaves the script as it was.
    load(writer);
    // Unlike a damaged image, a null one keeps the two rules already loaded.
    script.Load(nullptr, 0, &game);
    EXPECT_EQ(script.GetRules().size(), 2u);
}

} // namespace
