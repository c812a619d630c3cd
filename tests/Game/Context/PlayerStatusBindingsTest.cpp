/*
 * Binds a pawn's status events to a player slot and checks that each event sent ends up in the
 * slot's script variables, then checks which events the practice settings send to a pawn. The
 * fixture declares the variables of both slots in a pack with starting values that the tests do
 * not expect from a write, except for the flags, which start at 0. It then binds the pack to the
 * game context and creates a pawn. The tests bind the slot first, send events with a pointer as
 * payload, and read the variables back by name.
 */
#include "Game/Context/PlayerStatusBindings.h"

#include "Game/Context/GameCom.h"
#include "Game/Context/PracticeSettings.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/WeaponGroupe.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The '#' takes the slot's digit. A slot variable found neither here nor in kInts is declared as a
// float, so a new flag or integer has to be added to its list.
constexpr const char* kFlags[] = {"Player#Bouga",      "Player#Bousou",     "UseMainWeaponPlayer#",
                                  "EnablePlayer#EXC1", "EnablePlayer#EXC2", "EnablePlayer#EXC3"};
constexpr const char* kInts[] = {"Player#ID", "Player#Weapon1ID", "Player#Weapon2ID"};

// Swaps the first '#' for the digit: "Player#Weapon1ID" with '2' gives "Player2Weapon1ID". The
// pattern must contain a '#', because the result of find is used as an index unchecked.
std::string numbered(const char* pattern, char digit) {
    std::string name = pattern;
    name[name.find('#')] = digit;
    return name;
}

// The value is written after SetMax and directly into the field, so gauges outside their range,
// such as 3.2 of 3 or 12 of 0, reach the handlers as given.
void setGauge(CFloatAmount& amount, float value, float maximum) {
    amount.SetMax(maximum);
    amount.value = value;
}

class PlayerStatusBindings : public ::testing::Test {
protected:
    void SetUp() override {
        auto& play = pack.region("play_var");
        for (char digit : {'1', '2'}) {
            CPlayerSlot& slot = digit == '1' ? game.player1 : game.player2;
            for (const std::string& name : slot.variableNames) {
                bool declared = false;
                for (const char* flag : kFlags) {
                    if (name == numbered(flag, digit)) {
                        play.flag(name, 0);
                        declared = true;
                    }
                }
                for (const char* value : kInts) {
                    if (name == numbered(value, digit)) {
                        // -1 is a result the bindings really write for a weapon ID, so the
                        // starting value has to be another number.
                        play.i32(name, -7);
                        declared = true;
                    }
                }
                if (!declared) {
                    play.f32(name, -1.0f);
                }
            }
        }
        // A failed bind ends SetUp here with pawn still null; gtest then skips the test body but
        // still runs TearDown.
        ASSERT_TRUE(pack.bind(game, catalog));
        pawn = CreatePawnTask(&parent, nullptr);
    }
    void TearDown() override {
        parent.destroyChildren();
        parent.setState(Xellib::Task::Finished);
    }
    float var(const std::string& name) { return game.GetVarFloat(name.c_str()); }
    // T is deduced from the argument. A plain nullptr gives nothing to deduce from, so such calls
    // name the type, as in send<void>.
    template <typename T> void send(const char* event, T* argument) {
        pawn->Send(CHashWrap(event), argument);
    }

    TestSupport::TempDir dir{true};
    TestSupport::ScriptVariablePackWriter pack;
    CFileCatalog catalog;
    CGameCom game;
    TestSupport::RecordingTask parent;
    TPawn* pawn = nullptr;
};

