/*
 * Drives the application audio from construction to release through the sound library's testing
 * kit. The fixture builds the audio task under a root task and loads one sheet holding a short and
 * a long cue. Tests then create sound components by cue name and track number, step the kit's
 * clock and call update to see whether a component plays on, moves its source or queues itself for
 * deletion. The kit, the component manager pointer and the audio root slot are shared by the whole
 * process, so SetUp prepares them and TearDown clears them.
 */
#include "Runtime/Private/Audio/AppAudioSetup.h"

#include "Platform/Sound/Testing.h"
#include "Pomlib/Audio/MoviePlayer.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/Writers/SoundFileWriter.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/Resource/SoundData.h"
#include "Xellib/Source/System/Task.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace Kit = SoundKit::Testing;
using XelEngine::Component::AudioPlay;

namespace {

class Root : public Xellib::Task {};

// The engine root with its application audio, as the "ConstructAppAudio" handler builds it.
struct AppAudioSetup : ::testing::Test {
    // The component manager is installed before the audio is constructed, and the sheet is on disk
    // before loadSource reads it. The cue lengths are chosen for the tests: one advance of 10.0
    // runs "short" (5.0) past its end, while "long" (1000.0) is still playing whenever a test
    // looks at it.
    void SetUp() override {
        Kit::reset();
        MovieKit::Testing::reset();
        SoundManager::ResetForTesting();
        XelEngine::setComponentManager(&manager);
        TestSupport::writeCueSheet("GameData/Sound/acb/se.acb", {{"short", 5.0}, {"long", 1000.0}});
        ::testing::internal::CaptureStdout();
        task = XelEngine::constructAppAudio(&root, &hub, {"GameData/Sound/ps4_QK7.acf", 50, 32, 16});
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(task, nullptr);
        ASSERT_NE(XelEngine::getAudioRootObject(), nullptr);
        ASSERT_TRUE(
            XelEngine::getAudioRootObject()->loadSource({"GameData/Sound/acb/se.acb"}, "se", nullptr));
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        // Queued components are deleted while the task under root still exists. The global
        // pointers are cleared afterwards, because the manager is a member of this fixture and
        // would otherwise be reachable after its destruction.
        manager.deleteQueued();
        root.destroyChildren();
        ::testing::internal::GetCapturedStdout();
        SoundManager::SetAudioRootSlot(nullptr);
        XelEngine::setComponentManager(nullptr);
        Kit::reset();
    }

    // Members are destroyed in reverse order, so the directory outlives the manager and the task
    // tree declared below it.
    TestSupport::TempDir dir{true};
    XelEngine::ComponentManager manager;
    Root root;
    IEvent hub;
    SoundManager::TAppAudio* task = nullptr;
};

struct CountingListener : XelEngine::Component::IAudioEndListener {
    // The answer decides the component's fate: false keeps it alive and it asks again on its next
    // update, true lets it be queued for deletion.
    bool onAudioEnd(AudioPlay*) override {
        ++asked;
        return answer;
    }
    int asked = 0;
    bool answer = false;
};

} // namespace

TEST_F(AppAudioSetup, PublishesTheRootAndTheCategories) {
    EXPECT_EQ(root.firstChild(), task);
    EXPECT_EQ(SoundManager::GetAudioRootSlot()[0], XelEngine::getAudioRoot());
    const auto& categories = XelEngine::setupAudioCategories(XelEngine::getAudioRoot()->getDevice());
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(categories[static_cast<std::size_t>(i)], nullptr);
        EXPECT_EQ(categories[static_cast<std::size_t>(i)]->name(), XelEngine::getAudioCategory(i));
    }
    EXPECT_STREQ(XelEngine::getAudioCategory(3), "engine_voice_2d");
    // An index outside the eight names no category: an empty name a caller may still print.
    for (int outside : {-1, 8, 1000}) {
        const char* name = XelEngine::getAudioCategory(outside);
        ASSERT_NE(name, nullptr) << outside;
        EXPECT_STREQ(name, "") << outside;
    }

    ::testing::internal::CaptureStdout();
    // A second construction while the first task lives returns null and prints exactly one line,
    // which is why stdout is compared here and not just swallowed.
    EXPECT_EQ(XelEngine::constructAppAudio(&root, &hub, {"x", 50, 1, 1}), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Create TAppAudio, but already exist TAppAudio yet.\n");
}

