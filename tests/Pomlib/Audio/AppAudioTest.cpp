/*
 * Checks the game's audio facade from outside: the tests drive static SoundManager calls or task
 * messages and read the outcome back from the sound kit's testing view. Apart from the pure path
 * check, the tests run on a fixture with a temporary directory, and most build an
 * AppAudioEnvironment, whose lifetime brings the kit up and down. Files a test wants seen at
 * start-up must therefore be written before the environment is constructed. The manager's state is
 * static, so the exit flag and the audio root are shared by whatever runs in the process.
 */
#include "Pomlib/Audio/AppAudio.h"

#include "Platform/Sound/Testing.h"
#include "Pomlib/Audio/MoviePlayer.h"
#include "SampleGame/Writers/SoundFileWriter.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/Audio/MoviePlayerPool.h"
#include "tests/support/AppAudioEnvironment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace Kit = SoundKit::Testing;
using TestSupport::AppAudioEnvironment;

namespace {

struct AppAudio : ::testing::Test {
    TestSupport::TempDir dir{true};
};

// One long cue on every track, returning each track's playback id.
std::vector<SoundKit::PlaybackId> playOnEveryTrack(AppAudioEnvironment& env) {
    // The position in the result is the track number, so ids[4] belongs to track 4. A track that
    // fails to play still adds an entry, -1, which keeps the later ids aligned.
    std::vector<SoundKit::PlaybackId> ids;
    for (int i = 0; i < SoundManager::kTrackCount; ++i) {
        perid::audio::waver* w = env.track(i)->play("long");
        EXPECT_NE(w, nullptr) << i;
        ids.push_back(w != nullptr ? w->param->playbackId.load() : -1);
    }
    return ids;
}

} // namespace

// A known voice number keeps the file name alone and replaces the whole folder:
// "x/y/se_common.acb" with voice 1 becomes "Sound_us/acb/se_common.acb". Voices outside the known
// range, here 7 and -1, give the path back unchanged.
TEST(AppAudioPaths, CueSheetFolderFollowsTheVoice) {
    const struct {
        const char* path;
        int voice;
        const char* expected;
    } cases[] = {
        {"x/y/se_common.acb", 1, "Sound_us/acb/se_common.acb"},
        {"a/b/voice_01.acb", 2, "Sound_asia/acb/voice_01.acb"},
        {"Sound/acb/voice_01.acb", 0, "Sound/acb/voice_01.acb"},
        {"Sound/acb/voice_01.acb", 3, "Sound_ko/acb/voice_01.acb"},
        {"x/y/se_common.acb", 7, "x/y/se_common.acb"},
        {"x/y/se_common.acb", -1, "x/y/se_common.acb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SoundManager::GetCueSheetPath(c.path, c.voice), c.expected) << c.path << " " << c.voice;
    }
}

TEST_F(AppAudio, BuildsTheDeviceAndTheElevenTracks) {
    TestSupport::writeAcf("GameData/Sound/ps4_QK7.acf", {"reverb_bus"});
    {
        // The inner block ends the environment's life before the checks at the bottom, which look
        // at what its destruction left behind.
        AppAudioEnvironment env;
        const Kit::KitInfo kit = Kit::kit();
        EXPECT_TRUE(kit.initialized);
        EXPECT_TRUE(kit.acfRegistered);
        EXPECT_FLOAT_EQ(kit.config.serverFrequency, 50.0f);
        EXPECT_EQ(kit.config.maxVirtualVoices, 99);
        EXPECT_EQ(kit.config.outputChannels, 6);
        EXPECT_EQ(kit.config.outputSamplingRate, 48000);

        const auto& tracks = env.task().device()->tracks();
        ASSERT_EQ(tracks.size(), 11u);
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const SoundManager::TrackRow& row = SoundManager::kTrackTable[i];
            SCOPED_TRACE(row.name);
            EXPECT_EQ(tracks[i]->name(), row.name);
            EXPECT_EQ(tracks[i]->wavers().size(), row.wavers);
            // The pan type is 1 for rows of kind 0 and 0 for the other kinds.
            EXPECT_EQ(Kit::player(tracks[i]->native_handle()).panType, row.kind == 0 ? 1 : 0);
            EXPECT_EQ(Kit::voicePool(tracks[i]->voice_pool()).maxSamplingRate, 96000);
        }
        // The loop compares the tracks with the table they are described by, so an edit to the
        // table would pass it. These fixed numbers pin one row independently.
        EXPECT_EQ(tracks[7]->wavers().size(), 36u);
        EXPECT_EQ(tracks[7]->kind(), 0);

        CMoviePlayer* movie = SoundManager::GetMoviePlayer();
        ASSERT_NE(movie, nullptr);
        EXPECT_TRUE(movie->IsReady());
        EXPECT_EQ(movie->Texture().getWidth(0), 64u);
        EXPECT_EQ(movie->Pool()->entries().size(), 2u);
        EXPECT_EQ(MovieKit::Testing::kit().maxDecoders, 2);
    }
    EXPECT_EQ(SoundManager::GetMoviePlayer(), nullptr);
    const Kit::KitInfo after = Kit::kit();
    EXPECT_FALSE(after.initialized);
    // One sum stands for five counters, so a non-zero result tells that something stayed alive but
    // not which kind.
    EXPECT_EQ(after.players + after.pools + after.sources + after.listeners + after.cueSheets, 0);
    EXPECT_FALSE(MovieKit::Testing::kit().initialized);
    EXPECT_EQ(MovieKit::Testing::kit().players, 0);
}