TEST_F(PlayerStatusBindings, IdentityFirstThenTheStatusEventsFeedTheSlotsVariables) {
    int asked = 0;
    // Bound before BindPlayerStatusEvents because the event is sent during that call. Reading 0
    // instead of the declared -7 shows that the ID was written first.
    pawn->Bind(CHashWrap("SendPlayerUI"), [&](void*) {
        ++asked;
        EXPECT_EQ(game.GetVar("Player1ID"), 0) << "written before the parts report";
        return false;
    });
    BindPlayerStatusEvents(game.player1, game, *pawn);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(game.GetVar("Player1Weapon1ID"), 0);
    EXPECT_EQ(game.GetVar("Player1Weapon2ID"), -1);

    struct Case {
        float ecstasy;
        // Each rate covers one unit of the gauge, clamped to 0..1: 1.5 fills the first, half of
        // the second and none of the third.
        float rates[3];
    } cases[] = {{1.5f, {1.0f, 0.5f, 0.0f}}, {3.2f, {1.0f, 1.0f, 1.0f}}, {-0.5f, {0.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases) {
        CFloatAmount ecstasy;
        setGauge(ecstasy, c.ecstasy, 3.0f);
        send("UpdateEcstasy", &ecstasy);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(var("Player1CurEXCpRate" + std::to_string(i + 1)), c.rates[i]) << c.ecstasy;
        }
    }
    CFloatAmount stocks;
    // The current value is 0 and EXC2 is still enabled, so the flags follow the maximum: 2 reaches
    // EXC2 but not EXC3.
    setGauge(stocks, 0.0f, 2.0f);
    send("UpdateMaxEcstasy", &stocks);
    EXPECT_EQ(game.GetFlag("EnablePlayer1EXC2"), 1);
    EXPECT_EQ(game.GetFlag("EnablePlayer1EXC3"), 0);

    CFloatAmount health;
    setGauge(health, 30.0f, 120.0f);
    send("UpdateHealth", &health);
    EXPECT_FLOAT_EQ(var("Player1CurHp"), 30.0f);
    EXPECT_FLOAT_EQ(var("Player1HpRate"), 0.25f);
    CFloatAmount empty;
    // With a maximum of 0 the rate has to be 0 and not the result of a division, while the current
    // value is still passed on.
    setGauge(empty, 12.0f, 0.0f);
    send("UpdateHealth", &empty);
    EXPECT_FLOAT_EQ(var("Player1CurHp"), 12.0f);
    EXPECT_FLOAT_EQ(var("Player1HpRate"), 0.0f);
    send("UpdateMaxHealth", &health);
    EXPECT_FLOAT_EQ(var("Player1MaxHp"), 120.0f);

    send<void>("StartBerserk", nullptr);
    send<void>("StartOverBerserk", nullptr);
    EXPECT_EQ(game.GetFlag("Player1Bousou"), 1);
    EXPECT_EQ(game.GetFlag("Player1Bouga"), 1);
    send<void>("StartHigh", nullptr);
    EXPECT_EQ(game.GetFlag("Player1Bousou"), 0);
    EXPECT_EQ(game.GetFlag("Player1Bouga"), 0);

    CWeaponSetting setting;
    setting.isMain = 0;
    WeaponEntry sub(setting, nullptr);
    // The variable holds the complement of the sharpness, 1 - 0.25 = 0.75. As isMain is 0 it goes
    // to the name ending in 2, and the one ending in 1 keeps its starting value.
    sub.sharpness.value = 0.25f;
    send("UpdateWeaponSharpness", &sub);
    EXPECT_FLOAT_EQ(var("Player1CurKegareRate2"), 0.75f);
    EXPECT_FLOAT_EQ(var("Player1CurKegareRate1"), -1.0f);
    send<void>("StartMainWeapon", nullptr);
    EXPECT_EQ(game.GetFlag("UseMainWeaponPlayer1"), 1);

    CFloatAmount buff;
    setGauge(buff, 15.0f, 30.0f);
    send("UpdateInstanceSpeedBuff", &buff);
    EXPECT_FLOAT_EQ(var("Player1ItemRate2"), 0.5f);
    float scale = 1.5f;
    send("BlendChainTimeScale", &scale);
    // A null argument must leave the 1.5 from the call before in place.
    send<float>("BlendChainTimeScale", nullptr);
    EXPECT_FLOAT_EQ(var("Player1ComboTimeScale"), 1.5f);
}

TEST_F(PlayerStatusBindings, TheSecondSlotWritesOnlyItsOwnNames) {
    game.SetPlayerCharacter(game.player2, 2);
    BindPlayerStatusEvents(game.player2, game, *pawn);
    EXPECT_EQ(game.GetVar("Player2ID"), 2);
    EXPECT_EQ(game.GetVar("Player2Weapon1ID"), 8);
    CFloatAmount health;
    setGauge(health, 60.0f, 120.0f);
    send("UpdateHealth", &health);
    EXPECT_FLOAT_EQ(var("Player2HpRate"), 0.5f);
    // Slot one's IDs, rates and current values must still hold their starting values. Names
    // outside these patterns, the flags among them, are not compared.
    for (const std::string& name : game.player1.variableNames) {
        if (name.find("ID") != std::string::npos) {
            EXPECT_EQ(game.GetVar(name.c_str()), -7) << name;
        } else if (name.find("Player1Cur") == 0 || name.find("Rate") != std::string::npos) {
            EXPECT_FLOAT_EQ(var(name), -1.0f) << name;
        }
    }
}

TEST_F(PlayerStatusBindings, PracticeSettingsChooseTheirEvents) {
    struct Case {
        std::int32_t mode;
        float berserk;
        std::uint8_t keep;
        // Compared in order. A berserk rate of 1.0 gives StartBerserk in place of RateSetBerserk,
        // and modes 1 and 3 give PracticeInvincible where mode 2 sets the health rate.
        std::vector<std::string> events;
    } cases[] = {{2, 0.5f, 0, {"RateSetHealth", "RateSetBerserk"}},
                 {1, 1.0f, 1, {"PracticeInvincible", "StartBerserk", "KeepEcstasyFull"}},
                 {3, 0.0f, 0, {"PracticeInvincible", "RateSetBerserk"}}};
    std::vector<std::string> sent;
    float health = 0.0f;
    float berserk = 0.0f;
    for (const char* event :
         {"PracticeInvincible", "RateSetHealth", "StartBerserk", "RateSetBerserk", "KeepEcstasyFull"}) {
        // The event name is captured by value because the loop variable changes; the log and the
        // two rates are captured by reference and outlive the sends.
        pawn->Bind(CHashWrap(event), [&, event](void* data) {
            sent.emplace_back(event);
            if (std::string(event) == "RateSetHealth") {
                health = *static_cast<const float*>(data);
            } else if (std::string(event) == "RateSetBerserk") {
                berserk = *static_cast<const float*>(data);
            }
            return false;
        });
    }
    for (const Case& c : cases) {
        sent.clear();
        CPracticeSettings settings;
        settings.mode = c.mode;
        settings.playerHealthRate = 0.4f;
        settings.playerBerserkRate = c.berserk;
        settings.keepEcstasyFull = c.keep;
        ApplyPracticeSettings(settings, *pawn);
        EXPECT_EQ(sent, c.events) << c.mode;
    }
    EXPECT_FLOAT_EQ(health, 0.4f);
    // The third case sent this 0.0, replacing the 0.5 from the first.
    EXPECT_FLOAT_EQ(berserk, 0.0f);
}

} // namespace
