/*
 * Checks how a pawn's face picks frames for its eyes and mouth as emotions, vowels, blinks and
 * talks come in. Events sent to the pawn reach the face part, which drives a component with one
 * track for the eyes and one for the mouth; the tests read back each track's frame range. The
 * plain fixture uses a default face setting, and the second one loads a motion and a lip-sync clip
 * through the resource cache. Both publish global settings, which are withdrawn again in TearDown.
 */
#include "Game/Pawn/Face.h"

#include "Common/NameHashConstants.h"
#include "Common/StartSettingsReader.h"
#include "Platform/Rand.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/LipSyncWriter.h"
#include "SampleGame/Writers/QmoWriter.h"
#include "Xellib/Source/Resource/FileManager.h"
#include "tests/Game/Pawn/PawnPartFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

class FaceTest : public PawnPartTest::PawnPartFixture {
protected:
    void SetUp() override {
        PawnPartFixture::SetUp();
        // The settings store numbers as raw 32-bit words, so the float goes in as its bit pattern.
        // The settings are published before the part is created, so they are there from its first
        // moment.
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
        // The parts go first, then the root object with the queue worked off, all while the
        // manager and the settings are still in place.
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
    // Gives loop start and end frame; a held mouth shape has the same frame for both. This
    // overload hides the fixture's frames(int), so tests of this class step time with
    // manager->update instead.
    static std::pair<float, float> frames(const CFaceComponent::Track& track) {
        return {track.instance.getLoopStart(), track.instance.getEndFrame()};
    }
    // StartPawn alone leaves the face inactive; StartFaceMotion is what sets it running.
    void start() {
        pawn->Send(NameHashConstants::StartPawn, pawn);
        pawn->Send(CHashWrap("StartFaceMotion"), nullptr);
    }

    CStartSettingsReader settings;
    TFace* part = nullptr;
    CFaceComponent* face = nullptr;
    XelEngine::Component::ComponentBase* body = nullptr;
};

// Each emotion has a block of 70 frames starting at index * 70. Within it the open eyes use 0 to
// 50, the closed eyes 50 to 60 and the resting mouth 0 to 30, while a vowel holds a single frame.
TEST_F(FaceTest, EmotionsAndVowelsPickTheirFramesOfTheFaceMotion) {
    EXPECT_STREQ(face->getClassName(), "CFaceComponent");
    EXPECT_EQ(FaceEmotionIndex(CHashWrap("Unique5Emotion").GetHash()), 20);
    // The full name is needed: "Happy" without its "Emotion" ending is not found and gives -1.
    EXPECT_EQ(FaceEmotionIndex(CHashWrap("Happy").GetHash()), -1);
    start();
    EXPECT_TRUE(face->IsActive());
    EXPECT_EQ(frames(face->EyeTrack()), (std::pair{0.0f, 50.0f}));
    EXPECT_EQ(frames(face->MouthTrack()), (std::pair{0.0f, 30.0f}));
    face->OnVowel('e');
    EXPECT_EQ(frames(face->MouthTrack()), (std::pair{55.0f, 55.0f}));
    face->OnVowel('n');
    EXPECT_EQ(frames(face->MouthTrack()), (std::pair{0.0f, 30.0f}));
    // Index 12 starts at 12 * 70 = 840, so the eyes run from 840 to 890. The vowel 'a' below is
    // frame 40 of the block, hence 880.
    emotion("CryEmotion", 6.0f);
    EXPECT_EQ(face->Emotion(), 12);
    EXPECT_EQ(frames(face->EyeTrack()), (std::pair{840.0f, 890.0f}));
    EXPECT_EQ(frames(face->MouthTrack()), (std::pair{840.0f, 870.0f}));
    face->OnVowel('a');
    EXPECT_EQ(frames(face->MouthTrack()), (std::pair{880.0f, 880.0f}));
    // An unknown name is ignored and the current emotion stays.
    emotion("NoSuchEmotion");
    EXPECT_EQ(face->Emotion(), 12);
}

TEST_F(FaceTest, TheEyesBlinkAfterFiveToSevenSecondsForASixthOfASecond) {
    Crt::srand(11);
    // Repeats the face's own draw: the remainder is 0 to 999, so the delay lies between 5 and
    // 6.998 seconds, or about 300 to 420 updates. The limit of 600 below only stops a face that
    // never blinks.
    const float closeAfter = 5.0f + static_cast<float>(Crt::rand() % 1000) * 0.001f * 2.0f;
    // The same seed again makes the face draw the number just predicted. This holds only while the
    // blink delay is the first number drawn after the seeding.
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
    // A track counts as bound even here, where the face was made from an empty setting.
    EXPECT_TRUE(face->EyeTrack().bound);
    pawn->Send(CHashWrap("EndFaceMotion"), nullptr);
    EXPECT_FALSE(face->IsActive());
    EXPECT_FALSE(face->EyeTrack().bound);
    EXPECT_FALSE(face->MouthTrack().bound);
}

} // namespace