TEST_F(AppAudio, StartsWithoutTheConfigurationFile) {
    AppAudioEnvironment env;
    // A missing configuration file costs the registration alone; the kit itself still comes up.
    EXPECT_FALSE(Kit::kit().acfRegistered);
    EXPECT_TRUE(Kit::kit().initialized);
}

TEST_F(AppAudio, TrackOperationsStopAtTheExitFlag) {
    AppAudioEnvironment env;
    const std::vector<SoundKit::PlaybackId> ids = playOnEveryTrack(env);

    SoundManager::PauseAllTracks();
    for (SoundKit::PlaybackId id : ids) {
        EXPECT_TRUE(Kit::playback(id).paused);
    }
    SoundManager::ResumeAllTracks();
    for (SoundKit::PlaybackId id : ids) {
        EXPECT_FALSE(Kit::playback(id).paused);
    }
    // Tracks 4 and 5 are read together to show that a single-track call leaves its neighbour
    // running.
    SoundManager::PauseTrack(4);
    EXPECT_TRUE(Kit::playback(ids[4]).paused);
    EXPECT_FALSE(Kit::playback(ids[5]).paused);
    SoundManager::ResumeTrack(4);
    // Track 3 is the one stopped, so track 2 is still sounding for the checks after the exit flag.
    SoundManager::StopTrack(3);
    EXPECT_EQ(Kit::playback(ids[3]).status, SoundKit::Stop);
    EXPECT_NE(Kit::playback(ids[2]).status, SoundKit::Stop);

    // From here on stop and pause requests are dropped. The flag has to come after the working
    // calls above, since it would silence them as well.
    SoundManager::SetAudioExitFlag();
    SoundManager::StopTrack(2);
    SoundManager::PauseAllTracks();
    EXPECT_NE(Kit::playback(ids[2]).status, SoundKit::Stop) << "ignored after the exit flag";
    EXPECT_FALSE(Kit::playback(ids[0]).paused);
    // "bgm" names track 2. The new volume must show on the track and on the cue already playing
    // there, hence the two checks.
    SoundManager::SetTrackVolume("bgm", 0.25f);
    EXPECT_FLOAT_EQ(env.track(2)->get_volume(), 0.25f) << "volume does not look at the flag";
    EXPECT_FLOAT_EQ(Kit::playback(ids[2]).volume, 0.25f);
}

TEST_F(AppAudio, TrackOperationsWithoutAnAudioRootDoNothing) {
    // No environment is built here, and the reset drops static state, so the calls below meet no
    // audio root. Those that return a pointer answer null.
    SoundManager::ResetForTesting();
    SoundManager::PauseAllTracks();
    SoundManager::StopTrack(0);
    SoundManager::SetTrackVolume("bgm", 0.5f);
    EXPECT_EQ(SoundManager::CreateAudioPlay("cue", 2), nullptr);
    EXPECT_EQ(SoundManager::GetMoviePlayer(), nullptr);
}

TEST_F(AppAudio, UnknownTrackNameWarns) {
    AppAudioEnvironment env;
    ::testing::internal::CaptureStdout();
    // Track names match case included: "BGM" is not "bgm", so the call prints a warning and track
    // 2 keeps its volume of 1.0.
    SoundManager::SetTrackVolume("BGM", 0.5f);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[perid warning] : track name [BGM] was not found...\n");
    EXPECT_FLOAT_EQ(env.track(2)->get_volume(), 1.0f);
}

TEST_F(AppAudio, ReverbPowerReachesEveryPlayer) {
    AppAudioEnvironment env;
    float power = 0.5f;
    // The message goes to the task's parent and carries the value as a pointer to a float.
    env.task().GetParent()->Send(CHashWrap("SetReverbPower"), &power);
    for (int i = 0; i < SoundManager::kTrackCount; ++i) {
        EXPECT_FLOAT_EQ(Kit::player(env.track(i)->native_handle()).aisacs.at("AisacControl04"), 0.5f) << i;
    }
}

TEST_F(AppAudio, ReloadsOnlyTheNonMusicCueSheetsFromTheNewVoiceFolder) {
    AppAudioEnvironment env;
    TestSupport::writeCueSheet("GameData/Sound_us/acb/se_common.acb", {{"hit", 1.0}});
    // Forgets the sheets registered at start-up, so the comparison below sees just what the reload
    // adds.
    env.root().registered.clear();
    ::testing::internal::CaptureStdout();
    env.task().ReloadCueSheets({"Sound/acb/bgm_battle.acb", "Sound/acb/se_common.acb"}, 1);
    ::testing::internal::GetCapturedStdout();
    // The release uses the name as passed in, while the registration uses the path for voice 1.
    // The music sheet appears in neither list.
    EXPECT_EQ(env.root().released, std::vector<std::string>{"Sound/acb/se_common.acb"});
    EXPECT_EQ(env.root().registered, std::vector<std::string>{"GameData/Sound_us/acb/se_common.acb"});
    EXPECT_NE(env.track(5)->play("hit"), nullptr) << "the reloaded sheet's cues play";
}

TEST_F(AppAudio, TaskIdlesAndFinishesOnAnyEvent) {
    AppAudioEnvironment env;
    EXPECT_EQ(env.task().first(), Xellib::Task::Idle);
    EXPECT_EQ(env.task().update(), Xellib::Task::Idle);
    EXPECT_EQ(env.task().event(9), Xellib::Task::Finished);
    // Answering Finished does not by itself unregister the task: it is still the current one.
    EXPECT_EQ(SoundManager::TAppAudio::Current(), &env.task());
}
