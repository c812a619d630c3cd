#include "Game/Scene/CharacterSelectScene.h"

#include "Common/SystemSound.h"
#include "Game/Camera/PreviewCamera.h"
#include "Game/Scene/CharacterSelect.h"
#include "PostEffect/PostEffectHandle.h"
#include "SampleGame/Writers/ByteWriter.h"
#include "tests/Game/Scene/MenuFixture.h"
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
    // A select under the parent; these tests give it no screen data, so it runs until it has reported.
    TCharacterSelect* start(const CharacterSelectRequest& request) {
        select = new TCharacterSelect(&game, request);
        parent.appendChild(select);
        return select;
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

TEST_F(CharacterSelectTest, CostumeVoicesFollowTheCostumeSeries) {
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
    start({.confirmEvent = 9, .cancelEvent = 7, .missionFlag = 0});
    frame();
    CSceneEventHub& sceneHub = select->GetScene()->SceneHub();
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0], &sceneHub.ScenePostEffect());
    EXPECT_STREQ(registered[0]->name.GetString(), "CharacterSelect");
    EXPECT_EQ(unregistered, registered) << "a refresh takes the old registration back first";
    EXPECT_EQ(sceneHub.MakeOverBerserkPostEffectName().GetHash(),
              CHashWrap("overberserk_CharacterSelect").GetHash());

    // Its handlers go with it.
    EXPECT_EQ(untilReport(200), 7);
    parent.destroyChildren();
    hub.Send(CHashWrap("RegisterDemoResetPost"), nullptr);
    EXPECT_EQ(registered.size(), 1u);
}

// A screen that cannot be built is not shown: the select ends as cancelled, keeps the players and
// still saves.
TEST_F(CharacterSelectTest, AnIncompleteScreenEndsTheSelectCancelled) {
    start({.confirmEvent = 9, .cancelEvent = 7, .missionFlag = 0});
    EXPECT_EQ(untilReport(200), 7);
    EXPECT_FALSE(select->GetSelectUi().IsBuilt());
    EXPECT_EQ(game.player1.characterIndex, 0);
    EXPECT_EQ(saves, 1);
}

} // namespace
