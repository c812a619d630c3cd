#include "Game/Main/InputScript.h"

#include "Game/Pawn/Pawn.h"
#include "Platform/Input/Testing.h"
#include "Platform/Input/XInput.h"
#include "Xellib/Source/Input/DirectInput.h"
#include "Xellib/Source/Input/KeyboardPad.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "tests/Game/Stage/FightingStageFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

TEST(InputScript, ReadsRowsAndHoldsEachUntilTheNext) {
    const InputScript script = InputScript::parse("# a comment\n"
                                                  "\n"
                                                  "0 -\n"
                                                  "5\tPad_R_Left+Pad_L_Up  0.5 -1   # swing\r\n"
                                                  "9 0x4000+Pad_R_Down -0.25 0 1 -1\n"
                                                  "12 -\n"
                                                  "14 XInput_Y+Pad_Start+XInput_LB\n");
    ASSERT_EQ(script.rows().size(), 5u);
    EXPECT_EQ(script.rows()[1].line, 4);
    EXPECT_EQ(script.lastFrame(), 14);
    const struct {
        int frame;
        PadFrame pad;
    } cases[] = {
        {0, {}},
        {4, {}},
        {5, {0x41, 0.5f, -1.0f}},
        {8, {0x41, 0.5f, -1.0f}},
        {9, {0x4080, -0.25f, 0.0f, 1.0f, -1.0f}},
        {12, {}},
        {14, {0x4000, 0.0f, 0.0f, 0.0f, 0.0f, XINPUT_GAMEPAD_Y | XINPUT_GAMEPAD_LEFT_SHOULDER}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(script.at(c.frame), c.pad) << "frame " << c.frame;
    }
    // The keyboard's keys by their DirectInput names and the mouse's buttons.
    const PadFrame keysAndMouse = InputScript::parse("0 Key_Q+Key_RETURN+Mouse_Middle+Pad_R_Left\n").at(0);
    EXPECT_EQ(keysAndMouse.buttons, 0x40u);
    EXPECT_EQ(keysAndMouse.keys.count(), 2u);
    EXPECT_TRUE(keysAndMouse.keys[0x10] && keysAndMouse.keys[DIK_RETURN]);
    EXPECT_EQ(keysAndMouse.mouse, Xellib::kMouseMiddle);
    // The pointer, in client pixels, after any of the row's forms; a row without one leaves it.
    const InputScript pointed = InputScript::parse("0 - @640,360\n4 Mouse_Left 0.5 0 @0,1079\n"
                                                   "6 Mouse_Left 0 0 0 1 @32767,7\n8 -\n");
    const struct {
        int frame;
        std::int32_t x, y;
    } pointers[] = {{0, 640, 360}, {4, 0, 1079}, {6, 32767, 7}, {8, -1, -1}};
    for (const auto& p : pointers) {
        EXPECT_EQ(pointed.at(p.frame).pointerX, p.x) << p.frame;
        EXPECT_EQ(pointed.at(p.frame).pointerY, p.y) << p.frame;
    }
    EXPECT_EQ(pointed.at(4).mouse, Xellib::kMouseLeft);
    EXPECT_EQ(pointed.at(6).rightY, 1.0f);
    EXPECT_EQ(InputScript::parse("").lastFrame(), -1);
    EXPECT_EQ(InputScript::parse("3 Pad_Start").at(1), PadFrame{}) << "nothing before the first row";
}

TEST(InputScript, RefusesAMalformedRowWithItsLine) {
    const struct {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        {"0 -\nx -\n", 2, "bad frame"},
        {"-1 -\n", 1, "bad frame"},
        {"0 -\n2 -\n2 Pad_Start\n", 3, "does not follow"},
        {"4 -\n\n# back in time\n1 -\n", 4, "does not follow"},
        {"0 Pad_Jump\n", 1, "unknown button"},
        {"0 Pad_R_Left+\n", 1, "unknown button"},
        {"0 Key_\n", 1, "unknown key"},
        {"0 -\n1 Key_DIK_Q\n", 2, "unknown key"},
        {"0 Mouse_Wheel\n", 1, "unknown button"},
        {"0 0xZZ\n", 1, "bad button mask"},
        {"0 0x2000000\n", 1, "bad button mask"},
        {"0 - 1.5 0\n", 1, "not in [-1, 1]"},
        {"0 - nan 0\n", 1, "not in [-1, 1]"},
        {"0 - 0 0.5x\n", 1, "not in [-1, 1]"},
        {"0\n", 1, "a row is"},
        {"0 - 0\n", 1, "a row is"},
        {"0 - 0 0 0\n", 1, "a row is"},
        {"0 @1,2\n", 1, "a row is"},
        {"0 - 0 @1,2\n", 1, "a row is"},
        {"0 - @1\n", 1, "pointer"},
        {"0 - @,2\n", 1, "pointer"},
        {"0 - @1,x\n", 1, "pointer"},
        {"0 - @-1,2\n", 1, "pointer"},
        {"0 - @1,32768\n", 1, "pointer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            InputScript::parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const InputScriptError& error) {
            EXPECT_EQ(error.line(), c.line);
            EXPECT_EQ(std::string(error.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
                << error.what();
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(InputScript::load("no/such/script.txt"), InputScriptError);
}

// A key goes down through the scripted keyboard and up again on the next row; the key config's binding of
// the key makes its logical button.
TEST(InputScript, AKeyReachesItsBindingThroughTheScriptedKeyboard) {
    Xellib::DirectInput* directInput = Xellib::DirectInput::getInstance();
    directInput->initialize();
    Xellib::KeyboardPad::getInstance()->createDevice(directInput->getInterface());
    Xellib::UnifiedPad* unified = Xellib::UnifiedPad::getInstance();
    unified->addKeyBinding(6, DIK_SPACE);
    ScriptedPad keys(InputScript::parse("0 Key_SPACE\n1 -\n"));
    keys.applyToXInput();
    unified->update();
    EXPECT_EQ(unified->getRow(0).held, 0x40u);
    keys.applyToXInput();
    unified->update();
    EXPECT_EQ(unified->getRow(0).held, 0u);
}

// The unified pad's own edge logic: a held button is pressed once, then held, then released.
TEST(InputScript, PlaysOntoTheUnifiedPadFrameByFrame) {
    Xellib::UnifiedPad::setFrameStepSourceForTesting([] { return 1.0f; });
    ScriptedPad pad(InputScript::parse("1 Pad_R_Left 0 -1\n3 -\n"));
    std::vector<std::uint32_t> pressed;
    std::vector<std::uint32_t> released;
    std::vector<float> leftY;
    while (!pad.finished()) {
        pad.applyToUnifiedPad();
        const Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
        pressed.push_back(row.pressed);
        released.push_back(row.released);
        leftY.push_back(row.leftY);
    }
    EXPECT_EQ(pressed, (std::vector<std::uint32_t>{0, 0x40, 0, 0}));
    EXPECT_EQ(released, (std::vector<std::uint32_t>{0, 0, 0, 0x40}));
    EXPECT_EQ(leftY, (std::vector<float>{0.0f, -1.0f, -1.0f, 0.0f}));
}

class InputScriptStage : public StageTest::FightingStage {};

// The script walks the heroine on the practice stage with the left stick: she leaves the start point.
TEST_F(InputScriptStage, AScriptWalksTheHeroine) {
    tree.enemies.clear();
    ASSERT_NE(play(4), nullptr);
    TPawn* heroine = game().playerPawn;
    ASSERT_NE(heroine, nullptr);
    const Xellib::Vector4 start = heroine->GetTrans();
    ScriptedPad pad(InputScript::parse("0 -\n"
                                       "2 - 0 -1\n"
                                       "62 -\n"));
    while (!pad.finished()) {
        scriptFrame(pad);
    }
    const Xellib::Vector4 moved = heroine->GetTrans();
    EXPECT_GT(StageTest::planar(moved, start), 1.0f)
        << "from " << start.x << ", " << start.z << " to " << moved.x << ", " << moved.z;
}

// Through scripted XInput and the key config the game loaded: the pad's refresh reads the script.
TEST_F(InputScriptStage, ThroughXInputTheKeyConfigsBindingsGiveTheScriptsButtons) {
    boot();
    ScriptedPad pad(InputScript::parse("0 Pad_R_Left+Pad_R_Down 0.5 -1 0 1\n1 -\n"));
    pad.applyToXInput();
    Xellib::UnifiedPad* unified = Xellib::UnifiedPad::getInstance();
    unified->update();
    const Xellib::UnifiedPadRow& row = unified->getRow(0);
    EXPECT_EQ(row.held & 0xFFFF, 0xC0u);
    EXPECT_NEAR(row.leftX, 0.5f, 0.01f);
    EXPECT_NEAR(row.leftY, -1.0f, 0.01f);
    EXPECT_NEAR(row.rightY, 1.0f, 0.01f);
    pad.applyToXInput();
    unified->update();
    EXPECT_EQ(row.held, 0u);
    EXPECT_EQ(row.released & 0xFFFF, 0xC0u);

    // The pad's own buttons pass the bindings by: Y and A give what the bindings make of them.
    ScriptedPad own(InputScript::parse("0 XInput_Y+XInput_A\n1 -\n"));
    own.applyToXInput();
    unified->update();
    EXPECT_EQ(row.held & 0xFFFF, 0xA0u);
}

} // namespace