TEST_F(AppAudioSetup, SoundComponentsFollowTheirTrackKind) {
    // The track number picks the component type: 7 gives the 3D subclass, 8 the plain one.
    auto* positional = SoundManager::CreateAudioPlay("long", 7);
    auto* flat = SoundManager::CreateAudioPlay("long", 8);
    ASSERT_NE(positional, nullptr);
    ASSERT_NE(flat, nullptr);
    EXPECT_NE(dynamic_cast<XelEngine::Component::Audio3dPlay*>(positional), nullptr);
    EXPECT_EQ(dynamic_cast<XelEngine::Component::Audio3dPlay*>(flat), nullptr);
    // The 3D subclass reports the base's class name and adds none of its own, so only the cast
    // above tells the two kinds apart.
    EXPECT_STREQ(positional->getClassName(), "AudioPlay");
    EXPECT_EQ(positional->impl().classNames, (std::vector<std::string>{"AudioPlay", "ComponentBase"}));
    EXPECT_STREQ(static_cast<AudioPlay*>(flat)->trackName(), "engine_se_2d");
    EXPECT_STREQ(flat->getUserName(), "long") << "named after its cue";
    EXPECT_EQ(positional->getParent(), XelEngine::getAudioRootObject());

    // Deleting a component whose cue still plays stops the cue first.
    auto* play = static_cast<AudioPlay*>(flat);
    // The playback id is copied out first, since the handle cannot be reached through play once it
    // is deleted.
    const SoundKit::PlaybackId id = play->soundHandle()->param->playbackId;
    EXPECT_TRUE(perid::audio::is_playing(play->soundHandle()));
    delete play;
    EXPECT_EQ(Kit::playback(id).status, SoundKit::Stop);
}

TEST_F(AppAudioSetup, FinishedSoundsAskTheirListenerBeforeDeletion) {
    CountingListener listener;
    auto* play = static_cast<AudioPlay*>(SoundManager::CreateAudioPlay("short", 5, &listener));
    ASSERT_NE(play->soundHandle(), nullptr);
    play->update(1.0f);
    EXPECT_EQ(listener.asked, 0) << "still playing";
    // Time passed while paused must not count: this advance of 10.0 is longer than the 5.0 cue,
    // yet the sound is not over. After the resume the same advance does end it.
    SoundManager::PauseTrack(5);
    Kit::advance(10.0);
    play->update(1.0f);
    EXPECT_EQ(listener.asked, 0) << "paused sounds are not over";
    SoundManager::ResumeTrack(5);
    Kit::advance(10.0);
    play->update(1.0f);
    play->update(1.0f);
    EXPECT_EQ(listener.asked, 2);
    EXPECT_FALSE(manager.isDeleted(play));
    listener.answer = true;
    play->update(1.0f);
    EXPECT_TRUE(manager.isDeleted(play));

    // A cue that never started ends its component on its first update.
    auto* missing = SoundManager::CreateAudioPlay("no_such_cue", 2);
    // An unknown cue name still yields a component, so callers cannot detect the failure from the
    // pointer. With no listener to ask, the first update queues it.
    ASSERT_NE(missing, nullptr);
    missing->update(1.0f);
    EXPECT_TRUE(manager.isDeleted(missing));
}

TEST_F(AppAudioSetup, PositionalSoundsMoveTheirSourceWithThem) {
    auto* play = static_cast<AudioPlay*>(SoundManager::CreateAudioPlay("long", 9));
    ASSERT_NE(play->soundHandle(), nullptr);
    // The new position is checked at the playback after an update; the fourth component has no
    // counterpart there.
    play->setLocalPosition({4.0f, 5.0f, 6.0f, 1.0f});
    play->update(1.0f);
    const SoundKit::Vector at = Kit::playback(play->soundHandle()->param->playbackId).position;
    EXPECT_FLOAT_EQ(at.x, 4.0f);
    EXPECT_FLOAT_EQ(at.y, 5.0f);
    EXPECT_FLOAT_EQ(at.z, 6.0f);
}

TEST_F(AppAudioSetup, LongCueNamesAreCutToTheBuffer) {
    const std::string longName(100, 'c');
    auto* play = static_cast<AudioPlay*>(SoundManager::CreateAudioPlay(longName.c_str(), 8));
    ASSERT_NE(play, nullptr);
    // Of 100 characters 63 remain, which with the terminator fill 64 bytes. The cut name matches
    // no cue, and the component is created all the same.
    EXPECT_EQ(std::string(play->cueName()), std::string(63, 'c'));
}

TEST_F(AppAudioSetup, CueSheetLoaderRegistersWithTheAudioRoot) {
    // The file lies under Sound_us while the load below asks for Sound/: with the language source
    // returning 1, the request is redirected to that folder.
    TestSupport::writeCueSheet("GameData/Sound_us/acb/voice.acb", {{"hello", 1.0}});
    CSoundData::SetVoiceLanguageSource([] { return std::int32_t{1}; });
    XelEngine::AudioRootObject* audioRoot = XelEngine::getAudioRootObject();
    const std::size_t before = audioRoot->sourceCount();
    {
        // The inner scope ends the life of data, and its destructor must take the source off the
        // audio root before the count is compared again.
        CSoundData data;
        EXPECT_TRUE(LoadSoundData(data, "Sound/acb/voice.acb"));
        // The source is attached on the root's loader thread.
        for (int i = 0; i < 5000 && !data.IsConstructed(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(data.IsConstructed());
        EXPECT_EQ(audioRoot->sourceCount(), before + 1);
        EXPECT_NE(SoundManager::CreateAudioPlay("hello", 3), nullptr);
        CSoundData missing;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(LoadSoundData(missing, "Sound/acb/none.acb"));
        ::testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(audioRoot->sourceCount(), before) << "released with the sound data";
    // The language source is static and would otherwise redirect paths in later tests.
    CSoundData::SetVoiceLanguageSource(nullptr);
}
