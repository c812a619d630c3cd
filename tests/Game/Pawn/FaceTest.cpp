#include "Game/Pawn/Face.h"

#include "Common/NameHashConstants.h"
#include "Common/StartSettingsReader.h"
#include "Platform/Rand.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "tests/Game/Pawn/PawnPartFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

class FaceTest : public PawnPartTest::PawnPartFixture {
protected:
    void SetUp() override {
        PawnPartFixture::SetUp();
        settings.ObtainGroup(CHashWrap("Root")).firstNumbers[CHashWrap("FaicalFusionFrame")] =
            std::bit_cast<std::uint32_t>(4.0f);
        CStartSettingsReader::SetGlobal(&settings);
        part = CreateFacePart(pawn, CStringHash("face"), CFaceSetting{});
        face = part->GetFace();
        XelEngine::GameObject* root = nullptr;
        XelEngine::createGameObject(manager.get(), root);
        root->attachChild(face);
        body = root;
    }
    void TearDown() override {
        stage.destroyChildren();
        manager->deleteComponent(body);
        manager->deleteQueued();
        CStartSettingsReader::SetGlobal(nullptr);
        PawnPartFixture::TearDown();
    }
    void emotion(const char* name, float blend = 0.0f) {
        EmotionRequest request{CHashWrap(name), blend};
        pawn->Send(CHashWrap("StartEmotion"), &request);
    }
    static std::pair<float, float> frames(const CFaceComponent::Track& track) {
        return {track.instance.getLoopStart(), track.instance.getEndFrame()};
    }
    void start() {
        pawn->Send(NameHashConstants::StartPawn, pawn);
        pawn->Send(CHashWrap("StartFaceMotion"), nullptr);
    }

    CStartSettingsReader settings;
    TFace* part = nullptr;
    CFaceComponent* face = nullptr;
    XelEngine::Component::ComponentBase* body = nullptr;
};

TEST_F(FaceTest, EmotionsAndVowelsPickTheirFramesOfTheFaceMotion) {
    EXPECT_STREQ(face->getClassName(), "CFaceComponent");
    EXPECT_EQ(FaceEmotionIndex(CHashWrap("Unique5Emotion").GetHash()), 20);
    EXPECT_EQ(FaceEmotionIndex(CHashWrap("Happy").GetHash()), -1);
    start();
    EXPECT_TRUE(face->IsActive());
    EXPECT_EQ(frames(face->EyeTrack()), (std::pair{0.0f, 50.0f}));
    EXPECT_EQ(frames(face->MouthTrack()), (std::pair{0.0f, 30.0f}));
    face->OnVowel('e');
    EXPECT_EQ(frames(face->MouthTrack()), (std::pair{55.0f, 55.0f}));
    face->OnVowel('n');
    EXPECT_EQ(frames(face->MouthTrack()), (std::pair{0.0f, 30.0f}));
    emotion("CryEmotion", 6.0f);
    EXPECT_EQ(face->Emotion(), 12);
    EXPECT_EQ(frames(face->EyeTrack()), (std::pair{840.0f, 890.0f}));
    EXPECT_EQ(frames(face->MouthTrack()), (std::pair{840.0f, 870.0f}));
    face->OnVowel('a');
    EXPECT_EQ(frames(face->MouthTrack()), (std::pair{880.0f, 880.0f}));
    emotion("NoSuchEmotion");
    EXPECT_EQ(face->Emotion(), 12);
}

TEST_F(FaceTest, TheEyesBlinkAfterFiveToSevenSecondsForASixthOfASecond) {
    Crt::srand(11);
    const float closeAfter = 5.0f + static_cast<float>(Crt::rand() % 1000) * 0.001f * 2.0f;
    Crt::srand(11);
    start();
    int steps = 0;
    while (face->EyeState() == 0 && steps < 600) {
        manager->update(1.0f);
        ++steps;
    }
    ASSERT_EQ(face->EyeState(), 1);
    EXPECT_NEAR(static_cast<float>(steps), closeAfter * 60.0f, 1.5f);
    EXPECT_EQ(frames(face->EyeTrack()), (std::pair{50.0f, 60.0f}));
    // The same emotion again changes nothing: the eyes stay closed.
    emotion("NoneEmotion");
    EXPECT_EQ(face->EyeState(), 1);
    int closed = 0;
    while (face->EyeState() == 1 && closed < 60) {
        manager->update(1.0f);
        ++closed;
    }
    EXPECT_NEAR(static_cast<float>(closed), CFaceComponent::kBlinkClosedSeconds * 60.0f, 1.5f);
    EXPECT_EQ(frames(face->EyeTrack()), (std::pair{0.0f, 50.0f}));
}

TEST_F(FaceTest, EndFaceMotionStopsOnlyARunningFace) {
    pawn->Send(NameHashConstants::StartPawn, pawn);
    EXPECT_FALSE(face->IsActive());
    pawn->Send(CHashWrap("EndFaceMotion"), nullptr);
    EXPECT_FALSE(face->IsActive());
    pawn->Send(CHashWrap("StartFaceMotion"), nullptr);
    EXPECT_TRUE(face->EyeTrack().bound);
    pawn->Send(CHashWrap("EndFaceMotion"), nullptr);
    EXPECT_FALSE(face->IsActive());
    EXPECT_FALSE(face->EyeTrack().bound);
    EXPECT_FALSE(face->MouthTrack().bound);
}

} // namespace
