/*
 * Checks that options held in script variables and key tables reach the systems that act on them:
 * pad bindings, brightness, blood color, camera speed, track volumes, vibration and language. A
 * test writes variables or key entries on the context, calls one of its Apply methods, then reads
 * the result from the target system. Pad, configuration and language codes are state shared by the
 * whole process, so the fixture resets them around each test.
 */
#include "Game/Context/GameCom.h"

#include "Game/Main/WinMain.h"
#include "Game/Presentation/EffectNameVariants.h"
#include "Runtime/Private/BrightnessTint.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Config.h"
#include "tests/support/AppAudioEnvironment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using TestSupport::ScriptVariablePackWriter;

// Members are destroyed in reverse order, so the context goes first, then the catalog and the pack
// it was bound from, and the directory last.
class GameComOptions : public ::testing::Test {
protected:
    // The resets come first so that the settings are declared on an empty configuration. Binding
    // comes last, because the pack must already list the variables the tests read and write.
    void SetUp() override {
        Xellib::UnifiedPad::resetForTesting();
        Xellib::Config::resetForTesting();
        DeclareSystemSettings();
        pack.options().keyConfig().region("sys_var").i32("TextLanguage", 1).i32("VoiceLanguage", 1);
        ASSERT_TRUE(pack.bind(game, catalog));
    }
    void TearDown() override {
        SetTextLanguageCode(0);
        SetVoiceLanguageCode(0);
        Xellib::Config::resetForTesting();
        Xellib::UnifiedPad::resetForTesting();
        SetBloodColor(0);
    }
    Xellib::UnifiedPadState& pad() { return Xellib::UnifiedPad::getInstance()->state(); }
    bool hasKey(int button, std::uint8_t key) {
        // Lists are indexed by logical button, and one button may hold several keys, hence the
        // search.
        const auto& list = pad().keyLists[static_cast<std::size_t>(button)];
        return std::find(list.begin(), list.end(), key) != list.end();
    }

    TestSupport::TempDir dir{true};
    ScriptVariablePackWriter pack;
    CFileCatalog catalog;
    CGameCom game;
};

TEST_F(GameComOptions, DefaultKeysBindTheTableAndGiveEveryMouseInputItsAction) {
    // Moving the wheel first makes the defaults undo something: afterwards input 0 is back on
    // action 0 and the wheel, input 3, on action 3.
    game.SetKeyMouseConfig(0, 3); // the wheel moved to action 0
    CGameCom::SetDefaultKeyConfig(&game);
    // Each mask is one bit, numbered by logical button: 0x40 is button 6, 0x20 is 5, 0x200 is 9
    // and 0x80 is 7.
    EXPECT_EQ(pad().mouseMasks[Xellib::kMouseMaskLeft], 0x40u);
    EXPECT_EQ(pad().mouseMasks[Xellib::kMouseMaskRight], 0x20u);
    EXPECT_EQ(pad().mouseMasks[Xellib::kMouseMaskMiddle], 0x200u);
    EXPECT_EQ(pad().mouseMasks[Xellib::kMouseMaskWheel], 0x80u);
    EXPECT_EQ(game.GetKeyMouseConfig(0), 0);
    EXPECT_EQ(game.GetKeyMouseConfig(1), 1);
    EXPECT_EQ(game.GetKeyMouseConfig(2), 12);
    EXPECT_EQ(game.GetKeyMouseConfig(3), 3);
    EXPECT_EQ(game.GetKeyBtnConfig(4), 17);
    EXPECT_EQ(game.GetKeyBoardConfig(4), 0x11);
    EXPECT_TRUE(hasKey(17, 0x11));
    EXPECT_EQ(pad().buttonLists[17], std::vector<std::uint32_t>{1u << 17});

    // The wheel's entry 3 is logical button 7.
    game.ApplyKeyConfig();
    // ApplyKeyConfig builds the masks from the stored actions, so equal values show that the
    // defaults stored actions matching the masks they set directly.
    EXPECT_EQ(pad().mouseMasks[Xellib::kMouseMaskWheel], 0x80u);
    EXPECT_EQ(pad().mouseMasks[Xellib::kMouseMaskMiddle], 0x200u);
}

TEST_F(GameComOptions, SavedKeysReplaceTheMenuBindings) {
    ApplyFixedKeyBindings();
    // Checked before the change, so that the two EXPECT_FALSE lines below prove a removal and not
    // a binding that was missing all along.
    EXPECT_TRUE(hasKey(7, 0x1C));
    EXPECT_TRUE(hasKey(15, 0x39));
    // Action 0 ends up on logical button 6. Button 40 wraps to 40 - 32 = 8, giving 1u << 8, and
    // key 0x1FF keeps its low byte, 0xFF.
    game.SetKeyBtnConfig(0, 40); // past the 32-bit masks: wraps
    game.SetKeyBoardConfig(0, 0x1FF);
    game.ApplyKeyConfig();
    EXPECT_FALSE(hasKey(7, 0x1C));
    EXPECT_FALSE(hasKey(15, 0x39));
    EXPECT_TRUE(hasKey(6, 0xFF));
    EXPECT_EQ(pad().buttonLists[6], std::vector<std::uint32_t>{1u << 8});
    // Nothing was saved for this button, yet its old key is replaced all the same, by a single key
    // 0.
    EXPECT_EQ(pad().keyLists[15], std::vector<std::uint8_t>{0});
}

