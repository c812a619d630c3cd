#include "Game/Scene/CharacterSelectScene.h"

#include "Common/SystemSound.h"
#include "Game/Camera/PreviewCamera.h"
#include "Game/Scene/CharacterSelect.h"
#include "PostEffect/PostEffectHandle.h"
#include "tests/Game/Scene/MenuFixture.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/EngineAudioEnvironment.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kVoiceTrack = 4;

// Three costume-voice variants per heroine group: "v<group>_<variant>".
struct CostumeVoices {
    CostumeVoices() {
        header.u32(0);
        for (int g = 0; g < 3; ++g) {
            for (int k = 0; k < 23; ++k) {
                header.i32(k == 2 ? 3 : 0);
            }
        }
        info.u32(0);
        for (int g = 0; g < 3; ++g) {
            for (int v = 0; v < 3; ++v) {
                const std::string name = "v" + std::to_string(g) + "_" + std::to_string(v);
                const std::size_t at = info.zeros(32);
                std::memcpy(info.bytes().data() + at, name.data(), name.size());
            }
        }
    }
    std::vector<TestSupport::CueSpec> cues() const {
        std::vector<TestSupport::CueSpec> list;
        for (int g = 0; g < 3; ++g) {
            for (int v = 0; v < 3; ++v) {
                list.push_back({"v" + std::to_string(g) + "_" + std::to_string(v), 100});
            }
        }
        return list;
    }
    TestSupport::ByteWriter header;
    TestSupport::ByteWriter info;
};

class CharacterSelectTest : public TestSupport::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        CSystemSound::SetGlobal(&sound);
        ASSERT_TRUE(sound.SetVoiceList(
            {voices.header.bytes().data(), static_cast<std::uint32_t>(voices.header.size())},
            {voices.info.bytes().data(), static_cast<std::uint32_t>(voices.info.size())}, &game));
    }
    void TearDown() override {
        parent.destroyChildren();
        audio.manager.deleteQueued();
        CSystemSound::SetGlobal(nullptr);
        MenuFixture::TearDown();
    }
    void frame() {
        MenuFixture::frame();
        audio.manager.update(1.0f);
    }
    // A select under the parent, run until its screen is open.
    TCharacterSelect* open(const CharacterSelectRequest& request) {
        select = new TCharacterSelect(&game, request);
        parent.appendChild(select);
        for (int i = 0; i < 60 && select->GetSelectUi().opens == 0; ++i) {
            frame();
        }
        EXPECT_EQ(select->GetSelectUi().opens, 1);
        for (int i = 0; i < 10 && select->GetModeState() != 5; ++i) {
            frame();
        }
        return select;
    }
    std::int32_t leave(std::int32_t decision) {
        select->GetSelectUi().decision = decision;
        select->GetSelectUi().active = 0;
        for (int i = 0; i < 30 && parent.events.empty(); ++i) {
            frame();
        }
        return parent.events.empty() ? -1 : parent.events.back();
    }

    CostumeVoices voices;
    TestSupport::EngineAudioEnvironment audio{voices.cues()};
    CSystemSound sound;
    TCharacterSelect* select = nullptr;
};