namespace {

// A face whose motion and lip-sync track come from a loaded pack of the resource cache.
class FaceDataTest : public FaceTest {
protected:
    // The order matters: the pack is written, listed and loaded before the base SetUp, so that the
    // second face finds its data in the cache.
    void SetUp() override {
        TestSupport::DataPackWriter data;
        // 1500 frames are enough for the highest emotion tested, index 20, whose block is 1400 to
        // 1470.
        data.add("face_motion", "qmo2",
                 TestSupport::QmoWriter()
                     .frames(1500)
                     .node("head")
                     .key(0, 0, 0.0f)
                     .node("eye_R")
                     .key(0, 0, 0.0f)
                     .build());
        data.add("talks", "lsl",
                 TestSupport::LipSyncWriter().clip("Talk01").event(6, 'a').event(12, 'n').build());
        TestSupport::writeBytes("GameData/Pawn/fc_data.cat", data.build());
        TestSupport::BinaryXmlWriter list;
        const auto entry = list.element(list.root(), 0);
        list.hashOf(entry, 0, "fc_data")
            .string(entry, 1, "Pawn/fc_data.cat")
            .hashOf(entry, 2, "cat")
            .value(entry, 3, 1);
        const auto image = list.build();
        files.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
        CFileManager::SetGlobal(&files);
        cache.Initialize(0x200000);
        cache.Request(CHashWrap("fc_data"), CHashWrap("cat"), "Pawn/fc_data.cat", true);
        ASSERT_TRUE(TestSupport::pollUntilLoaded(cache));
        FaceTest::SetUp();
        // A second face over the pack, under the same root.
        CFaceSetting setting;
        setting.faceMotionResource = CHashWrap("fc_data");
        setting.lipSyncResource = CHashWrap("fc_data");
        setting.cacheResource = &cache;
        // From here on face means the second face, while part still points to the first one. Both
        // hang on the same pawn and get its events.
        face = CreateFacePart(pawn, CStringHash("face_data"), setting)->GetFace();
        body->attachChild(face);
    }
    void TearDown() override {
        FaceTest::TearDown();
        CFileManager::SetGlobal(nullptr);
    }

    // Declared first and so destroyed last, after the file manager and the cache that use its
    // files.
    TestSupport::TempDir dir{true};
    CFileManager files;
    CCacheResource cache;
};

TEST_F(FaceDataTest, ATalkMovesTheMouthWithItsVowelsOverTheFaceMotion) {
    start();
    ASSERT_NE(face->EyeTrack().motion, nullptr);
    EXPECT_TRUE(face->EyeTrack().instance.hasMotion());
    emotion("CryEmotion");
    EXPECT_EQ(frames(face->EyeTrack()), (std::pair{840.0f, 890.0f}));
    CStringHash talk("Talk01");
    pawn->Send(CHashWrap("StartTalkAction"), &talk);
    // Six updates reach the clip's event at 6, so 'a' opens the mouth at 840 + 40 = 880; six more
    // reach the 'n' at 12, which returns it to the resting range.
    for (int i = 0; i < 6; ++i) {
        manager->update(1.0f);
    }
    EXPECT_EQ(face->Vowel(), 1);
    EXPECT_EQ(frames(face->MouthTrack()), (std::pair{880.0f, 880.0f}));
    for (int i = 0; i < 6; ++i) {
        manager->update(1.0f);
    }
    EXPECT_EQ(face->Vowel(), 0);
    EXPECT_EQ(frames(face->MouthTrack()), (std::pair{840.0f, 870.0f}));
}

} // namespace