TEST_F(GameComOptions, AMouseEntryOutsideTheTableDrivesNothing) {
    // The right button's entry is bad in each round while the left button's is left alone, so the
    // left mask must survive its neighbor's bad entry.
    for (std::int32_t bad : {22, -1, 1000}) {
        game.SetKeyMouseConfig(bad, 1);
        game.ApplyKeyConfig();
        EXPECT_EQ(pad().mouseMasks[Xellib::kMouseMaskRight], 0u) << bad;
        EXPECT_EQ(pad().mouseMasks[Xellib::kMouseMaskLeft], 0x80u);
    }
}

TEST_F(GameComOptions, LockonAndOptionsReachTheirSystems) {
    EXPECT_EQ(game.GetLockonKeyMode(), 512);
    game.SetFlag("LockonKeyR1", 1);
    EXPECT_EQ(game.GetLockonKeyMode(), 256);

    game.SetVar("BloodColor", 1);
    game.SetVar("BrightnesslLevel", 0);
    // The camera level is limited on both sides of the scale tested here: 9 comes out as index 4,
    // and 0 further down stays 0.
    game.SetVar("CameraRollSpeedLevel", 9);
    game.ApplyOptionSettings();
    EXPECT_EQ(GetBloodColor(), 1);
    EXPECT_EQ(game.cameraSpeedIndex, 4);
    EXPECT_EQ(game.GetBrightnessLevel(), 1);
    EXPECT_TRUE(XelEngine::brightnessTint().enabled) << "level 0 darkens";
    game.SetVar("BrightnesslLevel", 5);
    game.SetVar("CameraRollSpeedLevel", 0);
    game.ApplyOptionSettings();
    EXPECT_FALSE(XelEngine::brightnessTint().enabled);
    EXPECT_EQ(game.cameraSpeedIndex, 0);
}

TEST_F(GameComOptions, VolumesAndVibrationReachTheTracksAndThePads) {
    TestSupport::AppAudioEnvironment audio;
    // A track plays at master times its group: bgm 0.5 * 0.5 = 0.25, demo 0.5 * 0.8 = 0.4. Both
    // voice tracks share 0.5 * 0.2 = 0.1, and the ambient and effect tracks come out at the
    // master's 0.5.
    game.SetVarFloat("SndVolMaster", 0.5f);
    game.SetVarFloat("SndVolBGM", 0.5f);
    game.SetVarFloat("SndVolVoice", 0.2f);
    game.SetVarFloat("SndVolDemo", 0.8f);
    game.SetFlag("VibrationController", 0);
    game.ApplyOptionSettings();
    const struct {
        const char* track;
        float volume;
    } cases[] = {{"bgm", 0.25f},         {"amb3d", 0.5f}, {"engine_se_2d", 0.5f}, {"sys_se", 0.5f},
                 {"engine_voice", 0.1f}, {"talk", 0.1f},  {"demo", 0.4f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(audio.device().find_track(c.track)->get_volume(), c.volume) << c.track;
    }
    EXPECT_FALSE(XelEngine::Component::InputPadBase::getVibrationDefault());
    EXPECT_EQ(game.vibration, 0);
    game.SetFlag("VibrationController", 1);
    game.ApplyOptionSettings();
    EXPECT_TRUE(XelEngine::Component::InputPadBase::getVibrationDefault());
}

// The saved index wins if it is usable, then the setting, then the system's code. Row one rejects
// 7 and 9 and turns system code 9 into index 4; row two falls back to setting 2; row three keeps
// the saved 3. Whatever wins is written back to both the variable and the setting.
TEST_F(GameComOptions, LanguagesComeFromTheSaveTheSettingsOrTheSystem) {
    struct Case {
        std::int32_t saved, setting, systemCode, index;
    } cases[] = {{7, 9, 9, 4}, {7, 2, 9, 2}, {3, 2, 9, 3}, {-1, -1, 12, 1}};
    for (const Case& c : cases) {
        SetTextLanguageCode(c.systemCode);
        game.SetVar("TextLanguage", c.saved);
        Xellib::Config::set("System", "TextLanguage", c.setting);
        game.ApplyLanguageSettings();
        EXPECT_EQ(game.textLanguageIndex, c.index) << c.saved << " " << c.setting;
        EXPECT_EQ(game.GetVar("TextLanguage"), c.index);
        std::int32_t stored = -2;
        Xellib::Config::get("System", "TextLanguage", stored);
        EXPECT_EQ(stored, c.index);
    }
    SetTextLanguageCode(0);
    game.SetVar("TextLanguage", 7);
    // Emptying the configuration before the load leaves the file as the one place the 1 from the
    // last row can come from.
    Xellib::Config::resetForTesting();
    DeclareSystemSettings();
    Xellib::Config::load(CurrentSettingsPath());
    std::int32_t fromFile = -2;
    Xellib::Config::get("System", "TextLanguage", fromFile);
    EXPECT_EQ(fromFile, 1) << "the last apply wrote its index to the file";

    game.voiceLanguageIndex = 3;
    SetVoiceLanguageCode(10);
    EXPECT_EQ(game.GetVoiceLanguageIndex(), 3);
    // The field was set to 3, yet code 11 yields 2, so here the system's code decides.
    SetVoiceLanguageCode(11);
    EXPECT_EQ(game.GetVoiceLanguageIndex(), 2);
}

} // namespace