TEST_F(CharacterSelectTest, OneHeroineStandsAloneAndTwoFaceEachOther) {
    OpenCharacterRecord record;
    TCharacterSelectScene alone(record, &game);
    EXPECT_EQ(alone.GetShownCount(), 1);
    EXPECT_FLOAT_EQ(alone.GetAngleStep(), 2.0f * kPi);
    EXPECT_FLOAT_EQ(alone.GetSlot(0).angle, 0.0f);
    EXPECT_FALSE(alone.GetSlot(1).shown);

    record.open2 = 1;
    TCharacterSelectScene pair(record, &game);
    EXPECT_FLOAT_EQ(pair.GetSlot(2).angle, kPi);
    const Xellib::Matrix44 placed = pair.PlacementMatrix(1);
    EXPECT_NEAR(placed.m[0][3], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(placed.m[1][3], -0.1f);
    EXPECT_NEAR(placed.m[2][3], -0.5f, 1e-6f);
    ASSERT_NE(pair.GetCamera(), nullptr);
    audio.manager.update(1.0f);
    pair.RotateTo(2, false);
    EXPECT_FLOAT_EQ(pair.GetCamera()->GetTargetAngle(), kPi);
    pair.RotateTo(0, true);
    EXPECT_EQ(pair.GetCurrentSlot(), 0);
    EXPECT_NEAR(std::fabs(pair.GetCamera()->GetStartAngle()), kPi, 1e-5f);
    EXPECT_FLOAT_EQ(pair.GetCamera()->GetTargetAngle(), 2.0f * kPi) << "back the way it came";
    pair.RotateTo(1, true);
    EXPECT_EQ(pair.GetCurrentSlot(), 0) << "a heroine not shown";
}

TEST_F(CharacterSelectTest, ACostumeChangeOfTheShownHeroinePlaysHerVoiceSwitchingDoesNot) {
    game.SetFlag("OpenCharacter01", 1);
    open({.confirmEvent = 9, .cancelEvent = 7, .missionFlag = 0});
    CCharaSelectUiCtrl& screen = select->GetSelectUi();
    const std::size_t before = audio.startsOn(kVoiceTrack);
    screen.mainChoice = 1;
    frame();
    EXPECT_EQ(select->GetShownHeroine(), 1);
    EXPECT_EQ(select->GetScene()->GetCurrentSlot(), 1);
    EXPECT_EQ(audio.startsOn(kVoiceTrack), before);

    screen.entries[1] = {1, 9, 4, 6};
    frame();
    EXPECT_EQ(audio.playingOn(kVoiceTrack), "v1_1");
    EXPECT_EQ(select->GetScene()->GetSlot(1).equipment, (PreviewEquipment{9, 4, 6}));
    const std::size_t after = audio.startsOn(kVoiceTrack);
    // Another heroine's entry taking this place is not a costume change.
    for (int i = 0; i < 20 && select->GetScene()->IsBusy(); ++i) {
        frame();
    }
    screen.entries[1] = {0, 3, 0, -1};
    frame();
    EXPECT_EQ(audio.startsOn(kVoiceTrack), after);

    const std::array<std::int32_t, 2> none = {-1, -1};
    EXPECT_EQ(TCharacterSelect::CostumeVoice(9), (std::array<std::int32_t, 2>{1, 1}));
    EXPECT_EQ(TCharacterSelect::CostumeVoice(19), (std::array<std::int32_t, 2>{0, 2}));
    EXPECT_EQ(TCharacterSelect::CostumeVoice(31), (std::array<std::int32_t, 2>{1, 2}));
    EXPECT_EQ(TCharacterSelect::CostumeVoice(53), (std::array<std::int32_t, 2>{2, 1}));
    EXPECT_EQ(TCharacterSelect::CostumeVoice(54), none);
}

TEST_F(CharacterSelectTest, TheSelectSceneShowsItsOwnLookOnTheContextsHubWhileItLives) {
    std::vector<CPostEffectHandle*> registered;
    std::vector<CPostEffectHandle*> unregistered;
    listener.Bind(CHashWrap("RegisterPostEffect"), [&](void* handle) {
        registered.push_back(static_cast<CPostEffectHandle*>(handle));
        return false;
    });
    listener.Bind(CHashWrap("UnregisterPostEffect"), [&](void* handle) {
        unregistered.push_back(static_cast<CPostEffectHandle*>(handle));
        return false;
    });
    open({.confirmEvent = 9, .cancelEvent = 7, .missionFlag = 0});
    CSceneEventHub& sceneHub = select->GetScene()->SceneHub();
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0], &sceneHub.ScenePostEffect());
    EXPECT_STREQ(registered[0]->name.GetString(), "CharacterSelect");
    EXPECT_EQ(unregistered, registered) << "a refresh takes the old registration back first";
    EXPECT_EQ(sceneHub.MakeOverBerserkPostEffectName().GetHash(),
              CHashWrap("overberserk_CharacterSelect").GetHash());

    // Its handlers go with it.
    EXPECT_EQ(leave(3), 7);
    parent.destroyChildren();
    hub.Send(CHashWrap("RegisterDemoResetPost"), nullptr);
    EXPECT_EQ(registered.size(), 1u);
}

TEST_F(CharacterSelectTest, CancellingKeepsThePlayersButStillSaves) {
    open({.confirmEvent = 9, .cancelEvent = 7, .missionFlag = 0});
    select->GetSelectUi().mainChoice = 2;
    EXPECT_EQ(leave(3), 7);
    EXPECT_EQ(game.player1.characterIndex, 0);
    EXPECT_EQ(saves, 1);
}

TEST_F(CharacterSelectTest, ConfirmingWritesOpenChoicesOnly) {
    struct Case {
        std::int32_t main;
        std::int32_t partner;
        std::int32_t player1;
        std::int32_t player2;
    };
    game.SetFlag("OpenCharacter01", 1);
    for (const Case& c : {Case{1, 2, 1, 0}, Case{5, -1, -1, -1}, Case{0, 1, 0, 1}}) {
        game.SetPlayerCharacter(game.player1, 0);
        game.SetPlayerCharacter(game.player2, 0);
        parent.events.clear();
        open({.confirmEvent = 9, .cancelEvent = 7, .missionFlag = 0});
        select->GetSelectUi().mainChoice = c.main;
        select->GetSelectUi().partnerChoice = c.partner;
        EXPECT_EQ(leave(CCharaSelectUiCtrl::kConfirm), 9);
        EXPECT_EQ(game.player1.characterIndex, c.player1) << c.main;
        EXPECT_EQ(game.player2.characterIndex, c.player2) << c.partner;
        parent.destroyChildren();
    }
}

} // namespace
